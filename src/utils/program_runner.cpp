#include "program_runner.h"

#include "completion.h"
#include "kordal_error.h"

#include <QProcess>

#include <memory>

QCoro::Task<std::optional<int>> runProgram(QString program, QStringList arguments) {
    const auto process = std::make_unique<QProcess>();
    // Nobody reads its output, so a pipe must not fill up and hold the program.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Done once the program has ended or could not start. The wait is on plain connections: QCoro's
    // signal awaiter hands QProcess's private-signal tag on as a reference to null (UBSan reports it).
    const auto done = std::make_shared<Completion<void>>();
    QObject::connect(process.get(), &QProcess::finished, process.get(), [done] { done->resolve(); });
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(),
                     [done](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             done->resolve();
                     });
    process->start(program, arguments);
    co_await *done;
    if (process->error() == QProcess::FailedToStart)
        throw KordalError(process->errorString());
    if (process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    co_return process->exitCode();
}
