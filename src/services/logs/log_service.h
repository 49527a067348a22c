#pragma once

#include "log_entry.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What is known of one HTTP exchange besides its method, path and success; each field only when given.
// The fields stand in the order of the logged details, so callers name them in that order:
// addApiLog(u"GET"_s, path, true, {.statusCode = 200, .clientIp = peer}).
struct ApiLogDetails {
    std::optional<int> statusCode = std::nullopt;
    std::optional<Json> requestBody = std::nullopt; // any JSON value; null counts as not given
    std::optional<QString> responseBody = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<QString> clientIp = std::nullopt;
};

// The application log: the list of texts under "app_logs" in the preference store, newest first, at
// most 1000 entries, each text an entry's JSON object. Any number of instances work on the one list.
//
// Every operation completes on the spot: an append reads and writes the list in the same turn of the
// event loop, so appends of different writers never lose one another, and it prepends the new text to
// the stored texts without decoding them, so an entry that does not decode stays where it is and takes
// no other entry with it. The log keeps only what it is given: callers leave secrets out.
class LogService {
public:
    static constexpr int maxEntries = 1000;

    // Appends one entry with the current local time. Never fails.
    void addLog(const QString &level, const QString &message, const std::optional<QString> &details = {},
                const std::optional<QString> &source = {});

    // The entries, newest first; a limit above 0 keeps only the first `limit`. When a stored text does
    // not decode as an entry, every reader gives an empty list.
    QList<LogEntry> getLogs(int limit = 0) const;
    // All the entries as getLogs() gives them when it is called, decoded a slice at a time with a turn of
    // the event loop between slices: a log of long entries takes milliseconds to decode.
    QCoro::Task<QList<LogEntry>> readLogs() const;
    QList<LogEntry> getLogsBySource(const QString &source) const;
    QList<LogEntry> getLogsByLevel(const QString &level) const;
    // The same choices over entries already read.
    static QList<LogEntry> entriesOfSource(const QList<LogEntry> &entries, const QString &source);
    static QList<LogEntry> entriesOfLevel(const QList<LogEntry> &entries, const QString &level);
    QList<LogEntry> getSmsLogs() const;
    // The failed HTTP exchanges: entries of source "api" whose level is "error", whose details hold an
    // integer "statusCode" above 399, or whose details are no object with an integer "statusCode" and
    // contain the text "error" in double quotes.
    QList<LogEntry> getFailedApiLogs() const;
    // The same choice over entries already read.
    static QList<LogEntry> failedApiEntries(const QList<LogEntry> &entries);

    // Removes the whole log. Never fails.
    void clearLogs();

    // Appends one HTTP exchange: message method + " " + path (+ " - " + status code), level "error" when
    // success is false or an error is given (an unknown success is not false), else "info", the given
    // details as a JSON object (no details when none is given; phone numbers in the bodies and the error
    // masked, see maskPhoneNumbers), source "api". Never fails.
    void addApiLog(const QString &method, const QString &path, std::optional<bool> success,
                   const ApiLogDetails &details = {});
};
