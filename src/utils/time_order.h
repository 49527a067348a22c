#pragma once

#include "utils/date_time.h"

// For ordering: times of either zone compare as the moments they are.
inline qint64 microsecondsSinceEpoch(const DateTime &time) {
    return time.toQDateTime().toMSecsSinceEpoch() * 1000 + time.microsecondOfDay() % 1000;
}
