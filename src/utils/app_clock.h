#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

// The display's one "now". The program reads the system clock through it; tests and screenshots fix it
// to a moment and advance it by hand, so every time shown follows them. Main thread only.
class AppClock {
public:
    // The current local time: the fixed moment while one is set, else the system clock.
    static QDateTime currentDateTime();

    static void fix(const QDateTime &moment);
    // Moves a fixed clock on; a running clock is not changed.
    static void advance(std::chrono::milliseconds step);
    // Back to the system clock.
    static void release();

private:
    static std::optional<QDateTime> &fixedMoment();
};
