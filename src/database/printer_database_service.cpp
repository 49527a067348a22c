/*
 * Keeps printers in a SQLite file and hands them out as JSON objects. List reads meet in
 * _printersWhere, which adds an optional condition to one SELECT, runs it on the shared connection
 * and turns each row into JSON with printerAt; a failure ends there as a console line and an empty
 * list. Writes go the other way: printerRow turns each JSON object into values to bind, one batch
 * commits them, and errors reach the caller. The table, the SELECT, the INSERT, Column, keys and
 * printerRow all rely on the same column order, so change them together.
 */
#include "printer_database_service.h"

#include "database/routing_folder.h"
#include "database/sqlite_batch.h"
#include "database/sqlite_connection.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite allows NULL in a TEXT primary key, so the table itself does not guarantee an _id;
// printerAt checks for it.
const auto printersTable = uR"(CREATE TABLE printers (
    _id TEXT PRIMARY KEY,
    customer_id TEXT,
    branch_id TEXT,
    name TEXT,
    isKitchen INTEGER,
    url TEXT,
    drawer TEXT,
    routingList TEXT,
    connector_id TEXT,
    valid INTEGER
))"_s;

// One index for each column that _printersWhere is asked to filter by.
const QString indexes[] = {
    u"CREATE INDEX idx_customer_id ON printers(customer_id)"_s,
    u"CREATE INDEX idx_branch_id ON printers(branch_id)"_s,
    u"CREATE INDEX idx_valid ON printers(valid)"_s,
};

// The printer map's keys: the column names, in column order.
const char *const keys[] = {"_id", "customer_id", "branch_id",   "name",         "isKitchen",
                            "url", "drawer",      "routingList", "connector_id", "valid"};

// The columns are named instead of using *, because printerAt reads them by position through
// Column.
const auto selectPrinters =
    u"SELECT _id, customer_id, branch_id, name, isKitchen, url, drawer, routingList, connector_id, valid "
    u"FROM printers"_s;

// A conflict on _id replaces the whole row, and all columns are listed. A printer handed in
// without "url" therefore overwrites a stored url with empty text; nothing is merged.
const auto insertPrinter =
    u"INSERT OR REPLACE INTO printers (_id, customer_id, branch_id, name, isKitchen, url, drawer, "
    u"routingList, connector_id, valid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;

// Each enumerator is both the zero-based result column and the index into keys: RoutingList is 7,
// the eighth selected column and keys[7], "routingList".
enum Column { Id, CustomerId, BranchId, Name, IsKitchen, Url, Drawer, RoutingList, ConnectorId, Valid };

// Errors are caught here and not in the caller, so unreadable text costs one printer its routing
// list while the rest of the read goes on.
Json routingListAt(const SqliteStatement &row) {
    const QString text = row.value(RoutingList).text().value_or(QString());
    if (text.isEmpty())
        return Json::array();
    try {
        Json list = parseJson(text);
        // Text that parses but is no list, such as {"a":1}, is thrown into the catch below, so it
        // ends like broken JSON: a console line and an empty list.
        if (!list.is_array())
            throw FormatError(u"Expected a JSON list, got "_s + QString::fromUtf8(list.type_name()));
        return list;
    } catch (const FormatError &error) {
        console(u"PrinterDatabaseService: Error parsing routingList: "_s + error.text());
        return Json::array();
    }
}

// Null columns read as empty text, except drawer and connector_id, which stay null so that a
// reader can tell "none" from "empty".
Json printerAt(const SqliteStatement &row) {
    const auto text = [&row](Column column) { return toJson(row.value(column).text().value_or(QString())); };
    const auto optionalText = [&row](Column column) {
        const std::optional<QString> value = row.value(column).text();
        return value ? toJson(*value) : Json();
    };
    // Only the integer 1 is true; a stored 2 reads as false.
    const auto flag = [&row](Column column) { return row.value(column).integer() == 1; };
    const std::optional<QString> id = row.value(Id).text();
    // This throw leaves the row loop in _printersWhere, so the whole read gives an empty list, not
    // a list that lacks this row.
    if (!id)
        throw FormatError(u"A printer row has no _id"_s);
    Json printer = Json::object();
    printer[keys[Id]] = toJson(*id);
    printer[keys[CustomerId]] = text(CustomerId);
    printer[keys[BranchId]] = text(BranchId);
    printer[keys[Name]] = text(Name);
    printer[keys[IsKitchen]] = flag(IsKitchen);
    printer[keys[Url]] = text(Url);
    printer[keys[Drawer]] = optionalText(Drawer);
    printer[keys[RoutingList]] = routingListAt(row);
    printer[keys[ConnectorId]] = optionalText(ConnectorId);
    printer[keys[Valid]] = flag(Valid);
    return printer;
}

// The value of the key when the printer has one that is not null, else nullptr.
const Json *field(const Json &printer, Column column) {
    const auto found = printer.find(keys[column]);
    return found == printer.end() || found->is_null() ? nullptr : &*found;
}

// A missing key, a null and a value without a text form all give empty text, so the column is
// never written as NULL.
QString textOf(const Json &printer, Column column) {
    const Json *value = field(printer, column);
    return value ? textForm(*value).value_or(QString()) : QString();
}

// Missing or null is stored as NULL, which printerAt gives back as null. A value that is present
// but has no text form becomes empty text instead.
SqlValue optionalTextOf(const Json &printer, Column column) {
    const Json *value = field(printer, column);
    return value ? SqlValue(textForm(*value).value_or(QString())) : SqlValue();
}

// Only the JSON value true counts: a number 1 or the text "true" is stored as 0.
bool isTrue(const Json &printer, Column column) {
    const Json *value = field(printer, column);
    return value && value->is_boolean() && value->get<bool>();
}

// The values of the row, in column order; none for a printer without an id, which is passed over.
std::optional<QList<SqlValue>> printerRow(const Json &printer) {
    if (!printer.is_object())
        return std::nullopt;
    const QString id = textOf(printer, Id);
    if (id.isEmpty())
        return std::nullopt;
    const Json *routingList = field(printer, RoutingList);
    // Checked after the id, so a printer without an id is passed over even when its list has the
    // wrong kind, while one with an id fails the whole batch.
    if (routingList && !routingList->is_array())
        throw FormatError(u"Printer %1: \"routingList\" is not a list"_s.arg(id));
    return QList<SqlValue>{id,
                           textOf(printer, CustomerId),
                           textOf(printer, BranchId),
                           textOf(printer, Name),
                           isTrue(printer, IsKitchen),
                           textOf(printer, Url),
                           optionalTextOf(printer, Drawer),
                           routingList ? dumpJsonText(*routingList) : u"[]"_s,
                           optionalTextOf(printer, ConnectorId),
                           isTrue(printer, Valid)};
}

} // namespace

PrinterDatabaseService::PrinterDatabaseService()
    : _connection(&_getDatabasePath, &_schema) {}

QCoro::Task<DatabaseConnection> PrinterDatabaseService::database() {
    return _connection.get();
}

// SQLite creates a missing database file but not a missing folder, so the path comes from the call
// that creates the folder.
QString PrinterDatabaseService::_getDatabasePath() {
    return RoutingFolder::createdFilePath(u"printers.db"_s);
}

DatabaseSchema PrinterDatabaseService::_schema() {
    return {schemaVersion, &_onCreate, {}, &_onOpened};
}

// The table comes first, as an index can only be created on an existing table.
void PrinterDatabaseService::_onCreate(SqliteConnection &connection) {
    connection.execute(printersTable);
    for (const QString &index : indexes)
        connection.execute(index);
}

void PrinterDatabaseService::_onOpened(SqliteConnection &connection, int foundVersion) {
    // Refused inside a transaction, so made after the create has committed; the file keeps it.
    if (foundVersion == 0)
        connection.query(u"PRAGMA journal_mode=WAL"_s);
}

QCoro::Task<QList<Json>> PrinterDatabaseService::getAllPrinters() {
    return _printersWhere({}, {}, u"PrinterDatabaseService: Error getting all printers: "_s);
}

QCoro::Task<QList<Json>> PrinterDatabaseService::getValidPrinters() {
    return _printersWhere(u"valid = ?"_s, 1, u"PrinterDatabaseService: Error getting valid printers: "_s);
}

QCoro::Task<QList<Json>> PrinterDatabaseService::getPrintersByCustomer(QString customerId) {
    // Without this return, an empty id would match the printers stored without a customer, whose
    // customer_id is empty text.
    if (customerId.isEmpty())
        co_return {};
    co_return co_await _printersWhere(u"customer_id = ?"_s, trimBlanks(customerId),
                                      u"PrinterDatabaseService: Error getting printers by customer: "_s);
}

QCoro::Task<QList<Json>> PrinterDatabaseService::getPrintersByBranch(QString branchId) {
    if (branchId.isEmpty())
        co_return {};
    co_return co_await _printersWhere(u"branch_id = ?"_s, trimBlanks(branchId),
                                      u"PrinterDatabaseService: Error getting printers by branch: "_s);
}

// The condition goes into the SQL as it stands, so callers pass fixed text with one placeholder;
// outside data belongs in value, which is bound. With "valid = ?" and 1 the query ends in "WHERE
// valid = ? ORDER BY name ASC". The parameters are taken by value because the coroutine outlives
// the caller's temporaries when it suspends.
QCoro::Task<QList<Json>> PrinterDatabaseService::_printersWhere(QString condition, SqlValue value,
                                                                QString failure) {
    const QString sql = selectPrinters + (condition.isEmpty() ? QString() : u" WHERE "_s + condition) +
                        u" ORDER BY name ASC"_s;
    // The list must match the placeholders: none without a condition, otherwise one.
    const QList<SqlValue> values = condition.isEmpty() ? QList<SqlValue>() : QList<SqlValue>{value};
    // Opening the connection is inside the try too, so a file that cannot be opened also ends as a
    // console line and an empty list.
    try {
        const DatabaseConnection db = co_await database();
        // Captures copies and not the service, so the work does not depend on the service still
        // existing when it runs.
        const auto work = [sql, values](SqliteConnection &sqlite) {
            SqliteStatement statement = sqlite.prepare(sql);
            statement.bindAll(values);
            QList<Json> printers;
            while (statement.step())
                printers.append(printerAt(statement));
            return printers;
        };
        co_return co_await db.run(work);
    } catch (const std::exception &error) {
        console(failure + errorText(error));
        co_return {};
    }
}

QCoro::Task<qint64> PrinterDatabaseService::getPrinterCount() {
    try {
        const DatabaseConnection db = co_await database();
        co_return co_await db.run([](SqliteConnection &sqlite) {
            // The alias is the key that the next line looks up, so the two must stay the same.
            // Rows are counted whether valid or not.
            const QList<SqlRow> rows = sqlite.query(u"SELECT COUNT(*) as count FROM printers"_s);
            return rows.isEmpty() ? qint64(0) : rows.first().value(u"count"_s).integer().value_or(0);
        });
    } catch (const std::exception &error) {
        console(u"PrinterDatabaseService: Error getting printer count: "_s + errorText(error));
        co_return 0;
    }
}

QCoro::Task<> PrinterDatabaseService::batchInsertPrinters(QList<Json> printers) {
    const DatabaseConnection db = co_await database();
    const auto work = [printers](SqliteConnection &sqlite) {
        SqliteBatch batch;
        // All rows are built before the commit. If the third printer has a bad routing list,
        // printerRow throws out of this loop and the first two are not stored either.
        for (const Json &printer : printers) {
            if (std::optional<QList<SqlValue>> row = printerRow(printer))
                batch.add(insertPrinter, std::move(*row));
        }
        batch.commit(sqlite);
    };
    co_await db.run(work);
}
