#pragma once

#include <QDebug>
#include <QMetaType>
#include <QString>

#include <optional>

// The outcome of one auto-sync run.
struct SyncResult {
    // Entries the pass added, migrated keys included.
    int itemsAdded = 0;
    // Always 0: the auto-sync translates nothing.
    int itemsTranslated = 0;
    bool success = false;
    // The failure's text when the run did not succeed.
    std::optional<QString> error;

    // "Sync completed: <n> items added, <m> items translated", or "Sync failed: " and the error
    // ("Unknown error" when there is none).
    QString toString() const;

    bool operator==(const SyncResult &other) const = default;
};

QDebug operator<<(QDebug debug, const SyncResult &result);
Q_DECLARE_METATYPE(SyncResult)
