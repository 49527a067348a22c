#pragma once

class SqliteConnection;

// Opens a transaction at construction and rolls it back when it goes out of scope without commit(),
// as when a statement inside it throws. Begin and commit never span an await: the guard lives inside
// one function run on the SQLite worker, so nothing else can land inside the transaction.
class SqliteTransaction {
public:
    enum class Mode {
        Deferred,  // BEGIN: takes locks as statements need them (reads)
        Immediate, // BEGIN IMMEDIATE: takes the write lock at once (writes)
        Exclusive, // BEGIN EXCLUSIVE: keeps other connections out altogether (schema changes)
    };

    explicit SqliteTransaction(SqliteConnection &connection, Mode mode = Mode::Deferred);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteConnection &_connection;
    bool _open = true;
};
