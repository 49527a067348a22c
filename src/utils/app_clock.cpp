/*
 * Answers with one shared optional moment while it is set, and with the system clock while it is
 * empty.
 */
#include "app_clock.h"

QDateTime AppClock::currentDateTime() {
    const std::optional<QDateTime> &fixed = fixedMoment();
    return fixed ? *fixed : QDateTime::currentDateTime();
}

void AppClock::fix(const QDateTime &moment) {
    fixedMoment() = moment;
}

void AppClock::advance(std::chrono::milliseconds step) {
    std::optional<QDateTime> &fixed = fixedMoment();
    // A negative step moves the fixed moment back.
    if (fixed)
        *fixed = fixed->addMSecs(step.count());
}

void AppClock::release() {
    fixedMoment().reset();
}

std::optional<QDateTime> &AppClock::fixedMoment() {
    static std::optional<QDateTime> moment;
    return moment;
}
