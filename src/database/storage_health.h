#pragma once

#include <QString>

class SqliteConnection;
class StorageError;

// Whether the storage of each database file works, for the health answer: failing while the last
// write to it or its last health check failed. A storage failure (StorageError) of any work on the file
// or of its opening counts as a failed write until a write succeeds or the file opens afresh. A file
// found unusable (no database, damaged, cannot be opened) is reported with one console line per
// failure, naming it and what was found there; nothing here ever changes the file. Any thread.
class StorageHealth {
public:
    static void recordFailure(const QString &path, const StorageError &error);
    static void recordWorking(const QString &path);
    static void recordCheck(const QString &path, bool passed);
    static bool isFailing(const QString &path);
};

// Watches one piece of work on the worker thread: a work that changed rows and ended without a failure
// records the file working; storageFailed() records it failing.
class StorageWatch {
public:
    StorageWatch(QString path, SqliteConnection &connection);
    ~StorageWatch();
    StorageWatch(const StorageWatch &) = delete;
    StorageWatch &operator=(const StorageWatch &) = delete;

    void storageFailed(const StorageError &error);

private:
    QString _path;
    SqliteConnection &_connection;
    qint64 _changesBefore = 0;
    int _exceptionsBefore = 0;
    bool _failed = false;
};
