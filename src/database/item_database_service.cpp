/*
 * Stores point-of-sale items with their routing codes in one SQLite table and gives them back as
 * JSON pages, as a count or as the codes of a single item. The Column enum and the column
 * definitions shape the CREATE, ALTER, SELECT and INSERT statements as well as the positions at
 * which rows are built and read. Each public operation first awaits database() and then runs its
 * SQL on the worker; importRow turns an item into a row there, and pageRow turns a row into a page
 * entry. Reads report a failure on the console and return an empty result, while an import throws
 * to its caller.
 */
#include "item_database_service.h"

#include "database/routing_codes.h"
#include "database/routing_folder.h"
#include "database/sqlite_batch.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_transaction.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/intake_values.h"
#include "utils/kordal_error.h"

#include <QDateTime>
#include <QSet>

#include <iterator>
#include <span>

using namespace Qt::Literals::StringLiterals;

namespace {

// The values are positions in `columns`, in the SELECT list and in the rows importRow fills, so a
// new column needs the same place here and in `columns`. ColumnCount has to stay last.
enum Column {
    ItemId,
    RoutingList,
    ItemName,
    Tag,
    Source,
    CreatedAt,
    ItemData,
    Description,
    NameEn,
    Barcode,
    CatalogNumber,
    CostPrice,
    ItemColor,
    Tags,
    PriceData,
    Modifiers,
    CustomerId,
    BranchId,
    BranchGroupId,
    IncludeInDeals,
    Valid,
    PosGeneration,
    LastSyncTime,
    ColumnCount
};

// Columns marked addedInVersion3 can reach an existing table through ALTER TABLE ADD COLUMN.
// SQLite refuses PRIMARY KEY there, and NOT NULL without a default, so their types carry neither.
struct ColumnDefinition {
    QStringView name;
    QStringView type;
    bool addedInVersion3;
};

// In table order, indexed by Column.
constexpr ColumnDefinition columns[] = {
    {u"item_id", u"TEXT PRIMARY KEY", false},
    {u"routing_list", u"TEXT NOT NULL", false},
    {u"item_name", u"TEXT", false},
    {u"tag", u"TEXT", false},
    {u"source", u"TEXT", false},
    {u"created_at", u"INTEGER NOT NULL", false},
    {u"item_data", u"TEXT", true},
    {u"description", u"TEXT", true},
    {u"name_en", u"TEXT", true},
    {u"barcode", u"TEXT", true},
    {u"catalog_number", u"TEXT", true},
    {u"cost_price", u"REAL", true},
    {u"item_color", u"TEXT", true},
    {u"tags", u"TEXT", true},
    {u"price_data", u"TEXT", true},
    {u"modifiers", u"TEXT", true},
    {u"customer_id", u"TEXT", true},
    {u"branch_id", u"TEXT", true},
    {u"branch_group_id", u"TEXT", true},
    {u"include_in_deals", u"INTEGER", true},
    {u"valid", u"INTEGER", true},
    {u"pos_generation", u"INTEGER", true},
    {u"last_sync_time", u"INTEGER", true},
};
// Catches a column missing on one side only; two entries in swapped order would still compile and
// mix up their values.
static_assert(std::size(columns) == ColumnCount);

struct Index {
    QStringView name;
    QStringView column;
};

// Files of version 1 had only the first.
constexpr Index indexes[] = {
    {u"idx_item_id", u"item_id"},
    {u"idx_tag", u"tag"},
    {u"idx_source", u"source"},
    {u"idx_created_at", u"created_at"},
};

// The condition stands directly before the index name and brings its own trailing blank: "IF NOT
// EXISTS " with idx_tag gives "CREATE INDEX IF NOT EXISTS idx_tag ON item_routings(tag)".
QString createIndex(const Index &index, QStringView condition) {
    return u"CREATE INDEX %1%2 ON item_routings(%3)"_s.arg(condition, index.name, index.column);
}

// Names the columns instead of selecting *, because ALTER TABLE appends at the end and an upgraded
// file may hold them in another order. With the list, result position and Column value agree for
// every file.
QString columnList() {
    QStringList names;
    for (const ColumnDefinition &column : columns)
        names << column.name.toString();
    return names.join(u", "_s);
}

QString createTable() {
    QStringList definitions;
    for (const ColumnDefinition &column : columns)
        definitions << column.name.toString() + u' ' + column.type.toString();
    return u"CREATE TABLE item_routings (\n    "_s + definitions.join(u",\n    "_s) + u"\n)"_s;
}

// One placeholder per column, 23 in all, filled by position from importRow. REPLACE removes a row
// with the same item_id before inserting, so a repeated import keeps nothing of the old row, not
// even its created_at.
QString insertStatement() {
    QStringList placeholders;
    for (int column = 0; column < ColumnCount; ++column)
        placeholders << u"?"_s;
    return u"INSERT OR REPLACE INTO item_routings (%1) VALUES (%2)"_s.arg(columnList(),
                                                                          placeholders.join(u", "_s));
}

// The caller's text only chooses among our own names; the name that reaches the SQL is ours.
QStringView orderColumn(const std::optional<QString> &orderBy) {
    // The match is exact, including letter case: "created_at" sorts by that column, while
    // "createdAt", an unknown name or no name at all falls back to item_id.
    for (const ColumnDefinition &column : columns) {
        if (orderBy && column.name == *orderBy)
            return column.name;
    }
    return columns[ItemId].name;
}

// For console lines only: the codes A and B appear as "[A, B]".
QString listText(const QStringList &codes) {
    return u'[' + codes.join(u", "_s) + u']';
}

// Reading a page row.

QString textAt(const SqliteStatement &row, Column column) {
    // NULL reads as an empty string. Rows written before version 3 hold NULL in the columns added
    // to them later.
    return row.value(column).text().value_or(QString());
}

// Empty text and text that does not parse give the same answer, so a caller cannot tell them
// apart.
std::optional<Json> decoded(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    try {
        return parseJson(text);
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

// The stored JSON text when it decodes to the wanted kind, else the fallback, silently.
Json decodedAs(const SqliteStatement &row, Column column, Json::value_t kind, Json fallback) {
    // The kind has to match exactly: "[1]" stored in price_data parses, but is no object, so the
    // page shows the null fallback.
    std::optional<Json> value = decoded(textAt(row, column));
    return value && value->type() == kind ? std::move(*value) : std::move(fallback);
}

// Unlike decodedAs, this reports damaged text on the console. Empty text is no error and gives
// null without a message.
Json itemDataAt(const SqliteStatement &row) {
    const QString text = textAt(row, ItemData);
    if (text.isEmpty())
        return nullptr;
    try {
        Json value = parseJson(text);
        // Thrown into the catch below, so JSON of the wrong kind takes the same path as text that
        // does not parse.
        if (!value.is_object())
            throw FormatError(u"Expected a JSON object, got "_s + QString::fromUtf8(value.type_name()));
        return value;
    } catch (const FormatError &error) {
        console(u"ItemDatabaseService: Error parsing item_data: "_s + error.text());
        return nullptr;
    }
}

// The column holds milliseconds since the epoch, which QDateTime turns into local time. NULL and a
// value outside QDateTime's range both become JSON null.
Json localTimeAt(const SqliteStatement &row) {
    const std::optional<qint64> milliseconds = row.value(CreatedAt).integer();
    if (!milliseconds)
        return nullptr;
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(*milliseconds);
    return time.isValid() ? toJson(DateTime::fromQDateTime(time).toIsoString()) : Json();
}

// Reads by Column position, so the statement must have been prepared with columnList() and stand
// on a row.
Json pageRow(const SqliteStatement &row) {
    const auto text = [&row](Column column) { return toJson(textAt(row, column)); };
    const auto integer = [&row](Column column) { return row.value(column).integer().value_or(0); };
    const QString routingList = textAt(row, RoutingList);
    Json page = Json::object();
    page["itemId"] = text(ItemId);
    page["routingList"] = Json::array();
    // The routing codes go out twice: split into an array here, and as the stored text in
    // routingListStr.
    for (const QString &code : splitRoutingCodes(routingList))
        page["routingList"].push_back(toJson(code));
    page["routingListStr"] = toJson(routingList);
    page["itemName"] = text(ItemName);
    page["tag"] = text(Tag);
    page["source"] = text(Source);
    page["createdAt"] = localTimeAt(row);
    const std::optional<qint64> createdAt = row.value(CreatedAt).integer();
    // The raw number beside the local text of createdAt, which depends on the time zone of the
    // machine.
    page["createdAtMs"] = createdAt ? Json(*createdAt) : Json();
    page["itemData"] = itemDataAt(row);
    page["description"] = text(Description);
    page["nameEn"] = text(NameEn);
    page["barcode"] = text(Barcode);
    page["catalogNumber"] = text(CatalogNumber);
    page["costPrice"] = row.value(CostPrice).number().value_or(0.0);
    page["itemColor"] = text(ItemColor);
    page["tags"] = decodedAs(row, Tags, Json::value_t::array, Json::array());
    page["priceData"] = decodedAs(row, PriceData, Json::value_t::object, nullptr);
    page["modifiers"] = decodedAs(row, Modifiers, Json::value_t::array, Json::array());
    page["customerId"] = text(CustomerId);
    page["branchId"] = text(BranchId);
    page["branchGroupId"] = text(BranchGroupId);
    // Only a stored 1 counts as true. NULL becomes 0 through `integer`, so a row without the value
    // shows false, here and for `valid`.
    page["includeInDeals"] = integer(IncludeInDeals) == 1;
    page["valid"] = integer(Valid) == 1;
    page["posGeneration"] = integer(PosGeneration);
    page["lastSyncTime"] = integer(LastSyncTime);
    return page;
}

// Writing an imported item.

const Json *firstField(const Json &object, std::initializer_list<const char *> keys) {
    // The order of the keys is their priority: an item with both "_id" and "Code" takes its id
    // from "_id".
    for (const char *key : keys) {
        if (const Json *value = memberOrNull(object, key))
            return value;
    }
    return nullptr;
}

// A missing field and a value without a text form both end up as an empty string in the row.
QString textOf(const Json *value) {
    return value ? textForm(*value).value_or(QString()) : QString();
}

// Keeps the value as JSON text, which decodedAs parses again for the page. A missing field is
// stored empty and comes back as the fallback there.
QString jsonTextOf(const Json *value) {
    return value ? dumpJsonText(*value) : QString();
}

// Accepts a JSON boolean only; the number 1 and the string "true" count as false.
bool isTrue(const Json *value) {
    return value && value->is_boolean() && value->get<bool>();
}

// The error leaves importRow and the loop of batchInsertItems before the commit, so one refused
// item keeps the whole call from being written. A text cost price on item 42 reads: Item 42:
// "costPrice" is not a number.
[[noreturn]] void refuse(const QString &itemId, const char *key, QStringView expected) {
    throw FormatError(u"Item %1: \"%2\" is not %3"_s.arg(itemId, QString::fromLatin1(key), expected));
}

// The first of `keys` that is given; it must be a number.
const Json *numberField(const Json &source, std::initializer_list<const char *> keys, const QString &itemId) {
    // The search ends at the first key given. A text under "costPrice" is therefore refused even
    // when "cost_price" holds a number.
    for (const char *key : keys) {
        if (const Json *value = memberOrNull(source, key)) {
            if (!value->is_number())
                refuse(itemId, key, u"a number");
            return value;
        }
    }
    return nullptr;
}

// A missing number is stored as 0, the value pageRow also shows for NULL.
qint64 integerOf(const Json *number) {
    return number ? truncatedInteger(*number) : 0;
}

// Descriptive values come from the item as the point-of-sale system sent it, when the item carries it.
const Json &sourceOf(const Json &item, const QString &itemId) {
    // The result refers into `item` and must not outlive it. Without "originalItem" the item
    // serves as its own source.
    const Json *original = memberOrNull(item, "originalItem");
    if (!original)
        return item;
    if (!original->is_object())
        refuse(itemId, "originalItem", u"an object");
    return *original;
}

// Codes are joined by a bare comma, so A and B are stored as "A,B". A missing list gives empty
// text, which getItemRoutingList reports as having no codes.
QString routingListOf(const Json &item, const QString &itemId) {
    const Json *list = memberOrNull(item, "routingList");
    if (!list)
        return QString();
    if (!list->is_array())
        refuse(itemId, "routingList", u"an array");
    return routingCodesOf(*list).join(u',');
}

// The values of the row, in column order; none for an item without an id, which is passed over.
std::optional<QList<SqlValue>> importRow(const Json &item, qint64 createdAt) {
    // Settled first, because the refusals below name the item by this id.
    const QString itemId = textOf(firstField(item, {"itemId", "_id", "id", "Code"}));
    if (itemId.isEmpty())
        return std::nullopt;
    // From here two objects are read: id, routing list, name, tag and source come from `item`
    // itself, the remaining fields from `source`.
    const Json &source = sourceOf(item, itemId);
    const Json *costPrice = numberField(source, {"costPrice", "cost_price"}, itemId);
    // Sized up front so that each value can be assigned by its Column. A column forgotten below
    // would keep a default value without any compile error.
    QList<SqlValue> row(ColumnCount);
    row[ItemId] = itemId;
    row[RoutingList] = routingListOf(item, itemId);
    row[ItemName] = trimBlanks(textOf(firstField(item, {"itemName", "name", "Name"})));
    row[Tag] = textOf(memberOrNull(item, "tag"));
    row[Source] = textOf(memberOrNull(item, "source"));
    row[CreatedAt] = createdAt;
    // The complete source object, so a page's itemData also offers fields that have no column of
    // their own.
    row[ItemData] = dumpJsonText(source);
    row[Description] = textOf(memberOrNull(source, "description"));
    row[NameEn] = textOf(firstField(source, {"nameEn", "NameEn"}));
    row[Barcode] = textOf(memberOrNull(source, "barcode"));
    row[CatalogNumber] = textOf(firstField(source, {"catalogNumber", "catalog_number"}));
    row[CostPrice] = costPrice ? costPrice->get<double>() : 0.0;
    row[ItemColor] = textOf(memberOrNull(source, "item_color"));
    row[Tags] = jsonTextOf(memberOrNull(source, "tags"));
    row[PriceData] = jsonTextOf(memberOrNull(source, "price"));
    row[Modifiers] = jsonTextOf(memberOrNull(source, "modifiers"));
    row[CustomerId] = textOf(memberOrNull(source, "customer_id"));
    row[BranchId] = textOf(memberOrNull(source, "branch_id"));
    row[BranchGroupId] = textOf(memberOrNull(source, "branch_group_id"));
    // Either spelling is enough. Unlike with firstField, a false under the first name does not
    // hide a true under the second.
    row[IncludeInDeals] =
        isTrue(memberOrNull(source, "includeInDeals")) || isTrue(memberOrNull(source, "include_in_deals"));
    row[Valid] = isTrue(memberOrNull(source, "valid"));
    row[PosGeneration] = integerOf(numberField(source, {"pos_generation"}, itemId));
    row[LastSyncTime] = integerOf(numberField(source, {"lastSyncTime", "last_sync_time"}, itemId));
    return row;
}

} // namespace

// Hands over functions only. They are static, so opening the file needs nothing from this object's
// state.
ItemDatabaseService::ItemDatabaseService()
    : _connection(&_getDatabasePath, &_schema) {}

QCoro::Task<DatabaseConnection> ItemDatabaseService::database() {
    return _connection.get();
}

QString ItemDatabaseService::_getDatabasePath() {
    return RoutingFolder::createdFilePath(u"items_routing.db"_s);
}

// _onCreate serves a new file and _onUpgrade an older one; _onOpened follows once either has
// committed, and also runs for a file that needed neither.
DatabaseSchema ItemDatabaseService::_schema() {
    return {schemaVersion, &_onCreate, &_onUpgrade, &_onOpened};
}

// A new file gets the full version 3 table and all four indexes at once, so no upgrade step has to
// run on it.
void ItemDatabaseService::_onCreate(SqliteConnection &connection) {
    connection.execute(createTable());
    for (const Index &index : indexes)
        connection.execute(createIndex(index, {}));
}

// The steps build on each other: a file of version 1 passes through both, one of version 2 only
// through the second. A later version adds its own step at the end.
void ItemDatabaseService::_onUpgrade(SqliteConnection &connection, int oldVersion) {
    if (oldVersion < 2) {
        // Only speed-ups: the upgrade goes on without them.
        try {
            // Starts after idx_item_id, which version 1 files already have. The first failure ends
            // the loop, so the indexes after it are not tried either.
            for (const Index &index : std::span(indexes).subspan(1))
                connection.execute(createIndex(index, u"IF NOT EXISTS "));
        } catch (const KordalError &error) {
            console(u"ItemDatabaseService: Error creating indexes during upgrade: "_s + error.text());
        }
    }
    // Outside the try above on purpose: the queries name these columns, so unlike a missing index,
    // a missing column has to stop the upgrade.
    if (oldVersion < 3)
        _addMissingColumns(connection);
}

void ItemDatabaseService::_onOpened(SqliteConnection &connection, int foundVersion) {
    // The version is the one found before any create or upgrade, so this branch is for files that
    // were already current.
    if (foundVersion >= schemaVersion) {
        // An earlier installation stamped files 3 even when adding a column had failed.
        SqliteTransaction transaction(connection, SqliteTransaction::Mode::Immediate);
        // Immediate takes the write lock before the table is examined, so no other connection can
        // add a column between the look and the ALTER TABLE.
        _addMissingColumns(connection);
        transaction.commit();
        return;
    }
    // Refused inside a transaction, so made after the create or upgrade has committed.
    connection.query(u"PRAGMA journal_mode=WAL"_s);
}

// Adds each version 3 column the table lacks; a column already there (SQLite compares names without
// regard to case) is left as it is. A failing addition fails the open, so the file keeps its version.
void ItemDatabaseService::_addMissingColumns(SqliteConnection &connection) {
    try {
        QSet<QString> present;
        // Lower-cased to meet the lower-case names in `columns`: a column stored as "Barcode" is
        // found as "barcode". Adding it again would fail as a duplicate.
        for (const SqlRow &row : connection.query(u"PRAGMA table_info(item_routings)"_s))
            present.insert(row.value(u"name"_s).text().value_or(QString()).toLower());
        for (const ColumnDefinition &column : columns) {
            if (column.addedInVersion3 && !present.contains(column.name.toString()))
                connection.execute(
                    u"ALTER TABLE item_routings ADD COLUMN %1 %2"_s.arg(column.name, column.type));
        }
    } catch (const KordalError &error) {
        // Reported here and passed on, since the caller has to see the failure to give up the
        // transaction.
        console(u"ItemDatabaseService: Error adding new columns during upgrade: "_s + error.text());
        throw;
    }
}

// Limit 50 with offset 100 gives rows 101 to 150 of the chosen order. SQLite takes a negative
// limit as no limit and a negative offset as 0. The parameters are taken by value because the
// coroutine still needs them after it has been suspended.
QCoro::Task<QList<Json>> ItemDatabaseService::getItemsPaginated(qint64 limit, qint64 offset,
                                                                std::optional<QString> orderBy,
                                                                bool ascending) {
    // Names cannot be bound as parameters, so the column comes from orderColumn and the direction
    // from a flag, while limit and offset are bound below.
    const QString sql = u"SELECT %1 FROM item_routings ORDER BY \"%2\" %3 LIMIT ? OFFSET ?"_s.arg(
        columnList(), orderColumn(orderBy), ascending ? u"ASC"_s : u"DESC"_s);
    try {
        const DatabaseConnection db = co_await database();
        // Captures copies, since it runs on another thread than this coroutine. Rows are converted
        // during stepping, because the statement holds only its current row.
        const auto work = [sql, limit, offset](SqliteConnection &sqlite) {
            SqliteStatement statement = sqlite.prepare(sql);
            statement.bindAll({limit, offset});
            QList<Json> page;
            while (statement.step())
                page.append(pageRow(statement));
            return page;
        };
        co_return co_await db.run(work);
    } catch (const std::exception &error) {
        // The caller gets the same empty list as for a page past the end; only the console line
        // tells them apart.
        console(u"ItemDatabaseService: Error getting paginated items: "_s + errorText(error));
        co_return {};
    }
}

// Gives 0 for an empty table and for a failure alike, so 0 does not prove that the table is empty.
QCoro::Task<qint64> ItemDatabaseService::getItemCount() {
    try {
        const DatabaseConnection db = co_await database();
        co_return co_await db.run([](SqliteConnection &sqlite) {
            const QList<SqlRow> rows = sqlite.query(u"SELECT COUNT(*) as count FROM item_routings"_s);
            return rows.isEmpty() ? qint64(0) : rows.first().value(u"count"_s).integer().value_or(0);
        });
    } catch (const std::exception &error) {
        console(u"ItemDatabaseService: Error getting item count: "_s + errorText(error));
        co_return 0;
    }
}

QCoro::Task<QStringList> ItemDatabaseService::getItemRoutingList(QString itemId) {
    // Returns before the database is opened and without a console line.
    if (itemId.isEmpty())
        co_return {};
    // The query uses the normalized code, while the messages below show the id as the caller gave
    // it.
    const QString code = normalizeItemCode(itemId, u"ItemDatabaseService");
    try {
        const DatabaseConnection db = co_await database();
        const auto work = [code](SqliteConnection &sqlite) {
            return sqlite.query(u"SELECT routing_list FROM item_routings WHERE item_id = ? LIMIT 1"_s,
                                {code});
        };
        const QList<SqlRow> rows = co_await db.run(work);
        // An unknown item, an item without codes and a failed query all return an empty list; each
        // writes a different console line.
        if (rows.isEmpty()) {
            console(u"ItemDatabaseService: Item "_s + itemId + u" not found in database"_s);
            co_return {};
        }
        // The only selected column, read by position. NULL turns into empty text and is treated as
        // having no codes.
        const QString stored = rows.first().values().value(0).text().value_or(QString());
        if (stored.isEmpty()) {
            console(u"ItemDatabaseService: Item "_s + itemId + u" has empty routing_list"_s);
            co_return {};
        }
        QStringList codes = splitRoutingCodes(stored);
        console(u"ItemDatabaseService: Item "_s + itemId + u" found with routing codes: "_s +
                listText(codes));
        co_return codes;
    } catch (const std::exception &error) {
        console(u"ItemDatabaseService: Error getting routing for "_s + itemId + u": "_s + errorText(error));
        co_return {};
    }
}

// Has no catch, unlike the reads: a failed open, a refused item or a failed write reaches the
// caller.
QCoro::Task<> ItemDatabaseService::batchInsertItems(QList<Json> items) {
    // One time for every item of the call.
    const qint64 createdAt = QDateTime::currentMSecsSinceEpoch();
    const DatabaseConnection db = co_await database();
    // Converted on the worker: a large catalogue would hold the event loop up for a noticeable time.
    const auto work = [items, createdAt](SqliteConnection &sqlite) {
        // Only collects statements: add() is not given the connection, so nothing is written until
        // commit().
        SqliteBatch batch;
        const QString insert = insertStatement();
        for (const Json &item : items) {
            // An item without an id gives no row and is left out without a message, while the
            // others go on.
            if (std::optional<QList<SqlValue>> row = importRow(item, createdAt))
                batch.add(insert, std::move(*row));
        }
        batch.commit(sqlite);
    };
    co_await db.run(work);
}
