#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Starts a program and gives its exit code once it has ended: none when it crashed. The program is
// started directly with the argument list, never through a command interpreter, so nothing in its path
// or arguments is read as a command. Throws KordalError with the system's reason when it cannot be
// started. The wait never blocks the event loop.
using ProgramRunner = std::function<QCoro::Task<std::optional<int>>(QString program, QStringList arguments)>;

QCoro::Task<std::optional<int>> runProgram(QString program, QStringList arguments);
