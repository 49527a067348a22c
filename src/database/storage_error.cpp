/*
 * Sorts SQLite result codes into failures of the storage, thrown with a cause, and all others,
 * thrown as a plain KordalError.
 */
#include "storage_error.h"

#include <sqlite3.h>

void StorageError::throwLastFailure(sqlite3 *connection) {
    throwFailure(sqlite3_errcode(connection), QString::fromUtf8(sqlite3_errmsg(connection)));
}

void StorageError::throwFailure(int resultCode, const QString &message) {
    // The low byte is the primary code: the extended SQLITE_IOERR_READ, 266, gives 10, which is
    // SQLITE_IOERR.
    switch (resultCode & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
        throw StorageError(message, Cause::Unavailable);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw StorageError(message, Cause::UnusableFile);
    default:
        throw KordalError(message);
    }
}
