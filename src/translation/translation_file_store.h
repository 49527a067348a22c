#pragma once

#include "arb/arb_document.h"
#include "utils/co_await_argument.h"
#include "utils/completion.h"
#include "utils/worker_thread.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

// Every read and write of a translation file goes through here. The store has a thread of its own that
// runs its jobs one at a time in the order they were handed over; results and failures come back to the
// main thread in a later turn, so the event loop never reads, parses, encodes or writes a file. A
// read-modify-write is one job, so two writers of one file never interleave and no change is lost.
// Writes replace the file atomically and create no folder.
class TranslationFileStore {
public:
    enum class Format {
        Indented, // standard JSON, two spaces
        Unicode,  // UnicodeJsonEncoder
        Compact,  // standard JSON, no white space
    };

    // Main thread, with the application object alive. Stopped, after every job handed over has run,
    // when the application object goes away.
    static TranslationFileStore &instance();

    // Runs job() on the store's thread after every job handed over before it. Gives its result, or
    // fails with what it threw, type and all.
    template<typename Job>
    requires CoAwaitArgument<Job> QCoro::Task<std::invoke_result_t<Job &>> run(Job &&job) {
        using Result = std::invoke_result_t<Job &>;
        auto completion = std::make_shared<Completion<Result>>();
        _worker.post([completion, job = std::decay_t<Job>(job)]() mutable { completion->resolveWith(job); });
        co_return co_await *completion;
    }

    // The file's document. Fails when it cannot be read or does not hold a JSON object.
    QCoro::Task<ArbDocument> read(QString path, QString decodeFailurePrefix);
    // Replaces the file with the document in the format. Fails when it cannot be written (its folder
    // missing too); then the file is as it was.
    QCoro::Task<> write(QString path, ArbDocument document, Format format);
    // Reads the file (a missing one reads as whenMissing), lets change() alter the document, and writes
    // it back when change() says so, all in one job. change() runs on the store's thread and touches
    // only the document and the console. Gives whether the file was written.
    QCoro::Task<bool> update(QString path, QString decodeFailurePrefix, ArbDocument whenMissing,
                             Format format, std::function<bool(ArbDocument &)> change);
    // Copies the file's bytes beside it as "<name>.corrupt-<yyyyMMdd-HHmmss>", unless a copy of the same
    // bytes is there already. Gives the copy's path.
    QCoro::Task<QString> backUpCorrupt(QString path);

    // The steps the jobs are made of; on the store's thread only.
    static bool fileExists(const QString &path);
    static QByteArray readBytes(const QString &path);
    static ArbDocument readFile(const QString &path, const QString &decodeFailurePrefix);
    static QByteArray encode(const ArbDocument &document, Format format);
    static void writeBytes(const QString &path, const QByteArray &bytes);
    static void writeFile(const QString &path, const ArbDocument &document, Format format);
    static QString backUpCorruptFile(const QString &path);

    TranslationFileStore(const TranslationFileStore &) = delete;
    TranslationFileStore &operator=(const TranslationFileStore &) = delete;

private:
    TranslationFileStore();
    ~TranslationFileStore();

    WorkerThread _worker;
};
