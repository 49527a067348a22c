/*
 * Reads and writes the settings table as text, converting typed values on the way in and out. A
 * write first turns its value into text, protecting credentials, then asks the database service
 * for a connection and hands it a closure with everything it needs copied in. Typed reads go
 * through getString and parse the text afterwards, so a value may be read as another type than it
 * was written as. Batches come in two kinds: setMany stops at the first failure and keeps nothing,
 * while insertMissing reports a failing row and goes on.
 */
#include "settings_repository.h"

#include "database/sqlite_connection.h"
#include "database/sqlite_transaction.h"
#include "preferences/credential_protector.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString writeRowSql =
    u"INSERT OR REPLACE INTO settings (key, value, value_type, updated_at) VALUES (?, ?, ?, ?)"_s;
const QString insertMissingRowSql =
    u"INSERT OR IGNORE INTO settings (key, value, value_type, updated_at) VALUES (?, ?, ?, ?)"_s;
const QString readRowSql = u"SELECT value FROM settings WHERE key = ?"_s;

// One row as it is written.
struct StoredSetting {
    QString key;
    QString value;
    QString valueType;
};

struct MigrationFailure {
    QString key;
    QString error;
};

QString currentTime() {
    return DateTime::currentLocal().toIsoString();
}

// The text of a row's value; none for null. Another storage class (a blob) is refused.
std::optional<QString> textOf(const QString &key, const SqlValue &value) {
    // A null value and a missing row both end as none in getString; getStrings keeps them apart,
    // since a null value still gets an entry there.
    if (value.isNull())
        return std::nullopt;
    if (std::optional<QString> text = value.text())
        return text;
    throw FormatError(u"The setting %1 holds a value that is not text"_s.arg(key));
}

// boolFrom compares with exactly this "true", so another spelling here would read back as false.
QString flagText(bool flag) {
    return flag ? u"true"_s : u"false"_s;
}

QString realText(const QString &key, double number) {
    // JSON has no form for NaN or infinity, so they are refused before the conversion, whose
    // result is dereferenced without a check.
    if (!std::isfinite(number))
        throw FormatError(u"The setting %1 cannot hold the number %2"_s.arg(key, QString::number(number)));
    return *textForm(Json(number));
}

// JSON keeps the borders between elements whatever they contain: "a,b" and "c" read back as two
// elements, where a comma-joined text would give three. An empty list is stored as [], which reads
// back as an empty list.
QString listText(const QStringList &texts) {
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(toJson(text));
    return dumpJsonText(array);
}

// Credentials never reach the table in plain text.
QString storedText(CredentialProtector &credentials, const QString &key, const QString &text) {
    // Text that is already protected passes unchanged, so writing back a stored form does not wrap
    // it a second time.
    if (CredentialProtector::isCredentialKey(key) && !CredentialProtector::isProtected(text))
        return credentials.protect(text);
    return text;
}

// A row as the setters write it.
StoredSetting storedRow(CredentialProtector &credentials, const SettingsRow &row) {
    // std::visit picks the overload by the type the variant holds, so a type added to
    // SettingsRowValue needs one here, with the same encoding and value_type as its setter. The
    // references are good for the length of the visit; the returned row owns its texts.
    struct Encoder {
        CredentialProtector &credentials;
        const QString &key;
        StoredSetting operator()(const QString &text) const {
            return StoredSetting{key, storedText(credentials, key, text), u"string"_s};
        }
        StoredSetting operator()(qint64 number) const {
            return StoredSetting{key, QString::number(number), u"int"_s};
        }
        StoredSetting operator()(double number) const {
            return StoredSetting{key, realText(key, number), u"double"_s};
        }
        StoredSetting operator()(bool flag) const { return StoredSetting{key, flagText(flag), u"bool"_s}; }
        StoredSetting operator()(const QStringList &texts) const {
            return StoredSetting{key, listText(texts), u"string_list"_s};
        }
    };
    return std::visit(Encoder{credentials, row.key}, row.value);
}

// The wording names the copy from the preference store, the one caller; it is part of the observable
// behaviour.
void reportMigrationFailure(const QString &key, const QString &error) {
    console(u"SettingsRepository: Error migrating key %1: %2"_s.arg(key, error));
}

// A row that cannot be made (a credential that cannot be protected) is reported and left out.
QList<StoredSetting> storedRows(CredentialProtector &credentials, const QList<SettingsRow> &rows) {
    // Encoding happens ahead of the transaction, with one try per row, so a bad row costs that row
    // alone. The result may be shorter than the input, even empty.
    QList<StoredSetting> stored;
    for (const SettingsRow &row : rows) {
        try {
            stored.append(storedRow(credentials, row));
        } catch (const KordalError &error) {
            reportMigrationFailure(row.key, error.text());
        }
    }
    return stored;
}

QList<MigrationFailure> insertMissingRows(SqliteConnection &sqlite, const QList<StoredSetting> &rows,
                                          const QString &updatedAt) {
    QList<MigrationFailure> failures;
    // An immediate transaction takes SQLite's write lock at its start, not at the first insert, so
    // a busy database shows before a row is tried. Such a failure lies outside the loop's try and
    // ends the whole batch.
    SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
    SqliteStatement insert = sqlite.prepare(insertMissingRowSql);
    for (const StoredSetting &row : rows) {
        try {
            // A key that already has a row is skipped without an error and is no failure. When a
            // key occurs twice in the batch the first row therefore stays; in writeRows the last
            // one wins.
            insert.bindAll({row.key, row.value, row.valueType, updatedAt});
            insert.run();
        } catch (const KordalError &error) {
            failures.append({row.key, error.text()});
        }
        // Runs after a failure too: SQLite refuses new bindings on a statement that has been
        // stepped and not reset.
        insert.reset();
    }
    transaction.commit();
    return failures;
}

// A failing row ends the transaction unfinished, so it is rolled back.
void writeRows(SqliteConnection &sqlite, const QList<StoredSetting> &rows, const QString &updatedAt) {
    // Declared before the statement, so when a row throws, the statement is destroyed first and
    // the transaction after it.
    SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
    SqliteStatement write = sqlite.prepare(writeRowSql);
    for (const StoredSetting &row : rows) {
        write.bindAll({row.key, row.value, row.valueType, updatedAt});
        write.run();
        write.reset();
    }
    transaction.commit();
}

// A count of 3 gives "?, ?, ?". A count of 0 gives an empty text; SQLite accepts the resulting IN
// () and matches no row.
QString placeholders(qsizetype count) {
    QStringList marks;
    marks.fill(u"?"_s, count);
    return marks.join(u", "_s);
}

} // namespace

SettingsRepository::SettingsRepository(DatabaseService database,
                                       std::shared_ptr<CredentialProtector> credentials)
    : _database(std::move(database))
    , _credentials(std::move(credentials)) {}

QCoro::Task<std::optional<QString>> SettingsRepository::getString(QString key) {
    const DatabaseConnection connection = co_await _database.database();
    const auto read = [key](SqliteConnection &sqlite) -> std::optional<QString> {
        const QList<SqlRow> rows = sqlite.query(readRowSql, {key});
        if (rows.isEmpty())
            return std::nullopt;
        return textOf(key, rows.first().value(u"value"_s));
    };
    co_return co_await connection.run(read);
}

QCoro::Task<std::optional<bool>> SettingsRepository::getBool(QString key) {
    const std::optional<QString> stored = co_await getString(std::move(key));
    co_return boolFrom(stored);
}

QCoro::Task<std::optional<qint64>> SettingsRepository::getInt(QString key) {
    const std::optional<QString> stored = co_await getString(std::move(key));
    co_return intFrom(stored);
}

QCoro::Task<std::optional<double>> SettingsRepository::getDouble(QString key) {
    const std::optional<QString> stored = co_await getString(std::move(key));
    co_return doubleFrom(stored);
}

QCoro::Task<QStringList> SettingsRepository::getStringList(QString key) {
    const std::optional<QString> stored = co_await getString(std::move(key));
    co_return stringListFrom(stored);
}

QCoro::Task<std::optional<QString>> SettingsRepository::getCredential(QString key) {
    const std::optional<QString> stored = co_await getString(key);
    if (!stored)
        co_return std::nullopt;
    co_return _credentials->reveal(key, *stored);
}

QCoro::Task<QHash<QString, std::optional<QString>>> SettingsRepository::getStrings(QStringList keys) {
    const DatabaseConnection connection = co_await _database.database();
    const auto read = [keys](SqliteConnection &sqlite) {
        QList<SqlValue> values(keys.cbegin(), keys.cend());
        QHash<QString, std::optional<QString>> texts;
        const QString sql =
            u"SELECT key, value FROM settings WHERE key IN (%1)"_s.arg(placeholders(keys.size()));
        for (const SqlRow &row : sqlite.query(sql, values)) {
            // Only texts equal the keys asked for.
            const QString key = row.value(u"key"_s).text().value_or(QString());
            // A single value that is not text throws and fails the whole read, not just its own
            // key.
            texts.insert(key, textOf(key, row.value(u"value"_s)));
        }
        return texts;
    };
    co_return co_await connection.run(read);
}

// The setters are coroutines, so a value that cannot be written fails their task, not the call.
QCoro::Task<> SettingsRepository::setString(QString key, QString text) {
    const QString stored = storedText(*_credentials, key, text);
    co_await write(key, stored, u"string"_s);
}

QCoro::Task<> SettingsRepository::setBool(QString key, bool flag) {
    co_await write(key, flagText(flag), u"bool"_s);
}

QCoro::Task<> SettingsRepository::setInt(QString key, qint64 number) {
    co_await write(key, QString::number(number), u"int"_s);
}

QCoro::Task<> SettingsRepository::setDouble(QString key, double number) {
    const QString text = realText(key, number);
    co_await write(key, text, u"double"_s);
}

QCoro::Task<> SettingsRepository::setStringList(QString key, QStringList texts) {
    co_await write(key, listText(texts), u"string_list"_s);
}

QCoro::Task<> SettingsRepository::write(QString key, QString value, QString valueType) {
    const DatabaseConnection connection = co_await _database.database();
    // The time is taken once the connection is there and before the work is handed over, so it can
    // be slightly earlier than the row's actual write. A single statement is atomic in SQLite by
    // itself, so no transaction is opened here.
    const auto writeRow = [key, value, valueType, updatedAt = currentTime()](SqliteConnection &sqlite) {
        sqlite.execute(writeRowSql, {key, value, valueType, updatedAt});
    };
    co_await connection.run(writeRow);
}

QCoro::Task<> SettingsRepository::setMany(QList<SettingsRow> rows) {
    // Every row is encoded before the database is asked for, so a value that cannot be encoded
    // fails the batch before a transaction starts.
    QList<StoredSetting> stored;
    for (const SettingsRow &row : rows)
        stored.append(storedRow(*_credentials, row));
    const DatabaseConnection connection = co_await _database.database();
    const auto write = [stored, updatedAt = currentTime()](SqliteConnection &sqlite) {
        writeRows(sqlite, stored, updatedAt);
    };
    co_await connection.run(write);
}

QCoro::Task<> SettingsRepository::insertMissing(QList<SettingsRow> rows) {
    const QList<StoredSetting> stored = storedRows(*_credentials, rows);
    const DatabaseConnection connection = co_await _database.database();
    const auto insert = [stored, updatedAt = currentTime()](SqliteConnection &sqlite) {
        return insertMissingRows(sqlite, stored, updatedAt);
    };
    const QList<MigrationFailure> failures = co_await connection.run(insert);
    for (const MigrationFailure &failure : failures)
        reportMigrationFailure(failure.key, failure.error);
}

std::optional<bool> SettingsRepository::boolFrom(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    // An exact comparison: "TRUE" or "yes" is false, not none, unlike the numbers, where
    // unreadable text gives none.
    return *text == u"true"_s || *text == u"1"_s;
}

std::optional<qint64> SettingsRepository::intFrom(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return parseInteger(*text);
}

std::optional<double> SettingsRepository::doubleFrom(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return parseDecimal(*text);
}

QStringList SettingsRepository::stringListFrom(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return {};
    try {
        // JSON that is no array, such as a bare 5, parses without an error and falls through to
        // the comma handling below.
        const Json parsed = parseJson(*text);
        if (parsed.is_array()) {
            QStringList texts;
            for (const Json &element : parsed)
                texts.append(textForm(element).value_or(u"null"_s));
            return texts;
        }
    } catch (const FormatError &) {
        // Not JSON: a comma list or a single word, as a hand-written value may be.
    }
    if (!text->contains(u','))
        return {*text};
    QStringList pieces;
    for (const QString &piece : text->split(u',')) {
        // "red, ,blue" gives "red" and "blue"; a lone "," gives an empty list.
        if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}
