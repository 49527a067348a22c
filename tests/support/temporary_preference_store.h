#pragma once

#include "preferences/preference_store.h"

#include <QTemporaryDir>

// Points the process-wide preference store at a fresh temporary folder while it lives. reload() opens
// the folder again, as the next start of the program would. When it goes, the store is flushed and
// dropped, so the next user opens the configuration folder again.
class TemporaryPreferenceStore {
public:
    TemporaryPreferenceStore();
    ~TemporaryPreferenceStore();
    TemporaryPreferenceStore(const TemporaryPreferenceStore &) = delete;
    TemporaryPreferenceStore &operator=(const TemporaryPreferenceStore &) = delete;

    QString path() const { return _dir.path(); }
    QString filePath(const QString &fileName) const { return _dir.filePath(fileName); }
    // The whole content of a file in the folder; empty when there is none.
    QByteArray fileContent(const QString &fileName) const;
    void writeFile(const QString &fileName, const QByteArray &content) const;

    PreferenceStore &store() const { return PreferenceStore::instance(); }
    PreferenceStore &reload() const;

private:
    QTemporaryDir _dir;
};
