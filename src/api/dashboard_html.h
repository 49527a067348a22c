#pragma once

#include "services/logs/log_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The figures the status page shows: order counts by state and level counts of the whole log.
struct DashboardFigures {
    int totalOrders = 0;
    int activeOrders = 0;
    int completed = 0;
    int preparing = 0;
    int ready = 0;
    int delivered = 0;
    int errors = 0;
    int warnings = 0;
    int info = 0;
};

// Writes the one-page system status served at "/" and "/status". Nothing the request sent is written
// into the page as text: the filters only decide which option is marked selected, the limit is written
// as a number, and every log text is escaped.
class DashboardHtml {
public:
    static constexpr int defaultLimit = 100;

    // The "log_limit" query text as a number; a text that is not an integer (none given too) gives 100.
    static int parseLimit(const QString &text);
    // The entries of the log (LogService::getLogs(), newest first) to show: a level filter other than
    // "all" or empty wins and gives every entry of that level; else such a source filter gives every
    // entry of that source; else the newest `limit` entries, all of them when the limit is 0 or less.
    static QList<LogEntry> chooseEntries(const QList<LogEntry> &log, const QString &levelFilter,
                                         const QString &sourceFilter, int limit);

    // The whole page; builtAt is shown as the time of "Last updated: ".
    static QString generate(const DashboardFigures &figures, const QString &levelFilter,
                            const QString &sourceFilter, int limit, const QList<LogEntry> &entries,
                            const QDateTime &builtAt);

private:
    friend struct DashboardHtmlTestAccess;

    // The entries' blocks one after the other, or the "No logs found" block for none.
    static QString _formatLogsList(const QList<LogEntry> &entries);
    // One entry's block; every text of the entry is escaped.
    static QString _formatLogEntry(const LogEntry &entry);
    // The text with &, <, >, " and ' replaced by their character references, in that order.
    static QString _escapeHtml(const QString &text);
};
