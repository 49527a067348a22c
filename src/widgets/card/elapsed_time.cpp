#include "elapsed_time.h"

#include "utils/date_time.h"

namespace {

constexpr qint64 microsecondsPerSecond = 1'000'000;

// Microseconds since 1970-01-01 in the time's own reckoning: wall-clock fields for a local time.
qint64 fieldMicroseconds(const DateTime &time) {
    return QDate(1970, 1, 1).daysTo(time.date()) * DateTime::microsecondsPerDay + time.microsecondOfDay();
}

// Microseconds since the UTC epoch.
qint64 utcMicroseconds(const DateTime &time) {
    if (time.isUtc())
        return fieldMicroseconds(time);
    return fieldMicroseconds(time) - qint64(time.toQDateTime().offsetFromUtc()) * microsecondsPerSecond;
}

} // namespace

std::chrono::microseconds microsecondsBetween(const DateTime &from, const DateTime &to) {
    if (from.isUtc() == to.isUtc())
        return std::chrono::microseconds(fieldMicroseconds(to) - fieldMicroseconds(from));
    return std::chrono::microseconds(utcMicroseconds(to) - utcMicroseconds(from));
}
