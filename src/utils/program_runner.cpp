#include "program_runner.h"

#include "kordal_error.h"

#include <QCoroProcess>
#include <QCoroSignal>
#include <QProcess>

#include <memory>

QCoro::Task<std::optional<int>> runProgram(QString program, QStringList arguments) {
    const auto process = std::make_unique<QProcess>();
    // Nobody reads its output, so a pipe must not fill up and hold the program.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (!co_await qCoro(process.get()).start(program, arguments))
        throw KordalError(process->errorString());
    // The program may have ended while this waited for its start.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);
    if (process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return process->exitCode();
}
