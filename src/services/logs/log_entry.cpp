#include "log_entry.h"

#include "utils/kordal_error.h"

#include <algorithm>
#include <array>
#include <utility>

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

QDateTime timeOf(const QString &timestampText) {
    const QDateTime timestamp = QDateTime::fromString(timestampText, Qt::ISODateWithMs);
    if (!timestamp.isValid())
        throw FormatError(u"Log entry timestamp is not an ISO-8601 time: "_s + timestampText);
    return timestamp;
}

int hexDigit(QChar digit) {
    const char16_t c = digit.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Characters the JSON parser might read otherwise than as they stand: surrogates (the text goes to
// it as UTF-8) and non-characters.
bool plainCharacter(char16_t c) {
    return !QChar::isSurrogate(c) && !QChar::isNonCharacter(c);
}

// Reads the flat JSON object of texts and nulls that toJson writes straight from the stored text, so
// that a long entry (an order's request body in the details) costs a pass over its characters: the
// JSON parser took most of a log read. It reads nothing (none) but such an object whose required
// fields are texts, with the standard escapes of plain characters and JSON's four blanks; everything
// else is left to the parser, which reads or rejects it. Of equal keys the last counts, as in the
// parser's tree.
class FlatEntryReader {
public:
    explicit FlatEntryReader(QStringView text)
        : _text(text) {}

    std::optional<LogEntry> read() {
        // Per field: absent (none), null, or its text.
        std::array<std::optional<std::optional<QString>>, fieldNames.size()> fields;
        skipBlanks();
        if (!take(u'{'))
            return std::nullopt;
        skipBlanks();
        if (!take(u'}')) {
            do {
                skipBlanks();
                const std::optional<QString> key = text();
                skipBlanks();
                if (!key || !take(u':'))
                    return std::nullopt;
                skipBlanks();
                std::optional<QString> value;
                if (!takeNull()) {
                    value = text();
                    if (!value)
                        return std::nullopt;
                }
                const auto field = std::find(fieldNames.cbegin(), fieldNames.cend(), *key);
                if (field != fieldNames.cend())
                    fields[std::size_t(field - fieldNames.cbegin())] = std::move(value);
                skipBlanks();
            } while (take(u','));
            if (!take(u'}'))
                return std::nullopt;
        }
        skipBlanks();
        const auto isText = [&fields](std::size_t field) { return fields[field] && *fields[field]; };
        if (_at != _text.size() || !isText(timestampField) || !isText(levelField) || !isText(messageField))
            return std::nullopt;
        const auto optionalField = [&fields](std::size_t field) {
            return fields[field].value_or(std::nullopt);
        };
        return LogEntry{timeOf(**fields[timestampField]), **fields[levelField], **fields[messageField],
                        optionalField(detailsField), optionalField(sourceField)};
    }

private:
    static constexpr std::array<QStringView, 5> fieldNames = {u"timestamp", u"level", u"message", u"details",
                                                              u"source"};
    static constexpr std::size_t timestampField = 0;
    static constexpr std::size_t levelField = 1;
    static constexpr std::size_t messageField = 2;
    static constexpr std::size_t detailsField = 3;
    static constexpr std::size_t sourceField = 4;
    // JSON's escapes of one letter and what they stand for; the other is \uXXXX.
    static constexpr std::array<std::pair<char16_t, char16_t>, 8> singleEscapes = {{{u'"', u'"'},
                                                                                    {u'\\', u'\\'},
                                                                                    {u'/', u'/'},
                                                                                    {u'b', u'\b'},
                                                                                    {u'f', u'\f'},
                                                                                    {u'n', u'\n'},
                                                                                    {u'r', u'\r'},
                                                                                    {u't', u'\t'}}};

    bool take(char16_t expected) {
        if (_at < _text.size() && _text[_at] == expected) {
            ++_at;
            return true;
        }
        return false;
    }

    bool takeNull() {
        if (!_text.sliced(_at).startsWith(u"null"))
            return false;
        _at += 4;
        return true;
    }

    void skipBlanks() {
        while (_at < _text.size() &&
               (_text[_at] == u' ' || _text[_at] == u'\t' || _text[_at] == u'\n' || _text[_at] == u'\r'))
            ++_at;
    }

    // A string, unescaped: its end is found first, so that the text is written once into a string of
    // its length (a request body inside the details has an escape every few characters).
    std::optional<QString> text() {
        if (!take(u'"'))
            return std::nullopt;
        qsizetype end = _at;
        while (end < _text.size() && _text[end] != u'"')
            end += _text[end] == u'\\' ? 2 : 1;
        if (end >= _text.size())
            return std::nullopt;
        QString value(end - _at, Qt::Uninitialized);
        QChar *written = value.data();
        while (_at < end) {
            const char16_t c = _text[_at++].unicode();
            if (c < 0x20 || !plainCharacter(c))
                return std::nullopt;
            if (c != u'\\') {
                *written++ = QChar(c);
                continue;
            }
            const std::optional<char16_t> escaped = escape();
            if (!escaped)
                return std::nullopt;
            *written++ = QChar(*escaped);
        }
        ++_at;
        value.resize(written - value.constData());
        return value;
    }

    // The character of the escape after a backslash.
    std::optional<char16_t> escape() {
        if (_at >= _text.size())
            return std::nullopt;
        const char16_t escaped = _text[_at++].unicode();
        if (escaped != u'u') {
            const auto single =
                std::find_if(singleEscapes.cbegin(), singleEscapes.cend(),
                             [escaped](const auto &escape) { return escape.first == escaped; });
            if (single == singleEscapes.cend())
                return std::nullopt;
            return single->second;
        }
        if (_text.size() - _at < 4)
            return std::nullopt;
        char16_t code = 0;
        for (int place = 0; place < 4; ++place) {
            const int digit = hexDigit(_text[_at++]);
            if (digit < 0)
                return std::nullopt;
            code = char16_t(code * 16 + digit);
        }
        if (!plainCharacter(code))
            return std::nullopt;
        return code;
    }

    const QStringView _text;
    qsizetype _at = 0;
};

} // namespace

Json LogEntry::toJson() const {
    return Json{{"timestamp", ::toJson(timestampText(timestamp))},
                {"level", ::toJson(level)},
                {"message", ::toJson(message)},
                {"details", toJsonOrNull(details)},
                {"source", toJsonOrNull(source)}};
}

QString LogEntry::text() const {
    return flatJsonText({{"timestamp", timestampText(timestamp)},
                         {"level", level},
                         {"message", message},
                         {"details", details},
                         {"source", source}});
}

LogEntry LogEntry::fromJson(const Json &map) {
    if (!map.is_object())
        throw FormatError(u"A log entry is not a JSON object"_s);
    const QDateTime timestamp = timeOf(requiredText(map, "timestamp"));
    return LogEntry{timestamp, requiredText(map, "level"), requiredText(map, "message"),
                    optionalText(map, "details"), optionalText(map, "source")};
}

LogEntry LogEntry::fromText(const QString &text) {
    if (std::optional<LogEntry> entry = FlatEntryReader(text).read())
        return std::move(*entry);
    return fromJson(parseJson(text));
}

QDebug operator<<(QDebug debug, const LogEntry &entry) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "LogEntry(" << dumpJsonText(entry.toJson()) << ')';
    return debug;
}
