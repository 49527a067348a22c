// The Hebrew item file's upkeep: the new-text detection of a 20-item order against a 10 000-key file,
// and one sync pass over a catalogue of 5 000 rows and 50 000 stored item rows, then over twice as
// many, with the event loop's longest stall meanwhile. Runs in a temporary HOME and working folder.
#include "arb/arb_document.h"
#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/sqlite_connection.h"
#include "support/temporary_home.h"
#include "support/temporary_working_directory.h"
#include "translation/ai_translation_service.h"

#include "event_loop_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A relative path, so it resolves inside the temporary working folder that main enters, with
// lib/l10n/items made there, before a bench runs. Used from another folder, benchDetection would
// overwrite and benchSync delete the file of that name there.
const QString hebrewFile = u"lib/l10n/items/app_he.arb"_s;

// Gives keys + 1 entries: the locale, then item0 up to item9999 for 10 000 keys. The texts begin
// with words that orderOf and metadataOf do not use, so no order text is in the file beforehand.
QByteArray hebrewItemFile(int keys) {
    ArbDocument document;
    document.set(u"@@locale"_s, "he");
    for (int i = 0; i < keys; ++i)
        document.set(u"item"_s + QString::number(i),
                     ArbDocumentCodec::jsonText(u"מנה מספר "_s + QString::number(i)));
    return ArbDocumentCodec::writeIndented(document);
}

// Carries four texts, each ending in n: the comment, one mandatory question, that question's
// single answer and one ingredient. With the name its caller adds, an item has five texts, and
// different n never share one.
Json metadataOf(int n) {
    const std::string id = std::to_string(n);
    Json answer = {{"_id", "s" + id}, {"name", "עם רוטב " + id}};
    Json question = {{"name", "בחר רוטב " + id}, {"aligned_items", Json::array({answer})}};
    return {{"comment", "בלי בצל בכלל " + id},
            {"mandatory_questions", Json::array({question})},
            {"optional_questions", Json::array()},
            {"ingredients", Json::array({{{"_id", "i" + id}, {"name", "עגבניה " + id}}})}};
}

// A stored order of 20 items whose texts are all new to the file (round picks distinct ones).
Json orderOf(int round) {
    Json items = Json::array();
    for (int i = 0; i < 20; ++i) {
        // Since i stays below 100, rounds cannot overlap: round 3, item 7 gives 100307, and round
        // 4 starts at 100400.
        const int n = 100'000 + round * 100 + i;
        items.push_back({{"item_code", "item_" + std::to_string(n)},
                         {"name", "שניצל " + std::to_string(n)},
                         {"metadata", metadataOf(n)}});
    }
    return {{"id", "order-" + std::to_string(round)}, {"items", std::move(items)}};
}

// The file is written once, before the ten rounds, so whatever a round adds to it is still there
// for the next. That is why each round needs an order with texts of its own; repeating one order
// would measure the case where nothing is new.
void benchDetection() {
    QFile file(hebrewFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(hebrewItemFile(10'000)) < 0)
        std::fprintf(stderr, "cannot write the Hebrew file\n");
    // Flushes the buffered bytes before the service reads the file; the destructor would do so
    // only at the end of the function.
    file.close();
    const auto service = AiTranslationService::create(nullptr, nullptr);
    std::vector<double> times;
    double worstStall = 0;
    for (int round = 0; round < 10; ++round) {
        int added = 0;
        // Capturing by reference is sound because timedWithStall returns only once the task has
        // ended. Building the order happens inside the task, so its cost is part of the measured
        // time.
        const StallTiming timing = timedWithStall([&]() -> QCoro::Task<> {
            added = co_await service->detectAndAddNewItemsFromOrder(orderOf(round));
        });
        // 20 items with five texts each make 100. A different count is only reported; the round's
        // time still enters the results.
        if (added != 100)
            std::fprintf(stderr, "detection added %d, not 100\n", added);
        times.push_back(timing.milliseconds);
        worstStall = std::max(worstStall, timing.longestStallMs);
    }
    // Sorted so that the median and the worst can be read by position: of ten times, index 5 is
    // the upper of the two middle ones and back() is the slowest.
    std::sort(times.begin(), times.end());
    // What of that is the file's own reading and writing (the codec), measured alone.
    const QByteArray bytes = hebrewItemFile(10'000);
    QElapsedTimer codec;
    codec.start();
    const ArbDocument document = ArbDocumentCodec::readStrict(bytes);
    const double parseMs = double(codec.nsecsElapsed()) / 1e6;
    codec.restart();
    const QByteArray written = ArbDocumentCodec::writeIndented(document);
    const double writeMs = double(codec.nsecsElapsed()) / 1e6;
    std::printf("the 10 000-key file alone: strict parse %.1f ms, indented write %.1f ms (%lld bytes)\n",
                parseMs, writeMs, qlonglong(written.size()));
    std::printf("detection, 20-item order (100 new texts) against a 10 000-key file: median %.1f ms, worst "
                "%.1f ms; longest event-loop stall %.1f ms\n",
                times[times.size() / 2], times.back(), worstStall);
}

// Fills the catalogue and the order database for one benchSync call. Both are cleared first,
// because main calls benchSync twice and rows left from the smaller run would distort the larger
// one.
QCoro::Task<> fillDatabases(int catalogueRows, int storedRows) {
    ItemDatabaseService catalogue;
    QList<Json> rows;
    // Catalogue numbers start at 0 and the stored rows' numbers at 200 000, so the two sources
    // have no numbered text in common.
    for (int i = 0; i < catalogueRows; ++i) {
        const std::string n = std::to_string(i);
        rows.append(Json{{"itemId", "item_" + n},
                         {"itemName", "המבורגר " + n},
                         {"modifiers", Json::array({{{"Name", "ללא: בצל " + n}, {"_id", "m" + n}}})},
                         {"mandatoryQuestions", metadataOf(i)["mandatory_questions"]},
                         {"ingredients", metadataOf(i)["ingredients"]}});
    }
    const DatabaseConnection catalogueConnection = co_await catalogue.database();
    const auto clear = [](SqliteConnection &sqlite) { sqlite.execute(u"DELETE FROM item_routings"_s); };
    co_await catalogueConnection.run(clear);
    co_await catalogue.batchInsertItems(rows);

    DatabaseService orders;
    co_await orders.resetDatabase();
    const DatabaseConnection connection = co_await orders.database();
    const auto insert = [storedRows](SqliteConnection &sqlite) {
        // One transaction around all inserts; without it SQLite would commit every row by itself,
        // which makes filling 50 000 rows far slower.
        sqlite.execute(u"BEGIN"_s);
        SqliteStatement statement = sqlite.prepare(
            u"INSERT INTO items (id, order_id, item_number, item_code, name, quantity, price, created_at, "
            "metadata) VALUES (?, ?, 1, ?, ?, 1, 0, '2026-01-01T10:00:00.000', ?)"_s);
        for (int i = 0; i < storedRows; ++i) {
            // Ten stored rows per distinct item, as orders repeat the menu.
            const int n = 200'000 + i / 10;
            // i / 5 puts five rows in an order, so the ten rows of one item span two orders: rows
            // 10 to 14 belong to order-2 and 15 to 19 to order-3, all with item_200001.
            statement.bindAll({u"row-"_s + QString::number(i), u"order-"_s + QString::number(i / 5),
                               u"item_"_s + QString::number(n), u"סלט "_s + QString::number(n),
                               dumpJsonText(metadataOf(n))});
            statement.run();
            // SQLite takes new bindings on a statement that has been run only after a reset, so
            // the next round's bindAll depends on this.
            statement.reset();
        }
        sqlite.execute(u"COMMIT"_s);
    };
    co_await connection.run(insert);
}

// Filling the databases and removing the Hebrew file come before the timings, so the pass starts
// with no file and none of that work is counted. The collection is timed first by itself, to show
// how much of the following pass it may account for.
void benchSync(int catalogueRows, int storedRows) {
    finish(fillDatabases(catalogueRows, storedRows));
    QFile::remove(hebrewFile);
    const auto service = AiTranslationService::create(std::make_shared<ItemDatabaseService>(),
                                                      std::make_shared<DatabaseService>());
    qsizetype items = 0;
    const StallTiming collection = timedWithStall(
        [&]() -> QCoro::Task<> { items = (co_await service->collectItemsForTranslation()).items().size(); });
    std::printf("collection alone, %d catalogue rows and %d stored item rows: %.0f ms (%lld items); longest "
                "event-loop stall %.1f ms\n",
                catalogueRows, storedRows, collection.milliseconds, qlonglong(items),
                collection.longestStallMs);
    int added = 0;
    const StallTiming timing =
        timedWithStall([&]() -> QCoro::Task<> { added = co_await service->syncHebrewArbWithDatabase(); });
    std::printf("sync pass, %d catalogue rows and %d stored item rows: %.0f ms (%d entries added); longest "
                "event-loop stall %.1f ms\n",
                catalogueRows, storedRows, timing.milliseconds, added, timing.longestStallMs);
}

} // namespace

int main(int argc, char *argv[]) {
    // Built before the application object and destroyed after it, so the temporary HOME is in
    // place for the application's whole life.
    TemporaryHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kordal"_s);
    TemporaryWorkingDirectory folder;
    folder.makeFolder(u"lib/l10n/items"_s);
    // Quiet: the detection and the pass write a line per added entry.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchDetection();
    benchSync(5'000, 50'000);
    // Both inputs are doubled, so times that grow in line with the data should come out about
    // twice those of the call before.
    benchSync(10'000, 100'000);
    return 0;
}
