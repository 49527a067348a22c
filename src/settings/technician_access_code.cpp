/*
 * Picks the code that unlocks the technician area, querying the preference store on each call and
 * caching no result. A present but unusable value never falls back to the default.
 */
#include "technician_access_code.h"

#include "preferences/preference_store.h"
#include "utils/blanks.h"
#include "utils/console.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype codeLength = 6;

bool isSixDigits(const QString &text) {
    return text.size() == codeLength && std::all_of(text.cbegin(), text.cend(), isAsciiDigit);
}

} // namespace

const QString &TechnicianAccessCode::key() {
    static const QString name = u"technician_access_code"_s;
    return name;
}

std::optional<QString> TechnicianAccessCode::read(const PreferenceStore &store) {
    // Tested apart from the value: getCredential's result alone could not tell an absent key from
    // an unreadable one.
    if (!store.contains(key()))
        return defaultCode.toString();
    const std::optional<QString> stored = store.getCredential(key());
    if (stored && isSixDigits(*stored))
        return stored;
    console(u"TechnicianAccessCode: The stored technician access code is not six digits; the technician "
            "area stays locked"_s);
    return std::nullopt;
}
