#include "hebrew_text_harvester.h"

#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/sqlite_connection.h"
#include "translation/hebrew_arb_sync.h"
#include "translation/order_text_detection.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString harvestWriter = u"AiTranslationService: "_s;
// Rows per page of the catalogue and of the stored items.
constexpr qint64 pageSize = 1000;

// One page of the orders database's stored items, read after the row id, its metadata decoded here on
// the worker so the event loop only merges the page's small lists.
struct StoredItemsPage {
    HebrewTextCollection texts;
    qint64 lastRow = 0;
    qsizetype rows = 0;
};

// Pages go by row id rather than by offset: each page then starts where the last one ended instead of
// stepping over every row before it, and a row written meanwhile cannot shift a page.
StoredItemsPage storedItemsPage(SqliteConnection &sqlite, qint64 afterRow) {
    SqliteStatement statement = sqlite.prepare(
        u"SELECT rowid, item_code, name, metadata FROM items WHERE rowid > ? ORDER BY rowid LIMIT ?"_s);
    statement.bindAll({afterRow, pageSize});
    StoredItemsPage page;
    page.lastRow = afterRow;
    while (statement.step()) {
        ++page.rows;
        page.lastRow = statement.value(0).integer().value_or(page.lastRow);
        const QString metadataText = statement.value(3).text().value_or(QString());
        Json metadata;
        if (!metadataText.isEmpty()) {
            try {
                metadata = parseJson(metadataText);
                if (!metadata.is_object())
                    throw FormatError(u"The metadata is not a JSON object"_s);
            } catch (const std::exception &error) {
                console(harvestWriter + u"Error parsing metadata: "_s + errorText(error));
                metadata = Json();
            }
        }
        page.texts.addStoredItem(statement.value(1).text().value_or(QString()),
                                 statement.value(2).text().value_or(QString()), metadata);
    }
    return page;
}

} // namespace

QCoro::Task<int> HebrewTextHarvester::addTextsOfOrder(Json order) {
    const auto job = [path = TranslationPaths::itemFile(u"he"_s), order = std::move(order)] {
        ArbDocument document;
        if (TranslationFileStore::fileExists(path))
            document = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        else
            document.set(u"@@locale"_s, "he");
        const int count = OrderTextDetection::addNewTexts(document, order);
        if (count > 0) {
            TranslationFileStore::writeFile(path, document, TranslationFileStore::Format::Indented);
            console(harvestWriter + u"Added "_s + QString::number(count) +
                    u" new items to Hebrew ARB from order"_s);
        }
        return count;
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        console(harvestWriter + u"Error detecting new items from order: "_s + errorText(error));
        co_return 0;
    }
}

QCoro::Task<HebrewTextCollection> HebrewTextHarvester::collect(std::shared_ptr<ItemDatabaseService> catalogue,
                                                               std::shared_ptr<DatabaseService> orders) {
    HebrewTextCollection collection;
    try {
        co_await _collectFromCatalogue(catalogue, collection);
        if (orders) {
            try {
                co_await _collectFromOrders(orders, collection);
            } catch (const std::exception &error) {
                console(harvestWriter + u"Error collecting items from orders: "_s + errorText(error));
            }
        }
    } catch (const std::exception &error) {
        console(harvestWriter + u"Error collecting items: "_s + errorText(error));
        co_return HebrewTextCollection();
    }
    co_return collection;
}

QCoro::Task<> HebrewTextHarvester::_collectFromCatalogue(std::shared_ptr<ItemDatabaseService> catalogue,
                                                         HebrewTextCollection &collection) {
    if (!catalogue)
        co_return;
    qint64 offset = 0;
    for (;;) {
        // A page that cannot be read comes back empty, which ends the reading.
        QList<Json> rowsRead = co_await catalogue->getItemsPaginated(pageSize, offset);
        const auto page = std::make_shared<QList<Json>>(std::move(rowsRead));
        const qsizetype rows = page->size();
        // Walked, and freed, on the store's thread: walking and freeing a page of 1000 decoded rows held
        // the event loop 25 to 100 ms (Debug). The event loop merges the page's small lists.
        const auto walk = [page] {
            const QList<Json> taken = std::exchange(*page, {});
            HebrewTextCollection texts;
            for (const Json &row : taken)
                texts.addCatalogueRow(row);
            return texts;
        };
        HebrewTextCollection pageTexts = co_await TranslationFileStore::instance().run(walk);
        collection.merge(std::move(pageTexts));
        offset += rows;
        if (rows < pageSize)
            co_return;
    }
}

QCoro::Task<> HebrewTextHarvester::_collectFromOrders(std::shared_ptr<DatabaseService> orders,
                                                      HebrewTextCollection &collection) {
    try {
        const DatabaseConnection connection = co_await orders->database();
        qint64 afterRow = 0;
        for (;;) {
            const auto work = [afterRow](SqliteConnection &sqlite) {
                return storedItemsPage(sqlite, afterRow);
            };
            const StoredItemsPage page = co_await connection.run(work);
            collection.merge(page.texts);
            afterRow = page.lastRow;
            if (page.rows < pageSize)
                co_return;
        }
    } catch (const std::exception &error) {
        console(harvestWriter + u"Error collecting from orders table: "_s + errorText(error));
        throw;
    }
}

QCoro::Task<int> HebrewTextHarvester::syncHebrewFile(std::shared_ptr<ItemDatabaseService> catalogue,
                                                     std::shared_ptr<DatabaseService> orders) {
    HebrewTextCollection collected = co_await collect(std::move(catalogue), std::move(orders));
    const auto collection = std::make_shared<HebrewTextCollection>(std::move(collected));
    // Taken over, and so freed, on the store's thread: freeing tens of thousands of texts here would
    // hold the event loop.
    const auto job = [path = TranslationPaths::itemFile(u"he"_s), collection] {
        const HebrewTextCollection taken = std::exchange(*collection, {});
        return HebrewArbSync::run(path, taken);
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        console(harvestWriter + u"Error syncing Hebrew ARB with database: "_s + errorText(error));
        throw;
    }
}
