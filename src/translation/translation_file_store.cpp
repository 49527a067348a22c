/*
 * Runs file work for translation documents on one worker thread. The public coroutines pack their
 * arguments into a job, pass it to run() and resume with its result or its failure. The static
 * steps do the work inside those jobs: bytes are read and decoded into a document, or a document
 * is encoded and written. Because the jobs share one queue, a step needs no lock, but calling it
 * from another thread gives up that order.
 */
#include "translation_file_store.h"

#include "arb/unicode_json_encoder.h"
#include "utils/kordal_error.h"
#include "utils/thread_checks.h"
#include "utils/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {
TranslationFileStore *current = nullptr;
}

TranslationFileStore &TranslationFileStore::instance() {
    Q_ASSERT(onMainThread());
    if (!current) {
        current = new TranslationFileStore;
        // Runs while the application object is being destroyed. The pointer is cleared before the
        // delete, so it never refers to a store that is being torn down.
        qAddPostRoutine([] { delete std::exchange(current, nullptr); });
    }
    return *current;
}

TranslationFileStore::TranslationFileStore()
    : _worker(u"TranslationFileStore"_s, new QObject) {}

TranslationFileStore::~TranslationFileStore() {
    // Every job handed over still runs, so a write already started still lands.
    _worker.finishQueuedJobs();
}

QCoro::Task<ArbDocument> TranslationFileStore::read(QString path, QString decodeFailurePrefix) {
    // The job owns copies of its arguments, as it runs on another thread.
    const auto job = [path, decodeFailurePrefix] { return readFile(path, decodeFailurePrefix); };
    co_return co_await run(job);
}

QCoro::Task<> TranslationFileStore::write(QString path, ArbDocument document, Format format) {
    const auto job = [path, document = std::move(document), format] { writeFile(path, document, format); };
    co_await run(job);
}

QCoro::Task<bool> TranslationFileStore::update(QString path, QString decodeFailurePrefix,
                                               ArbDocument whenMissing, Format format,
                                               std::function<bool(ArbDocument &)> change) {
    // The existence test, read, change and write belong to one job; split up, another queued write
    // could land between them and be overwritten.
    const auto job = [=] {
        // A missing file starts from a copy of whenMissing. A file that exists but cannot be read
        // or decoded throws instead, so change() is not called and nothing is written over it.
        ArbDocument document = fileExists(path) ? readFile(path, decodeFailurePrefix) : whenMissing;
        // Declining the change also means that a missing file is not created.
        if (!change(document))
            return false;
        writeFile(path, document, format);
        return true;
    };
    co_return co_await run(job);
}

QCoro::Task<QString> TranslationFileStore::backUpCorrupt(QString path) {
    const auto job = [path] { return backUpCorruptFile(path); };
    co_return co_await run(job);
}

bool TranslationFileStore::fileExists(const QString &path) {
    return QFileInfo(path).isFile();
}

QByteArray TranslationFileStore::readBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw KordalError(u"Cannot open file "_s + path + u": "_s + file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() reports no failure itself and may return only part of the content, so the error
    // state has to be asked before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        throw KordalError(u"Cannot read file "_s + path + u": "_s + file.errorString());
    return bytes;
}

ArbDocument TranslationFileStore::readFile(const QString &path, const QString &decodeFailurePrefix) {
    return ArbDocumentCodec::read(readBytes(path), decodeFailurePrefix);
}

QByteArray TranslationFileStore::encode(const ArbDocument &document, Format format) {
    switch (format) {
    case Format::Indented:
        return ArbDocumentCodec::writeIndented(document);
    case Format::Unicode:
        return UnicodeJsonEncoder().encodeUtf8(document);
    case Format::Compact:
        return ArbDocumentCodec::writeCompact(document);
    }
    Q_UNREACHABLE();
}

void TranslationFileStore::writeBytes(const QString &path, const QByteArray &bytes) {
    // Written beside the file and renamed over it: readers see the old file or the new one. No folder is
    // created, so a missing folder fails here.
    writeWholeFile(path, bytes, u"Cannot write file");
}

void TranslationFileStore::writeFile(const QString &path, const ArbDocument &document, Format format) {
    writeBytes(path, encode(document, format));
}

QString TranslationFileStore::backUpCorruptFile(const QString &path) {
    // Read once, so the bytes compared with older copies are the very ones written below.
    const QByteArray bytes = readBytes(path);
    const QFileInfo original(path);
    const QString prefix = original.fileName() + u".corrupt-"_s;
    const QDir folder = original.dir();
    // Hidden files are included because the copy of a file whose name starts with a dot is hidden
    // too.
    for (const QFileInfo &copy : folder.entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        // Comparing sizes first spares reading copies that cannot match.
        if (copy.size() == bytes.size() && readBytes(copy.filePath()) == bytes)
            return copy.filePath();
    }
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    // Takes the first free name: the stamp alone, then the stamp with "-2", then "-3".
    QString name = prefix + stamp;
    // Another content backed up within the same second keeps its own copy.
    for (int n = 2; folder.exists(name); ++n)
        name = prefix + stamp + u'-' + QString::number(n);
    const QString copyPath = folder.filePath(name);
    writeBytes(copyPath, bytes);
    return copyPath;
}
