#pragma once

#include "database/database_service.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

class CredentialProtector;

// A value as the settings table takes it, and a row of one key.
using SettingsRowValue = std::variant<QString, qint64, double, bool, QStringList>;
struct SettingsRow {
    QString key;
    SettingsRowValue value;
};

// Typed access to the settings table of the orders database: one row per key with its text value, the
// type it was written as ("string", "bool", "int", "double", "string_list") and the local time of the
// write. The type of a value is the reading operation's: value_type is written, never consulted.
//
// It keeps no cache; every read is a query. Its statements use the orders connection directly, beside
// the database operation queue. Credential settings (CredentialProtector::credentialKeys()) are written
// protected by the given protector (the program's is the preference store's), whoever writes them. Main
// thread only; an object may go while one of its operations runs.
//
// Failures (the database cannot be opened or queried, a stored value that is not text) reach the
// caller; nothing is caught.
class SettingsRepository {
public:
    SettingsRepository(DatabaseService database, std::shared_ptr<CredentialProtector> credentials);

    // The key's text; none without a row or with a null value.
    QCoro::Task<std::optional<QString>> getString(QString key);
    // The text read back as "true"/"1" (true) or any other text (false); none as for getString.
    QCoro::Task<std::optional<bool>> getBool(QString key);
    // The text as a decimal integer ("12.0" is none); none as for getString or when it does not parse.
    QCoro::Task<std::optional<qint64>> getInt(QString key);
    // The text as a decimal number (no "nan", "inf" or hex); none as for getInt.
    QCoro::Task<std::optional<double>> getDouble(QString key);
    // The text read as a list (stringListFrom); an empty list without a row.
    QCoro::Task<QStringList> getStringList(QString key);
    // The plain credential of the key's row; "" when its protected form cannot be decrypted (with a
    // console line that does not show it), so a check against it fails closed; none without a value.
    QCoro::Task<std::optional<QString>> getCredential(QString key);
    // In one read, the text (none for a null value) of every given key that has a row.
    QCoro::Task<QHash<QString, std::optional<QString>>> getStrings(QStringList keys);

    // Each writes the key's row, replacing any earlier one. setDouble writes a whole number with ".0"
    // ("200.0") and throws FormatError for a number that is not finite; setStringList writes a JSON
    // array of texts. A credential that cannot be protected throws KordalError and writes nothing.
    QCoro::Task<> setString(QString key, QString text);
    QCoro::Task<> setBool(QString key, bool flag);
    QCoro::Task<> setInt(QString key, qint64 number);
    QCoro::Task<> setDouble(QString key, double number);
    QCoro::Task<> setStringList(QString key, QStringList texts);
    // Writes every row as its setter would, in one transaction: all of them or, when one cannot be made
    // or written (the errors of the setters, a refused statement), none; the failure reaches the caller.
    QCoro::Task<> setMany(QList<SettingsRow> rows);

    // Writes the rows in one transaction, each as its setter would, credentials protected; only keys
    // without a row get one, so a value saved in the table is never overwritten by an older copy. A
    // row that fails writes "SettingsRepository: Error migrating key <key>: <error>" and the others go
    // on; any other failure (the database cannot be opened) reaches the caller.
    QCoro::Task<> insertMissing(QList<SettingsRow> rows);

    // How a stored text reads back as each type (the typed getters above apply them).
    static std::optional<bool> boolFrom(const std::optional<QString> &text);
    static std::optional<qint64> intFrom(const std::optional<QString> &text);
    static std::optional<double> doubleFrom(const std::optional<QString> &text);
    // None or "" give an empty list; a JSON array gives the text form of each element; any other text
    // is split at its commas (pieces trimmed, empty ones dropped), or, without a comma, is the one
    // element as it stands.
    static QStringList stringListFrom(const std::optional<QString> &text);

private:
    QCoro::Task<> write(QString key, QString value, QString valueType);

    DatabaseService _database;
    std::shared_ptr<CredentialProtector> _credentials;
};
