/*
 * Turns a log entry into what its card shows: title, subtitle, rows and the text to copy. The
 * entry's details are first read as a JSON object into optional fields, and the subtitle, the rows
 * and the copied text are then built from the fields that are set. Details that can't be read that
 * way are carried whole as raw text, with the other fields left unset. Nothing is kept between
 * calls, so each result depends on the entry alone.
 */
#include "log_entry_card_model.h"

#include "utils/kordal_error.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// A key that is missing, null or of another type counts as absent, while an empty string counts as
// present; callers that want no empty texts test for that themselves.
std::optional<QString> detailText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return toQString(*found);
}

// Accepts JSON integers only: 404 is read, while 404.0 and "404" give none.
std::optional<qint64> detailWholeNumber(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    // Must come before the signed test, because is_number_integer is true for unsigned values too.
    // A value above the qint64 range is capped at its maximum here; read as signed it would turn
    // into a wrong, possibly negative number.
    if (found->is_number_unsigned()) {
        constexpr auto largest = std::uint64_t(std::numeric_limits<qint64>::max());
        return qint64(std::min(found->get<std::uint64_t>(), largest));
    }
    if (found->is_number_integer())
        return found->get<qint64>();
    return std::nullopt;
}

// Lets one field be read from two keys, the first having priority; a first value of the wrong type
// has already become none, so the second still gets its chance.
template<typename T> std::optional<T> firstPresent(std::optional<T> first, std::optional<T> second) {
    return first ? first : second;
}

bool presentAndNotEmpty(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

QString twoDigitField(int value) {
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

QString whenOf(const LogEntry &entry) {
    return LogEntryCardModel::formatDate(entry.timestamp) + u' ' +
           LogEntryCardModel::formatTime(entry.timestamp);
}

// Starts with the date and time and appends each part that is set, so the separator never trails:
// with order 17 and status 404 only, the date and time are followed by " • Order: 17 • HTTP 404".
// Presence is all that is tested, so an empty text still brings its separator.
QString subtitleOf(const LogEntry &entry, const LogEntryDetails &details) {
    QString subtitle = whenOf(entry);
    if (details.orderId)
        subtitle += u" • Order: "_s + *details.orderId;
    for (const std::optional<QString> &part : {details.failureReason, details.provider, details.clientIp}) {
        if (part)
            subtitle += u" • "_s + *part;
    }
    if (details.status)
        subtitle += u" • HTTP "_s + QString::number(*details.status);
    return subtitle;
}

// The order of the calls is the order of the rows on the card.
QList<LogCardRow> rowsOf(const LogEntryDetails &details) {
    QList<LogCardRow> rows;
    auto add = [&rows](LogCardRowStyle style, const QString &label, const std::optional<QString> &value) {
        if (value)
            rows.append({.style = style, .label = label, .value = *value});
    };
    add(LogCardRowStyle::inlineMonospace, u"Order ID: "_s, details.orderId);
    add(LogCardRowStyle::redMonospace, u"Failure Reason:"_s, details.failureReason);
    add(LogCardRowStyle::text, u"Endpoint:"_s, details.endpoint);
    add(LogCardRowStyle::inlineText, u"Source IP: "_s, details.clientIp);
    // Added by hand because this row alone carries a grade; the others keep the default one.
    if (details.status)
        rows.append({.style = LogCardRowStyle::statusBadge,
                     .label = u"Status Code: "_s,
                     .value = QString::number(*details.status),
                     .grade = LogEntryCardModel::gradeOf(*details.status)});
    add(LogCardRowStyle::errorBox, u"Error:"_s, details.error);
    const std::pair<QString, std::optional<QString>> boxes[] = {{u"Request Body:"_s, details.requestBody},
                                                                {u"Response Body:"_s, details.responseBody},
                                                                {u"Stack Trace:"_s, details.stackTrace}};
    for (const auto &[label, text] : boxes) {
        // Bodies and the stack trace are left out when empty, unlike the values above, which get a
        // row as soon as they are set.
        if (presentAndNotEmpty(text))
            add(LogCardRowStyle::box, label, text);
    }
    // readDetails sets raw only when it leaves all other fields unset, so this row, when it
    // appears, is the only one.
    add(LogCardRowStyle::box, {}, details.raw);
    return rows;
}

} // namespace

QDebug operator<<(QDebug debug, const LogCardRow &row) {
    // Puts the stream's spacing back on return, so that nospace doesn't affect what the caller
    // prints next.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "LogCardRow(" << int(row.style) << ", " << row.label << ", " << row.value << ", "
                    << int(row.grade) << ')';
    return debug;
}

LogEntryDetails LogEntryCardModel::readDetails(const std::optional<QString> &details) {
    if (!details)
        return {};
    Json object;
    try {
        object = parseJson(*details);
    } catch (const FormatError &) {
        // Text that doesn't parse is shown as it is rather than lost; only FormatError is handled,
        // and another exception would reach the caller.
        return {.raw = details};
    }
    // Valid JSON that is an array, a number or a string has no keys to look up, so it is kept raw
    // as well.
    if (!object.is_object())
        return {.raw = details};
    // Two fields have a fallback key: {"statusCode": "404", "httpStatus": 500} gives 500, because
    // the text isn't a whole number, and "url" wins over "endpoint" when both are texts.
    return {.status = firstPresent(detailWholeNumber(object, "statusCode"),
                                   detailWholeNumber(object, "httpStatus")),
            .requestBody = detailText(object, "requestBody"),
            .responseBody = detailText(object, "responseBody"),
            .error = detailText(object, "error"),
            .clientIp = detailText(object, "clientIp"),
            .failureReason = detailText(object, "failureReason"),
            .orderId = detailText(object, "orderId"),
            .provider = detailText(object, "provider"),
            .endpoint = firstPresent(detailText(object, "url"), detailText(object, "endpoint")),
            .stackTrace = detailText(object, "stackTrace")};
}

// There is no lower bound, so 200, 0 and negative numbers are graded orange too.
StatusGrade LogEntryCardModel::gradeOf(qint64 status) {
    if (status < 400)
        return StatusGrade::orange;
    return status < 500 ? StatusGrade::red : StatusGrade::darkRed;
}

QString LogEntryCardModel::formatDate(const QDateTime &time) {
    const QDate date = time.date();
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

QString LogEntryCardModel::formatTime(const QDateTime &time) {
    const QTime clock = time.time();
    return twoDigitField(clock.hour()) + u':' + twoDigitField(clock.minute()) + u':' +
           twoDigitField(clock.second());
}

// The details are parsed once here for the subtitle and rows; the copy text starts from the entry
// and parses them again, so it can also be asked for on its own.
LogEntryCardView LogEntryCardModel::view(const LogEntry &entry) {
    const LogEntryDetails details = readDetails(entry.details);
    return {.title = entry.message,
            .subtitle = subtitleOf(entry, details),
            .rows = rowsOf(details),
            .copyText = _formatLogForCopy(entry)};
}

QString LogEntryCardModel::_formatLogForCopy(const LogEntry &entry) {
    QString text;
    auto line = [&text](const QString &content) { text += content + u'\n'; };
    // Sets a longer text apart: an empty line, the label on its own line, then the content.
    auto block = [&line](const QString &label, const QString &content) {
        line({});
        line(label);
        line(content);
    };
    line(u"תאריך: "_s + whenOf(entry));
    line(u"הודעה: "_s + entry.message);
    line(u"רמה: "_s + entry.level);
    if (entry.source)
        line(u"מקור: "_s + *entry.source);
    const LogEntryDetails details = readDetails(entry.details);
    // With raw details no other field is set, so the text ends here.
    if (details.raw) {
        block(u"פרטים:"_s, *details.raw);
        return text;
    }
    const std::pair<QString, std::optional<QString>> fields[] = {
        {u"Provider: "_s, details.provider},
        {u"Failure reason: "_s, details.failureReason},
        {u"Source IP: "_s, details.clientIp},
        {u"Status Code: "_s,
         details.status ? std::optional(QString::number(*details.status)) : std::nullopt}};
    for (const auto &[label, value] : fields) {
        if (value)
            line(label + *value);
    }
    // The error is written even when empty; the bodies and the stack trace below need some
    // content.
    if (details.error)
        block(u"Error:"_s, *details.error);
    const std::pair<QString, std::optional<QString>> blocks[] = {{u"Request Body:"_s, details.requestBody},
                                                                 {u"Response Body:"_s, details.responseBody},
                                                                 {u"Stack trace:"_s, details.stackTrace}};
    for (const auto &[label, content] : blocks) {
        if (presentAndNotEmpty(content))
            block(label, *content);
    }
    return text;
}
