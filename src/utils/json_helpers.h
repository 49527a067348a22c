#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <optional>

using Json = nlohmann::ordered_json;

// Deeper documents are refused: copying or dumping them recursively would overflow the stack.
inline constexpr int maxJsonDepth = 256;

// The one parser for outside text (request bodies, stored JSON columns, the preference file).
// Throws FormatError for text that is not JSON (a NUL byte anywhere included), not UTF-8, or nested
// deeper than maxJsonDepth.
Json parseJson(const QByteArray &text);
Json parseJson(const QString &text);

// The value of the key when the object has one that is not null, else nullptr (also for a non-object).
const Json *memberOrNull(const Json &object, const char *key);

// A JSON string as QString. Throws FormatError when the value is not a string.
QString toQString(const Json &value);
Json toJson(const QString &text);
// The text, or null when there is none.
Json toJsonOrNull(const std::optional<QString> &text);

// Compact (indent < 0) or indented UTF-8 text; invalid UTF-8 inside strings is replaced, never thrown.
QByteArray dumpJson(const Json &value, int indent = -1);
QString dumpJsonText(const Json &value, int indent = -1);

// One member of a flat object of texts: its name and its text, none for null.
struct FlatJsonMember {
    const char *name;
    std::optional<QString> text;
};
// The object of these members in this order, as dumpJsonText writes it compact, written straight:
// building the document first took most of the time of an application log entry.
QString flatJsonText(std::initializer_list<FlatJsonMember> members);
