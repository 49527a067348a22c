#include "program_runner.h"

#include "kordal_error.h"

#include <QCoroSignal>
#include <QProcess>

#include <memory>

QCoro::Task<std::optional<int>> runProgram(QString program, QStringList arguments) {
    const auto process = std::make_unique<QProcess>();
    // Nobody reads its output, so a pipe must not fill up and hold the program.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
    // Running once it has started; not running when it could not start (or has ended already).
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    if (process->error() == QProcess::FailedToStart)
        throw KordalError(process->errorString());
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    if (process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return process->exitCode();
}
