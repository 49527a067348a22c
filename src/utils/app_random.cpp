/*
 * Sends both kinds of draw through generator(), which picks the seeded generator if there is one,
 * else Qt's global one.
 */
#include "app_random.h"

int AppRandom::bounded(int low, int high) {
    return generator().bounded(low, high);
}

double AppRandom::unit() {
    return generator().generateDouble();
}

void AppRandom::seed(quint32 value) {
    // Seeding again, even midway, restarts the sequence.
    seeded().emplace(value);
}

void AppRandom::unseed() {
    seeded().reset();
}

QRandomGenerator &AppRandom::generator() {
    std::optional<QRandomGenerator> &own = seeded();
    return own ? *own : *QRandomGenerator::global();
}

std::optional<QRandomGenerator> &AppRandom::seeded() {
    static std::optional<QRandomGenerator> generator;
    return generator;
}
