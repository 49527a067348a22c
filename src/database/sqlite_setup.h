#pragma once

// The process-wide SQLite set-up that every database owner runs before its first open: checks the
// library (opens and closes an in-memory database) and starts the SQLite worker. Repeats nothing after
// the first success; safe to call any number of times. Main thread. Throws KordalError when the library
// cannot be used.
void ensureSqliteFactoryInitialized();
