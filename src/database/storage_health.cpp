/*
 * Remembers for each database file whether its last write and its last check failed, in one map
 * behind one mutex. The two flags are independent: a successful write does not clear a failed
 * check, and a file is failing while either is set. StorageWatch feeds the write flag by comparing
 * the connection's change count before and after a piece of work.
 */
#include "storage_health.h"

#include "database/sqlite_connection.h"
#include "database/storage_error.h"
#include "utils/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <exception>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

struct FileHealth {
    bool writeFailed = false;
    bool checkFailed = false;
    QString reportedFailure;
};

// One spelling per file, as the worker keys its connections.
QString fileKey(const QString &path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QMutex healthMutex;
// Touch the map only with healthMutex held.
QHash<QString, FileHealth> &healthByPath() {
    static QHash<QString, FileHealth> health;
    return health;
}

// The change runs under the lock, which is not recursive, so it must not call back into
// StorageHealth. A path not seen before starts as a healthy entry.
template<typename Change> void update(const QString &path, Change change) {
    const QMutexLocker lock(&healthMutex);
    change(healthByPath()[fileKey(path)]);
}

// What stands at the path, in words, for the line that reports an unusable file.
QString describeFile(const QString &path) {
    const QFileInfo file(path);
    if (file.isDir())
        return u"a folder stands in its place"_s;
    if (!file.exists())
        return QFileInfo(file.path()).isWritable() ? u"it cannot be created"_s
                                                   : u"it is missing and its folder cannot be written"_s;
    QFile content(path);
    if (!content.open(QIODevice::ReadOnly))
        return u"the file cannot be read (%1)"_s.arg(content.errorString());
    const QString size = QString::number(file.size());
    // Every SQLite file begins with this header of 16 bytes.
    if (content.read(16) != QByteArray("SQLite format 3", 16))
        return u"a file of %1 bytes that is not an SQLite database"_s.arg(size);
    // SQLite creates its journal files beside the database, so the folder matters even when the
    // file itself is sound.
    if (!QFileInfo(file.path()).isWritable())
        return u"a database in a folder that cannot be written"_s;
    return u"a damaged SQLite database of %1 bytes"_s.arg(size);
}

} // namespace

void StorageHealth::recordFailure(const QString &path, const StorageError &error) {
    bool report = false;
    update(path, [&](FileHealth &health) {
        health.writeFailed = true;
        // Every request that needs the file fails the same way: one line for each new failure.
        report = error.cause() == StorageError::Cause::UnusableFile &&
                 std::exchange(health.reportedFailure, error.message()) != error.message();
    });
    // Done after the lock is released, since describing the file reads the disk.
    if (report)
        console(u"StorageHealth: ERROR the database %1 cannot be used: %2 (%3); it was left untouched, and "
                u"the work that needs it fails until the file is repaired or moved aside"_s.arg(
                    fileKey(path), describeFile(path), error.message()));
}

void StorageHealth::recordWorking(const QString &path) {
    update(path, [](FileHealth &health) { health.writeFailed = false; });
}

void StorageHealth::recordCheck(const QString &path, bool passed) {
    update(path, [passed](FileHealth &health) { health.checkFailed = !passed; });
}

bool StorageHealth::isFailing(const QString &path) {
    const QMutexLocker lock(&healthMutex);
    // value() gives a default entry for an unknown path, which therefore counts as not failing and
    // is not added.
    const FileHealth health = healthByPath().value(fileKey(path));
    return health.writeFailed || health.checkFailed;
}

StorageWatch::StorageWatch(QString path, SqliteConnection &connection)
    : _path(std::move(path))
    , _connection(connection)
    , _changesBefore(sqlite3_total_changes64(connection.handle()))
    , _exceptionsBefore(std::uncaught_exceptions()) {}

StorageWatch::~StorageWatch() {
    // A count above the starting one means an exception is unwinding through this scope. Comparing
    // counts also works for a watch created while another exception was already in flight. Work
    // that changed no rows proves nothing about writing and leaves the flag alone.
    if (!_failed && std::uncaught_exceptions() == _exceptionsBefore &&
        sqlite3_total_changes64(_connection.handle()) != _changesBefore)
        StorageHealth::recordWorking(_path);
}

void StorageWatch::storageFailed(const StorageError &error) {
    _failed = true;
    StorageHealth::recordFailure(_path, error);
}
