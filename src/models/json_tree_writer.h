#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QList>
#include <QString>

#include <optional>

// Builds a record's JSON form (one object) from its writeJson(writer), the same calls JsonTextWriter
// turns into text.
class JsonTreeWriter {
public:
    void beginObject() { _object = Json::object(); }
    void endObject() {}

    void field(const char *key, const QString &text) { _object[key] = toJson(text); }
    // None is written as null.
    void field(const char *key, const std::optional<QString> &text);
    void field(const char *key, const DateTime &time) { field(key, time.toIsoString()); }
    void field(const char *key, const std::optional<DateTime> &time);
    void field(const char *key, double number) { _object[key] = number; }
    void field(const char *key, qint64 number) { _object[key] = number; }
    void field(const char *key, bool flag) { _object[key] = flag; }
    void field(const char *key, const Json &value) { _object[key] = value; }
    // An array of the records' objects.
    template<typename Record> void field(const char *key, const QList<Record> &records);

    // The object written; the writer is empty afterwards.
    Json take() { return std::move(_object); }

private:
    Json _object = Json::object();
};

template<typename Record> void JsonTreeWriter::field(const char *key, const QList<Record> &records) {
    Json list = Json::array();
    for (const Record &record : records)
        list.push_back(record.toJson());
    _object[key] = std::move(list);
}
