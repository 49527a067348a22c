#pragma once

#include <QDebug>
#include <QString>

#include <optional>

// One entry of a news feed: its title (never empty) and its description, both with the feed's six
// common entities replaced and nothing else decoded.
struct RssItem {
    QString title;
    std::optional<QString> description{};

    friend bool operator==(const RssItem &, const RssItem &) = default;
};

inline QDebug operator<<(QDebug debug, const RssItem &item) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "RssItem(" << item.title << ", ";
    if (item.description)
        debug << *item.description;
    else
        debug << "none";
    return debug << ')';
}
