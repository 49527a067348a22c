#pragma once

#include <QRandomGenerator>

#include <optional>

// The display's one source of chance (spawn delays, positions of the ambient creatures). The program
// draws from the system's generator; tests and screenshots seed it so every run draws the same.
// Main thread only.
class AppRandom {
public:
    // A whole number in [low, high).
    static int bounded(int low, int high);
    // A real number in [0, 1).
    static double unit();

    static void seed(quint32 value);
    // Back to the system's generator.
    static void unseed();

private:
    static QRandomGenerator &generator();
    static std::optional<QRandomGenerator> &seeded();
};
