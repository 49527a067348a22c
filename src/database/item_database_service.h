#pragma once

#include "database/database_connection.h"
#include "database/database_schema.h"
#include "database/lazy_connection.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SqliteConnection;

// The item catalogue "<Documents>/pos_import/routing/items_routing.db": one row per point-of-sale item
// with its routing codes and descriptive data, table item_routings of schema version 3, in write-ahead
// journal mode. The file is opened at the first use; any number of services may exist, and all share
// the one connection of the path. Main thread only. A service may be destroyed while one of its
// operations runs; the operation still finishes.
class ItemDatabaseService {
public:
    static constexpr int schemaVersion = 3;

    ItemDatabaseService();

    // The open connection; at the first use, and after any owner closed it, opens the file first. Fails
    // with the open's error; a failed create or upgrade is rolled back, so the file keeps its old
    // version, and the next use tries again.
    QCoro::Task<DatabaseConnection> database();

    // At most `limit` rows (a negative limit: all), skipping the first `offset`, ordered by `orderBy`
    // when it is exactly the name of one of the 23 columns, else by item_id, descending when `ascending`
    // is false; the text of `orderBy` itself never reaches the SQL.
    // Each row is a JSON object of 25 keys: "itemId", "routingList" (the codes), "routingListStr",
    // "itemName", "tag", "source", "createdAt" (local ISO-8601 text or null), "createdAtMs", "itemData"
    // (object or null), "description", "nameEn", "barcode", "catalogNumber", "costPrice", "itemColor",
    // "tags" (array), "priceData" (object or null), "modifiers" (array), "customerId", "branchId",
    // "branchGroupId", "includeInDeals", "valid", "posGeneration", "lastSyncTime". Never fails: a
    // failure writes its console line and gives an empty list.
    QCoro::Task<QList<Json>> getItemsPaginated(qint64 limit, qint64 offset = 0,
                                               std::optional<QString> orderBy = std::nullopt,
                                               bool ascending = true);

    // The number of rows. Never fails: a failure writes its console line and gives 0.
    QCoro::Task<qint64> getItemCount();

    // The routing codes of one item, after normalizeItemCode; each outcome writes its console line.
    // Never fails: a failure writes its console line and gives an empty list.
    QCoro::Task<QStringList> getItemRoutingList(QString itemId);

    // Inserts or replaces one row per item (JSON objects; an item without an id is passed over), all in
    // one transaction. Throws FormatError for an item whose "routingList" is not an array, whose
    // "originalItem" is not an object, or whose "costPrice", "cost_price", "pos_generation",
    // "lastSyncTime" or "last_sync_time" is given but is not a number, and KordalError for a database
    // failure; then nothing of the call is stored.
    QCoro::Task<> batchInsertItems(QList<Json> items);

private:
    static QString _getDatabasePath();
    static DatabaseSchema _schema();
    static void _onCreate(SqliteConnection &connection);
    static void _onUpgrade(SqliteConnection &connection, int oldVersion);
    static void _onOpened(SqliteConnection &connection, int foundVersion);
    static void _addMissingColumns(SqliteConnection &connection);

    LazyConnection _connection;
};
