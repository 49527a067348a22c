#pragma once

#include <QString>

#include <optional>

// The technician area's lock as the settings page holds it: false and no error whenever a page opens.
struct TechnicianLock {
    bool unlocked = false;
    // None, or "Wrong password" under the code field.
    std::optional<QString> error{};

    // The lock after an attempt with the field's text: the text without its surrounding blanks equal to
    // the code (compared in constant time) unlocks and clears the error; anything else, and any text
    // while there is no valid code, leaves it locked with "Wrong password". No limit, no delay.
    static TechnicianLock afterAttempt(const QString &typed, const std::optional<QString> &code);

    friend bool operator==(const TechnicianLock &, const TechnicianLock &) = default;
};
