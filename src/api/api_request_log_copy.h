#pragma once

#include "utils/json_helpers.h"

#include <QString>

#include <optional>

struct HttpRequest;

// The copy of a request body that the API log keeps. Phone numbers in it are masked
// (maskPhoneNumbers), and it never holds a settings credential in the clear: an insert or update of the
// "settings" table through the database endpoints has the row's value written as "***" unless the body names
// the row's key for sure and that key holds no credential.
class ApiRequestLogCopy {
public:
    static constexpr qsizetype maxLength = 2000;

    // For a "POST" or "PUT" with a body: the body as UTF-8 text, masked as above, then cut to its first
    // 2000 characters followed by "..." when it is longer. None for other methods, for an empty body,
    // for a settings-table write whose body is no JSON, and for malformed UTF-8 (which writes the
    // console line "Error reading request body: " and the error).
    static std::optional<QString> of(const HttpRequest &request);

    // The text whole up to 2000 characters, else its first 2000 (1999 when a surrogate pair would be
    // cut in two) and "...".
    static QString cut(const QString &text);

    // The body of a settings-table write with every "value" column of its "data" masked unless its
    // keys are known and none is a credential; none when the text is no JSON. `update` says whether
    // the rows are chosen by "where" and "whereArgs" (an update) rather than made (an insert).
    static std::optional<QString> maskSettingsWrite(const QString &body, bool update);

private:
    enum class SettingsWrite { None, Insert, Update };

    static SettingsWrite settingsWriteOf(const HttpRequest &request);
    static bool keysAreKnownAndPlain(const Json &body, const Json &data, bool update);
};
