#include "log_entry.h"

#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString timestampText(const QDateTime &time) {
    if (time.timeSpec() == Qt::LocalTime)
        return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

const Json &field(const Json &map, const char *name) {
    static const Json absent;
    const auto found = map.find(name);
    return found == map.end() ? absent : *found;
}

QString requiredText(const Json &map, const char *name) {
    const Json &value = field(map, name);
    if (!value.is_string())
        throw FormatError(u"Log entry field %1 is not a text"_s.arg(QLatin1StringView(name)));
    return toQString(value);
}

std::optional<QString> optionalText(const Json &map, const char *name) {
    const Json &value = field(map, name);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw FormatError(u"Log entry field %1 is neither a text nor null"_s.arg(QLatin1StringView(name)));
    return toQString(value);
}

} // namespace

Json LogEntry::toJson() const {
    return Json{{"timestamp", ::toJson(timestampText(timestamp))},
                {"level", ::toJson(level)},
                {"message", ::toJson(message)},
                {"details", toJsonOrNull(details)},
                {"source", toJsonOrNull(source)}};
}

LogEntry LogEntry::fromJson(const Json &map) {
    if (!map.is_object())
        throw FormatError(u"A log entry is not a JSON object"_s);
    const QString timestampText = requiredText(map, "timestamp");
    const QDateTime timestamp = QDateTime::fromString(timestampText, Qt::ISODateWithMs);
    if (!timestamp.isValid())
        throw FormatError(u"Log entry timestamp is not an ISO-8601 time: "_s + timestampText);
    return LogEntry{timestamp, requiredText(map, "level"), requiredText(map, "message"),
                    optionalText(map, "details"), optionalText(map, "source")};
}

QDebug operator<<(QDebug debug, const LogEntry &entry) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "LogEntry(" << dumpJsonText(entry.toJson()) << ')';
    return debug;
}
