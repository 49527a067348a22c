#pragma once

#include "services/logs/log_entry.h"

#include <QDebug>
#include <QList>
#include <QString>

#include <optional>

// What a log entry's JSON details supply to its card. A key counts only when its value is of its kind
// (a whole number for the status, a text for the rest); details that are no JSON object are raw.
struct LogEntryDetails {
    std::optional<qint64> status = std::nullopt;
    std::optional<QString> requestBody = std::nullopt;
    std::optional<QString> responseBody = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<QString> clientIp = std::nullopt;
    std::optional<QString> failureReason = std::nullopt;
    std::optional<QString> orderId = std::nullopt;
    std::optional<QString> provider = std::nullopt;
    std::optional<QString> endpoint = std::nullopt;
    std::optional<QString> stackTrace = std::nullopt;
    // The details' own text when they are present but no JSON object.
    std::optional<QString> raw = std::nullopt;

    friend bool operator==(const LogEntryDetails &, const LogEntryDetails &) = default;
};

// How an opened card shows one value: on a row after its label, or under its label.
enum class LogCardRowStyle {
    inlineMonospace, // the order
    inlineText,      // the client address
    statusBadge,     // the status in a badge coloured by its grade
    redMonospace,    // the failure reason
    text,            // the endpoint
    errorBox,        // the error, in a light red box
    box,             // bodies, the stack trace and raw details, in a full-width box
};

// The status badge's colour: below 400, 400 to 499, 500 and above.
enum class StatusGrade { orange, red, darkRed };

struct LogCardRow {
    LogCardRowStyle style = LogCardRowStyle::text;
    QString label; // empty for raw details
    QString value;
    StatusGrade grade = StatusGrade::orange;

    bool isInline() const {
        return style == LogCardRowStyle::inlineMonospace || style == LogCardRowStyle::inlineText ||
               style == LogCardRowStyle::statusBadge;
    }
    friend bool operator==(const LogCardRow &, const LogCardRow &) = default;
};

// One card of the logs tab: its title, its one-line subtitle, the rows it shows when opened, in order,
// and the text its copy button puts on the clipboard.
struct LogEntryCardView {
    QString title;
    QString subtitle;
    QList<LogCardRow> rows;
    QString copyText;

    friend bool operator==(const LogEntryCardView &, const LogEntryCardView &) = default;
};

QDebug operator<<(QDebug debug, const LogCardRow &row);

// The card's rules, without pixels. Dates are d/M/yyyy and times HH:mm:ss, from the time stamp's own
// fields.
class LogEntryCardModel {
public:
    static LogEntryDetails readDetails(const std::optional<QString> &details);
    static StatusGrade gradeOf(qint64 status);
    static QString formatDate(const QDateTime &time);
    static QString formatTime(const QDateTime &time);
    static LogEntryCardView view(const LogEntry &entry);
    // The plain-text form of the entry, each line ended by a line feed.
    static QString _formatLogForCopy(const LogEntry &entry);
};
