/*
 * Turns one attempt into a new lock state; a missing code ends the test before it is dereferenced,
 * and only the typed side is trimmed.
 */
#include "technician_lock.h"

#include "api/api_authentication.h"
#include "utils/blanks.h"

using namespace Qt::Literals::StringLiterals;

TechnicianLock TechnicianLock::afterAttempt(const QString &typed, const std::optional<QString> &code) {
    const bool matches =
        code && ApiAuthentication::equalInConstantTime(trimBlanks(typed).toUtf8(), code->toUtf8());
    if (matches)
        return {true, std::nullopt};
    return {false, u"Wrong password"_s};
}
