#include "json_text_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Appending to a QByteArray of Qt 6.4 grows it by just what is appended, which made writing a long
// list copy it over and over; the capacity is doubled instead.
void appendGrowing(QByteArray &out, const char *bytes, qsizetype length) {
    if (out.size() + length > out.capacity())
        out.reserve(std::max(2 * out.capacity(), out.size() + length));
    out.append(bytes, length);
}

void appendGrowing(QByteArray &out, char byte) {
    appendGrowing(out, &byte, 1);
}

} // namespace

// The serializer's output, appended to the byte array.
class JsonTextWriter::Sink final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit Sink(QByteArray &out)
        : _out(out) {}

    void write_character(char c) override { appendGrowing(_out, c); }
    void write_characters(const char *s, std::size_t length) override {
        appendGrowing(_out, s, qsizetype(length));
    }

private:
    QByteArray &_out;
};

JsonTextWriter::JsonTextWriter(QByteArray &out)
    : _out(out)
    , _serializer(std::make_unique<nlohmann::detail::serializer<Json>>(std::make_shared<Sink>(out), ' ',
                                                                       Json::error_handler_t::replace)) {}

JsonTextWriter::~JsonTextWriter() = default;

void JsonTextWriter::beginObject() {
    separate();
    appendGrowing(_out, '{');
    _filled.push_back(false);
}

void JsonTextWriter::endObject() {
    _filled.pop_back();
    appendGrowing(_out, '}');
}

void JsonTextWriter::beginArray() {
    separate();
    appendGrowing(_out, '[');
    _filled.push_back(false);
}

void JsonTextWriter::endArray() {
    _filled.pop_back();
    appendGrowing(_out, ']');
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
}

void JsonTextWriter::key(const char *key) {
    separate();
    appendGrowing(_out, '"');
    appendGrowing(_out, key, qsizetype(std::strlen(key)));
    appendGrowing(_out, "\":", 2);
    _afterKey = true;
}

// A comma before every member or element but the first; none between a key and its value.
void JsonTextWriter::separate() {
    if (std::exchange(_afterKey, false) || _filled.empty())
        return;
    if (_filled.back())
        appendGrowing(_out, ',');
    _filled.back() = true;
}

void JsonTextWriter::text(const QString &text) {
    value(toJson(text));
}
