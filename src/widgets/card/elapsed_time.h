#pragma once

#include <chrono>

class DateTime;

// The microseconds from one recorded time to another, exact to the microsecond. Two times of the same
// kind (both UTC, or both local wall-clock readings) are compared field by field, so no time zone moves
// them; a local time compared with a UTC one is placed at its offset from UTC on that day.
std::chrono::microseconds microsecondsBetween(const DateTime &from, const DateTime &to);
