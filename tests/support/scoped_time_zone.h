#pragma once

#include <QByteArray>

#include <optional>

// Sets the process's time zone (TZ) for as long as it lives, then puts the one before it back. Local
// times compare with UTC ones by the zone, so tests that mix the two fix it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray &zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<QByteArray> _saved;
};
