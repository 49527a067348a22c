#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// One screenshot: a window built from fixed data, photographed at 1280×800 once `build` has finished.
// `build` may wait (start-up, posted orders); a failure is an exception with a message.
struct ShotScenario {
    QString name;
    std::function<QCoro::Task<std::unique_ptr<QWidget>>()> build;
};

// Every scenario of the runner. Each file of scenarios registers its own at start:
//   const bool registered = registerShotScenarios({...});
QList<ShotScenario> &shotScenarios();
bool registerShotScenarios(const QList<ShotScenario> &scenarios);

// The size every shot is taken at.
inline constexpr QSize shotSize{1280, 800};
