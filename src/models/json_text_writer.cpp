#include "json_text_writer.h"

// The serializer's output, appended to the byte array.
class JsonTextWriter::Sink final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    explicit Sink(QByteArray &out)
        : _out(out) {}

    void write_character(char c) override { _out.append(c); }
    void write_characters(const char *s, std::size_t length) override { _out.append(s, qsizetype(length)); }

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
    _out.append('{');
    _filled.push_back(false);
}

void JsonTextWriter::endObject() {
    _filled.pop_back();
    _out.append('}');
}

void JsonTextWriter::beginArray() {
    separate();
    _out.append('[');
    _filled.push_back(false);
}

void JsonTextWriter::endArray() {
    _filled.pop_back();
    _out.append(']');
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
    _out.append('"').append(key).append("\":");
    _afterKey = true;
}

// A comma before every member or element but the first; none between a key and its value.
void JsonTextWriter::separate() {
    if (std::exchange(_afterKey, false) || _filled.empty())
        return;
    if (_filled.back())
        _out.append(',');
    _filled.back() = true;
}

void JsonTextWriter::text(const QString &text) {
    value(toJson(text));
}
