#include "json_text_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace {

// The written text reaches the parts in pieces of about this size.
constexpr std::size_t flushSize = 1 << 20;

// Appending to a QByteArray of Qt 6.4 grows it by just what is appended, which made writing a long
// list copy it over and over; a part's capacity is doubled instead, up to the size of a part.
void appendInParts(QList<QByteArray> &out, const std::string &text) {
    const auto length = qsizetype(text.size());
    if (out.isEmpty() || out.constLast().size() + length > JsonTextWriter::partBytes)
        out.append(QByteArray());
    QByteArray &part = out.last();
    if (part.size() + length > part.capacity())
        part.reserve(
            std::max(std::min(2 * part.capacity(), JsonTextWriter::partBytes), part.size() + length));
    part.append(text.data(), length);
}

// The escape nlohmann's serializer writes for the byte, none for a byte it copies.
std::optional<std::string_view> escapeOf(char byte) {
    static const std::array<std::string, 0x20> controls = [] {
        std::array<std::string, 0x20> escapes;
        for (std::size_t code = 0; code < escapes.size(); ++code) {
            std::array<char, 7> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", unsigned(code));
            escapes[code] = escaped.data();
        }
        escapes['\b'] = "\\b";
        escapes['\t'] = "\\t";
        escapes['\n'] = "\\n";
        escapes['\f'] = "\\f";
        escapes['\r'] = "\\r";
        return escapes;
    }();
    if (byte == '"')
        return "\\\"";
    if (byte == '\\')
        return "\\\\";
    if (uchar(byte) < controls.size())
        return controls[uchar(byte)];
    return std::nullopt;
}

} // namespace

JsonTextWriter::JsonTextWriter(QList<QByteArray> &out)
    : _out(out)
    , _serializer(std::make_unique<nlohmann::detail::serializer<Json>>(
          std::make_shared<nlohmann::detail::output_string_adapter<char, std::string>>(_pending), ' ',
          Json::error_handler_t::replace)) {}

JsonTextWriter::~JsonTextWriter() {
    if (!_pending.empty())
        appendInParts(_out, _pending);
}

void JsonTextWriter::beginObject() {
    separate();
    _pending += '{';
    _filled.push_back(false);
}

void JsonTextWriter::endObject() {
    _filled.pop_back();
    _pending += '}';
    flush();
}

void JsonTextWriter::beginArray() {
    separate();
    _pending += '[';
    _filled.push_back(false);
}

void JsonTextWriter::endArray() {
    _filled.pop_back();
    _pending += ']';
    flush();
}

void JsonTextWriter::field(const char *key, const QString &text) {
    this->key(key);
    this->text(text);
}

void JsonTextWriter::field(const char *key, const std::optional<QString> &text) {
    if (text)
        field(key, *text);
    else
        field(key, Json());
}

void JsonTextWriter::field(const char *key, const DateTime &time) {
    field(key, time.toIsoString());
}

void JsonTextWriter::field(const char *key, const std::optional<DateTime> &time) {
    if (time)
        field(key, *time);
    else
        field(key, Json());
}

void JsonTextWriter::field(const char *key, double number) {
    field(key, Json(number));
}

void JsonTextWriter::field(const char *key, qint64 number) {
    field(key, Json(number));
}

void JsonTextWriter::field(const char *key, bool flag) {
    field(key, Json(flag));
}

void JsonTextWriter::field(const char *key, const Json &value) {
    this->key(key);
    this->value(value);
}

void JsonTextWriter::value(const Json &value) {
    separate();
    _serializer->dump(value, false, false, 0);
    flush();
}

void JsonTextWriter::key(const char *key) {
    separate();
    _pending += '"';
    _pending += key;
    _pending += "\":";
    _afterKey = true;
}

// A comma before every member or element but the first; none between a key and its value.
void JsonTextWriter::separate() {
    if (std::exchange(_afterKey, false) || _filled.empty())
        return;
    if (_filled.back())
        _pending += ',';
    _filled.back() = true;
}

// The bytes nlohmann's serializer writes for the text's JSON string: a QString's UTF-8 form is always
// valid UTF-8, so nothing is replaced, only escaped, and no JSON string is built for it first.
void JsonTextWriter::text(const QString &text) {
    separate();
    const QByteArray utf8 = text.toUtf8();
    _pending += '"';
    const char *copied = utf8.cbegin();
    for (const char *at = copied; at != utf8.cend(); ++at) {
        if (const std::optional<std::string_view> escape = escapeOf(*at)) {
            _pending.append(copied, at);
            _pending += *escape;
            copied = at + 1;
        }
    }
    _pending.append(copied, utf8.cend());
    _pending += '"';
    flush();
}

// Hands the pending text to the parts once the outermost value is complete, or once it is large.
void JsonTextWriter::flush() {
    if (_pending.empty() || (!_filled.empty() && _pending.size() < flushSize))
        return;
    appendInParts(_out, _pending);
    _pending.clear();
}
