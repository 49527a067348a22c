/*
 * Keeps the scenario list, created on first use so that static registrations can append safely in
 * any order.
 */
#include "shot_scenario.h"

QList<ShotScenario> &shotScenarios() {
    static QList<ShotScenario> scenarios;
    return scenarios;
}

bool registerShotScenarios(const QList<ShotScenario> &scenarios) {
    shotScenarios().append(scenarios);
    return true;
}
