#pragma once

#include <functional>

class SqliteConnection;

// How a database file is brought to its schema when the SQLite worker opens it. The steps run on the
// worker thread and must touch nothing but the connection they are given (and console()). Build it in a
// function or a named variable, not as a braced temporary inside the co_await (see CoAwaitArgument).
struct DatabaseSchema {
    // Kept in SQLite's user version.
    int version = 1;
    // For a new file (version 0).
    std::function<void(SqliteConnection &)> onCreate;
    // For a file of a lower version, given that version; may be empty.
    std::function<void(SqliteConnection &, int oldVersion)> onUpgrade;
    // After the version step, on every new connection (not when an opener joins an open one), given the
    // version the file had; may be empty. For work SQLite refuses inside a transaction (a journal-mode
    // switch) and checks every open needs. A failure here fails the open, like a failing step.
    std::function<void(SqliteConnection &, int foundVersion)> onOpened;
};
