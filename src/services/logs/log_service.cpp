#include "log_service.h"

#include "preferences/preference_store.h"
#include "utils/kordal_error.h"
#include "utils/phone_extraction.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<LogEntry> entriesWhere(const QList<LogEntry> &entries,
                             const std::function<bool(const LogEntry &)> &keep) {
    QList<LogEntry> kept;
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept), keep);
    return kept;
}

std::optional<QString> apiDetailsText(const ApiLogDetails &given) {
    Json details = Json::object();
    if (given.statusCode)
        details["statusCode"] = *given.statusCode;
    // Bodies and errors copy what peers sent, customers' phone numbers among it.
    if (given.requestBody && !given.requestBody->is_null())
        details["requestBody"] = maskPhoneNumbers(*given.requestBody);
    if (given.responseBody)
        details["responseBody"] = toJson(maskPhoneNumbers(*given.responseBody));
    if (given.error)
        details["error"] = toJson(maskPhoneNumbers(*given.error));
    if (given.clientIp)
        details["clientIp"] = toJson(*given.clientIp);
    if (details.empty())
        return std::nullopt;
    return dumpJsonText(details);
}

// What the failed-exchange rule asks of details: whether they are a JSON object that parseJson reads
// and what its "statusCode" is (the last of equal keys, as in parseJson's tree), found as the parser
// reads the text, without building the document (an order's request body is long).
class StatusCodeScan {
public:
    enum class Status { absent, failing, passing, other };

    bool isObject() const { return _isObject; }
    Status status() const { return _status; }

    bool null() { return value(Status::other); }
    bool boolean(bool) { return value(Status::other); }
    bool number_integer(Json::number_integer_t number) {
        return value(number > 399 ? Status::failing : Status::passing);
    }
    bool number_unsigned(Json::number_unsigned_t number) {
        return value(number > 399 ? Status::failing : Status::passing);
    }
    bool number_float(Json::number_float_t, const Json::string_t &) { return value(Status::other); }
    bool string(Json::string_t &) { return value(Status::other); }
    bool binary(Json::binary_t &) { return value(Status::other); }
    bool start_object(std::size_t) {
        if (_depth == 0)
            _isObject = true;
        return open();
    }
    bool start_array(std::size_t) { return open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t &name) {
        _atStatus = _depth == 1 && name == "statusCode";
        return true;
    }
    // Text parseJson rejects ends the scan.
    template<typename Exception> bool parse_error(std::size_t, const std::string &, const Exception &) {
        return false;
    }

private:
    bool value(Status status) {
        if (std::exchange(_atStatus, false))
            _status = status;
        return true;
    }
    // As deep as parseJson reads.
    bool open() {
        value(Status::other);
        return ++_depth <= maxJsonDepth;
    }
    bool close() {
        --_depth;
        return true;
    }

    int _depth = 0;
    bool _isObject = false;
    bool _atStatus = false;
    Status _status = Status::absent;
};

bool isFailedExchange(const LogEntry &entry) {
    if (entry.source != u"api"_s)
        return false;
    if (entry.level == u"error"_s)
        return true;
    if (!entry.details)
        return false;
    // parseJson takes a NUL byte for no JSON.
    const QByteArray text = entry.details->toUtf8();
    StatusCodeScan scan;
    if (!text.contains('\0') && Json::sax_parse(text.cbegin(), text.cend(), &scan) && scan.isObject()) {
        if (scan.status() == StatusCodeScan::Status::absent)
            return false;
        if (scan.status() != StatusCodeScan::Status::other)
            return scan.status() == StatusCodeScan::Status::failing;
    }
    // Details that are no JSON, no object or have a status of another kind are searched as text.
    return entry.details->contains(u"\"error\""_s);
}

// Entries decoded in one turn of the event loop: a long one (an order's request body) takes some 15 µs.
constexpr qsizetype entriesPerTurn = 100;

QStringList storedTexts() {
    return PreferenceStore::instance().getStringList(PreferenceStore::logsKey()).value_or(QStringList());
}

// Appends the entries of texts[from, to); false when one of them does not decode.
bool decodeInto(QList<LogEntry> &entries, const QStringList &texts, qsizetype from, qsizetype to) {
    try {
        for (qsizetype at = from; at < to; ++at)
            entries.append(LogEntry::fromText(texts.at(at)));
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace

void LogService::addLog(const QString &level, const QString &message, const std::optional<QString> &details,
                        const std::optional<QString> &source) {
    try {
        const LogEntry entry{QDateTime::currentDateTime(), level, message, details, source};
        // A log that is not a list of texts cannot be read; the new entry starts a new one.
        static_cast<void>(PreferenceStore::instance().prependToStringList(PreferenceStore::logsKey(),
                                                                          entry.text(), maxEntries));
    } catch (const std::exception &) {
        // Logging never fails its caller.
    }
}

QList<LogEntry> LogService::getLogs(int limit) const {
    const QStringList texts = storedTexts();
    QList<LogEntry> entries;
    entries.reserve(texts.size());
    if (!decodeInto(entries, texts, 0, texts.size()))
        return {};
    if (limit > 0 && entries.size() > limit)
        entries.resize(limit);
    return entries;
}

QCoro::Task<QList<LogEntry>> LogService::readLogs() const {
    // The texts as they are now (shared, not copied): what is appended meanwhile is not read.
    const QStringList texts = storedTexts();
    QList<LogEntry> entries;
    entries.reserve(texts.size());
    for (qsizetype from = 0; from < texts.size(); from += entriesPerTurn) {
        if (from > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!decodeInto(entries, texts, from, std::min(texts.size(), from + entriesPerTurn)))
            co_return {};
    }
    co_return entries;
}

QList<LogEntry> LogService::getLogsBySource(const QString &source) const {
    return entriesOfSource(getLogs(), source);
}

QList<LogEntry> LogService::getLogsByLevel(const QString &level) const {
    return entriesOfLevel(getLogs(), level);
}

QList<LogEntry> LogService::entriesOfSource(const QList<LogEntry> &entries, const QString &source) {
    return entriesWhere(entries, [&source](const LogEntry &entry) { return entry.source == source; });
}

QList<LogEntry> LogService::entriesOfLevel(const QList<LogEntry> &entries, const QString &level) {
    return entriesWhere(entries, [&level](const LogEntry &entry) { return entry.level == level; });
}

QList<LogEntry> LogService::getSmsLogs() const {
    return getLogsBySource(u"sms"_s);
}

QList<LogEntry> LogService::getFailedApiLogs() const {
    return failedApiEntries(getLogs());
}

QList<LogEntry> LogService::failedApiEntries(const QList<LogEntry> &entries) {
    return entriesWhere(entries, isFailedExchange);
}

void LogService::clearLogs() {
    static_cast<void>(PreferenceStore::instance().remove(PreferenceStore::logsKey()));
}

void LogService::addApiLog(const QString &method, const QString &path, std::optional<bool> success,
                           const ApiLogDetails &details) {
    QString message = method + u' ' + path;
    if (details.statusCode)
        message += u" - "_s + QString::number(*details.statusCode);
    const bool failed = success == false || details.error.has_value();
    addLog(failed ? u"error"_s : u"info"_s, message, apiDetailsText(details), u"api"_s);
}
