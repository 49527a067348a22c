// The settings page's maintenance tools over an orders database of 10 000 orders of 5 items each, half
// of them open, 1 000 of them invalid (500 with an order number of blanks, 500 without item rows). Each
// run starts from that database, written afresh; the time runs from the tap on the dialog's confirming
// button until the page's message, and the event loop's longest stall meanwhile is kept.
//   a. Mark all delivered (5 000 rows change).
//   b. Clean invalid orders (1 000 go).
//   c. Reset, with the page's reload of its settings (every key of the page stored before).
#include "database/database_connection.h"
#include "database/database_service.h"
#include "database/order_rows.h"
#include "database/sqlite_connection.h"
#include "database/sqlite_transaction.h"
#include "run_figures.h"
#include "run_until.h"
#include "running_shell.h"
#include "screens/settings/sections/maintenance_section.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "support/order_samples.h"
#include "widgets/awaitable_dialog.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>

#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int orderCount = 10'000;
constexpr int itemsPerOrder = 5;
constexpr int blankNumbers = 500;
constexpr int withoutItems = 500;
constexpr int runs = 5;
constexpr int ordersPerTransaction = 1000;

// The index-th order: every second one delivered, the first ones invalid.
Order benchOrder(int index) {
    const QString id = u"M"_s + QString::number(index);
    const int items = index >= blankNumbers && index < blankNumbers + withoutItems ? 0 : itemsPerOrder;
    Order order = sampleOrder(id, sampleTime(index % 600), items);
    if (index < blankNumbers)
        order.orderId = u"   "_s;
    if (index % 2 == 1) {
        order.status = u"delivered"_s;
        order.isCompleted = true;
        order.completedAt = sampleTime(index % 600 + 5);
    }
    return order;
}

struct RowValues {
    QList<QList<SqlValue>> orders;
    QList<QList<SqlValue>> items;
};

// Empties the orders database and writes the bench's orders, a thousand to a transaction.
QCoro::Task<> fillOrders(std::shared_ptr<DatabaseService> dbService) {
    co_await dbService->resetDatabase();
    const DatabaseConnection connection = co_await dbService->database();
    for (int start = 0; start < orderCount; start += ordersPerTransaction) {
        RowValues rows;
        for (int index = start; index < std::min(orderCount, start + ordersPerTransaction); ++index) {
            const Order order = benchOrder(index);
            rows.orders.append(OrderRows::orderValues(order));
            for (const OrderItem &item : order.items)
                rows.items.append(OrderRows::itemValues(item, std::nullopt));
        }
        const auto work = [rows](SqliteConnection &sqlite) {
            SqliteTransaction transaction(sqlite, SqliteTransaction::Mode::Immediate);
            SqliteStatement insertOrder = sqlite.prepare(OrderRows::insertOrderSql());
            SqliteStatement insertItem = sqlite.prepare(OrderRows::insertItemSql());
            for (const auto &[statement, values] :
                 {std::pair(&insertOrder, &rows.orders), std::pair(&insertItem, &rows.items)}) {
                for (const QList<SqlValue> &row : *values) {
                    statement->bindAll(row);
                    statement->run();
                    statement->reset();
                }
            }
            transaction.commit();
        };
        co_await connection.run(work);
    }
}

// Opens the tool's dialog, types the word where it asks for one, then times the confirming tap until
// the page's message.
void timeTool(MaintenanceSection &section, SettingsScreen &page, const QString &button, RunFigures &figures) {
    section.findChild<QPushButton *>(button)->click();
    AwaitableDialog *dialog = nullptr;
    runUntil(
        [&] {
            dialog = section.window()->findChild<AwaitableDialog *>(button + u"_dialog"_s);
            return dialog && dialog->isVisible();
        },
        std::chrono::seconds(10));
    if (auto *field = dialog->findChild<QLineEdit *>())
        field->setText(u"RESET"_s);
    QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
    const StallTiming timing = timedWithStall([&]() -> QCoro::Task<> {
        dialog->acceptButton()->click();
        while (messages.isEmpty())
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    });
    figures.add(timing, messages.first().first().toString());
    // The dialog goes in a later turn.
    QCoreApplication::processEvents();
}

// Stores every key of the page, as its save does.
void saveEverySetting(SettingsScreen &page) {
    QSignalSpy saved(&page, &SettingsScreen::saveEnded);
    page.findChild<QAbstractButton *>(u"settings_save"_s)->click();
    runUntil([&saved] { return !saved.isEmpty(); }, std::chrono::seconds(10));
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    SettingsPageEnvironment::current().ipEchoUrl = QUrl();
    const auto dbService = std::make_shared<DatabaseService>();

    SettingsScreen page([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {});
    runUntil([&page] { return page.isLoaded(); }, std::chrono::seconds(10));
    MaintenanceSection section(&page);
    section.resize(1280, 800);
    section.show();

    RunFigures markAll;
    RunFigures clean;
    RunFigures reset;
    for (int run = 0; run < runs; ++run) {
        finish(fillOrders(dbService));
        timeTool(section, page, u"maintenance_mark_all"_s, markAll);
        finish(fillOrders(dbService));
        timeTool(section, page, u"maintenance_clean"_s, clean);
        finish(fillOrders(dbService));
        saveEverySetting(page);
        timeTool(section, page, u"maintenance_reset"_s, reset);
    }

    std::printf("%d orders of %d items, half open, %d invalid\n", orderCount, itemsPerOrder,
                blankNumbers + withoutItems);
    printFigures("a. mark all delivered", markAll, "under 300 ms");
    printFigures("b. clean invalid orders", clean, "under 1000 ms");
    printFigures("c. reset with the settings reload", reset, "under 500 ms");
    return 0;
}
