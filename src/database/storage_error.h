#pragma once

#include "utils/kordal_error.h"

struct sqlite3;

// A failure of the storage rather than of what was asked of it: the disk is full, an I/O error, the
// database stayed busy past its wait, or the file cannot be opened or read as a database. The work may
// succeed later unchanged, so the local API answers it 503 where it answers a wrong request 400. Its
// text is the plain form ("Exception: database or disk is full"), so answers keep their wording.
class StorageError : public KordalError {
public:
    enum class Cause {
        // Full, failing or busy: the file itself may be fine.
        Unavailable,
        // The file is no database, damaged, or cannot be opened or written where it is.
        UnusableFile,
    };

    StorageError(QString message, Cause cause)
        : KordalError(std::move(message))
        , _cause(cause) {}

    Cause cause() const { return _cause; }

    // The connection's last failure: a StorageError when its result code is one of the storage's own,
    // else a KordalError; both with SQLite's message.
    [[noreturn]] static void throwLastFailure(sqlite3 *connection);
    [[noreturn]] static void throwFailure(int resultCode, const QString &message);

private:
    Cause _cause;
};
