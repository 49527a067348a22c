#pragma once

#include "utils/json_helpers.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

#include <optional>

// One event of the application log.
struct LogEntry {
    QDateTime timestamp; // when it was added, local time
    QString level;       // "info", "warning" or "error"
    QString message;
    std::optional<QString> details; // free text, as a rule a JSON document
    std::optional<QString> source;  // "api", "sms" or "translation"

    // {"timestamp", "level", "message", "details", "source"} in that order; an absent details or source
    // is null. The timestamp is ISO-8601 to the millisecond, with "Z" only for a UTC time.
    Json toJson() const;
    // The stored text: toJson() dumped compact, written straight.
    QString text() const;
    // Reads that object back. Throws FormatError when it is not an object, when timestamp, level or
    // message is missing or not a text (or the timestamp not a time), or when details or source is
    // neither a text nor null.
    static LogEntry fromJson(const Json &map);
    // Reads an entry from its stored text as fromJson(parseJson(text)) does, with the same failures. The
    // flat object of texts that toJson writes is read straight from the text, anything else by the
    // JSON parser.
    static LogEntry fromText(const QString &text);

    friend bool operator==(const LogEntry &, const LogEntry &) = default;
};

QDebug operator<<(QDebug debug, const LogEntry &entry);
