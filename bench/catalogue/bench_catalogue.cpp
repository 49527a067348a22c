// The item catalogue at the size of a large menu: importing 10 000 items in one call, as the
// point-of-sale system posts them, and resolving the printers of each item of a 10-item order against
// it, as every order save does (the first save of a routing service loads the routes document).
#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "services/routing/item_routing_service.h"
#include "support/temporary_home.h"
#include "utils/json_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int catalogueSize = 10'000;
constexpr int orderItems = 10;
constexpr int imports = 5;
constexpr int firstSaves = 5;
constexpr int laterSaves = 200;

// prefix + number, built by appending: GCC 12 warns wrongly (-Wrestrict) about "text" + std::string at -O3.
std::string numbered(std::string_view prefix, int number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

// One posted item as the import handler hands it over: the id copied to "itemId" and the element as
// posted under "originalItem".
Json catalogueItem(int index) {
    const std::string code = std::to_string(index);
    const Json original = {{"Code", code},
                           {"Name", numbered("שניצל בצלחת ", index)},
                           {"NameEn", numbered("Schnitzel plate ", index)},
                           {"description", "פרגית בציפוי פירורי לחם, צ'יפס וסלט"},
                           {"barcode", numbered("7290000", index)},
                           {"catalogNumber", numbered("C-", index)},
                           {"costPrice", 18.5},
                           {"item_color", "#ffcc00"},
                           {"tags", {"main", "fried"}},
                           {"price", {{"ta", 62}, {"sit", 68}}},
                           {"modifiers", Json::array({{{"Code", "m1"}, {"Name", "ללא בצל"}}})},
                           {"customer_id", "chain-7"},
                           {"branch_id", "branch-3"},
                           {"includeInDeals", true},
                           {"valid", true},
                           {"pos_generation", 12},
                           {"lastSyncTime", 1735689600000}};
    return {{"itemId", code},
            {"itemName", numbered("שניצל בצלחת ", index)},
            {"routingList", {numbered("P", index % 8), numbered("P", (index + 3) % 8)}},
            {"tag", "mains"},
            {"source", "pos"},
            {"originalItem", original}};
}

QList<Json> catalogue() {
    QList<Json> items;
    items.reserve(catalogueSize);
    for (int i = 0; i < catalogueSize; ++i)
        items.append(catalogueItem(i));
    return items;
}

QList<Json> printers() {
    QList<Json> list;
    for (int i = 0; i < 8; ++i) {
        list.append(Json{{"_id", numbered("printer-", i)},
                         {"name", numbered("Station ", i)},
                         {"routingList", {numbered("P", i)}},
                         {"isKitchen", true},
                         {"valid", true}});
    }
    return list;
}

double milliseconds(const QElapsedTimer &clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One order save's look-ups: every item at once, then waiting for all.
QCoro::Task<double> saveOrder(ItemRoutingService &routing, int orderNumber) {
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<QStringList>> lookUps;
    for (int i = 0; i < orderItems; ++i)
        lookUps.push_back(
            routing.getItemRoutingNames(QString::number((orderNumber * 31 + i * 997) % catalogueSize)));
    for (QCoro::Task<QStringList> &lookUp : lookUps) {
        if ((co_await std::move(lookUp)).size() != 2)
            qFatal("an item of the order was not routed");
    }
    co_return milliseconds(clock) / orderItems;
}

QCoro::Task<> run(QTextStream &out) {
    ItemDatabaseService items;
    const QList<Json> posted = catalogue();
    std::vector<double> importTimes;
    for (int i = 0; i < imports; ++i) {
        QElapsedTimer clock;
        clock.start();
        co_await items.batchInsertItems(posted);
        importTimes.push_back(milliseconds(clock));
    }
    if (co_await items.getItemCount() != catalogueSize)
        qFatal("the import did not store every item");
    out << "import of " << catalogueSize << " items in one call: first "
        << QString::number(importTimes.front(), 'f', 1) << " ms, median of " << imports << " "
        << QString::number(median(importTimes), 'f', 1) << " ms (target: under 1000 ms)\n";

    PrinterDatabaseService printerList;
    co_await printerList.batchInsertPrinters(printers());

    std::vector<double> firstSaveTimes;
    double laterSaveTotal = 0;
    for (int service = 0; service < firstSaves; ++service) {
        ItemRoutingService routing;
        const auto firstSaveTime = co_await saveOrder(routing, 0);
        firstSaveTimes.push_back(firstSaveTime);
        if (service == 0) {
            for (int save = 1; save <= laterSaves; ++save)
                laterSaveTotal += co_await saveOrder(routing, save);
        }
    }
    out << "routing names, " << orderItems << "-item order, " << catalogueSize
        << "-row catalogue: first save of a service " << QString::number(median(firstSaveTimes), 'f', 3)
        << " ms per item (median of " << firstSaves << "), later saves "
        << QString::number(laterSaveTotal / laterSaves, 'f', 3) << " ms per item (mean of " << laterSaves
        << "; target: under 1 ms)\n";
}

} // namespace

int main(int argc, char *argv[]) {
    // The catalogue lands in the Documents folder of a temporary home.
    const TemporaryHome home;
    // Every look-up writes its console line; the terminal is not what is measured.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtInfoMsg)
            QTextStream(stderr) << message << '\n';
    });
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTimer::singleShot(0, &app, [&out] {
        [](QTextStream &stream) -> QCoro::Task<> {
            co_await run(stream);
            QCoreApplication::quit();
        }(out);
    });
    return app.exec();
}
