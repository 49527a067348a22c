/*
 * Swaps the TZ variable and calls tzset() after each change so that the C library takes up the
 * zone; a TZ that was unset is unset again.
 */
#include "scoped_time_zone.h"

#include <QtGlobal>

#include <ctime>

ScopedTimeZone::ScopedTimeZone(const QByteArray &zone) {
    if (qEnvironmentVariableIsSet("TZ"))
        _saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (_saved)
        qputenv("TZ", *_saved);
    else
        qunsetenv("TZ");
    tzset();
}
