#pragma once

#include "utils/date_time.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writes records as compact JSON text straight into a byte array, field by field: the same bytes
// dumpJson gives for the record's JSON form, without building that form first, so a long list of
// records costs its text and nothing more. Records write themselves through writeJson(writer), which
// JsonTreeWriter serves too, so that the two forms cannot drift apart. Keys are plain ASCII names.
//
// The text is handed over in parts of at most partBytes (a list of long records in several), each of
// them large enough to be mapped by the allocator on its own: a part goes back to the system when it
// is dropped, and dropping a long answer part by part as it is sent never holds the event loop for
// the whole at once. The parts hold the text once the outermost value is written (and whatever is
// written when the writer goes).
class JsonTextWriter {
public:
    static constexpr qsizetype partBytes = qsizetype(32) << 20;

    // Appends the parts to `out`, which must outlive the writer.
    explicit JsonTextWriter(QList<QByteArray> &out);
    ~JsonTextWriter();

    JsonTextWriter(const JsonTextWriter &) = delete;
    JsonTextWriter &operator=(const JsonTextWriter &) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    void field(const char *key, const QString &text);
    // None is written as null.
    void field(const char *key, const std::optional<QString> &text);
    void field(const char *key, const DateTime &time);
    void field(const char *key, const std::optional<DateTime> &time);
    void field(const char *key, double number);
    void field(const char *key, qint64 number);
    void field(const char *key, bool flag);
    void field(const char *key, const Json &value);
    // An array of the records' objects.
    template<typename Record> void field(const char *key, const QList<Record> &records);

    // A value in an array, or the whole text.
    void value(const Json &value);

private:
    void key(const char *key);
    void separate();
    void text(const QString &text);
    void flush();

    QList<QByteArray> &_out;
    // The text written since the last flush: appending to a QByteArray piece by piece cost more than
    // the pieces, so they gather here and reach the parts a megabyte at a time.
    std::string _pending;
    std::unique_ptr<nlohmann::detail::serializer<Json>> _serializer;
    // Per open object or array: whether it holds something yet.
    std::vector<bool> _filled;
    bool _afterKey = false;
};

template<typename Record> void JsonTextWriter::field(const char *key, const QList<Record> &records) {
    this->key(key);
    beginArray();
    for (const Record &record : records)
        record.writeJson(*this);
    endArray();
}
