#pragma once

#include "event_loop_timing.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

// The runs of one measurement of the settings page: each run's time, the longest stall over them all and
// what the last run showed (its message, its dialog).
struct RunFigures {
    std::vector<double> milliseconds;
    double longestStallMs = 0;
    QString shown;

    void add(const StallTiming &timing, const QString &shownText) {
        milliseconds.push_back(timing.milliseconds);
        longestStallMs = std::max(longestStallMs, timing.longestStallMs);
        shown = shownText;
    }
};

// One line: the median and the worst run, the longest stall and the target.
inline void printFigures(const char *what, const RunFigures &figures, const char *target) {
    std::vector<double> sorted = figures.milliseconds;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%s -> \"%s\": median %.1f ms, worst %.1f ms (%zu runs); longest stall %.1f ms (target %s)\n",
                what, qPrintable(figures.shown), sorted[sorted.size() / 2], sorted.back(), sorted.size(),
                figures.longestStallMs, target);
}
