#include "screens/settings/sections/maintenance_section.h"

#include "database/database_service.h"
#include "database/order_repository.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings_page_fixture.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/order_samples.h"
#include "support/test_main.h"
#include "utils/paths.h"
#include "widgets/awaitable_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using SettingsPageFixture::Callbacks;
using SettingsPageFixture::openPage;
using SettingsPageFixture::waitForLoad;

std::shared_ptr<DatabaseService> ordersDatabase() {
    return std::make_shared<DatabaseService>();
}

QList<SqlRow> queryOrders(const QString &sql, const QList<SqlValue> &values = {}) {
    return awaitOrFail(queryOrdersDatabase(ordersDatabase(), sql, values)).value_or(QList<SqlRow>());
}

int countRows(const QString &table) {
    const QList<SqlRow> rows = queryOrders(u"SELECT COUNT(*) AS n FROM "_s + table);
    return rows.isEmpty() ? -1 : int(rows.first().value(u"n"_s).integer().value_or(-1));
}

void storeOrders(const QList<Order> &orders) {
    QVERIFY(awaitOrFail([](QList<Order> saving) -> QCoro::Task<> {
        OrderRepository repository(ordersDatabase(), std::make_shared<DatabaseQueue>(),
                                   std::make_shared<FixedRoutingLookup>());
        for (const Order &order : saving)
            co_await repository.saveOrder(order);
    }(orders)));
}

// The sql runs on every attempt of the statement it guards, as a full disk would refuse it.
void refuseWith(const QString &trigger) {
    QVERIFY(awaitOrFail(queryOrdersDatabase(ordersDatabase(), trigger)).has_value());
}

// As a window of its own, so that its dialogs open over it.
[[nodiscard]] bool showOnScreen(MaintenanceSection &section) {
    section.resize(900, 800);
    section.show();
    return QTest::qWaitForWindowExposed(&section);
}

// Presses the tool's button and gives its dialog once it is shown.
AwaitableDialog *openDialog(MaintenanceSection &section, const QString &button, const QString &dialogName) {
    section.findChild<QPushButton *>(button)->click();
    AwaitableDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            dialog = section.window()->findChild<AwaitableDialog *>(dialogName);
            return dialog && dialog->isVisible();
        },
        5000);
    return shown ? dialog : nullptr;
}

struct MaintenanceTool {
    QString button;
    QString dialog;
};

const MaintenanceTool markAllTool{u"maintenance_mark_all"_s, u"maintenance_mark_all_dialog"_s};
const MaintenanceTool cleanTool{u"maintenance_clean"_s, u"maintenance_clean_dialog"_s};
const MaintenanceTool resetTool{u"maintenance_reset"_s, u"maintenance_reset_dialog"_s};

using DialogAnswer = std::function<void(AwaitableDialog &)>;

// Confirms the tool's dialog, with the word typed when it has a field, and waits for the one message.
[[nodiscard]] QString runTool(MaintenanceSection &section, SettingsScreen &page, const MaintenanceTool &tool,
                              const QString &typed = u"RESET"_s) {
    QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
    AwaitableDialog *dialog = openDialog(section, tool.button, tool.dialog);
    if (!dialog)
        return u"(no dialog)"_s;
    if (auto *field = dialog->findChild<QLineEdit *>())
        QTest::keyClicks(field, typed);
    dialog->acceptButton()->click();
    if (!messages.wait(10000))
        return u"(no message)"_s;
    return messages.at(0).at(0).toString();
}

} // namespace

Q_DECLARE_METATYPE(DialogAnswer)
Q_DECLARE_METATYPE(MaintenanceTool)

class TestMaintenanceSection : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }

    void cleanup() { _world.end(); }

    void shouldHaveDefaultValue() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        MaintenanceSection section(page.get());
        QCOMPARE(section.objectName(), u"maintenance_section"_s);
        auto *lock = section.findChild<QPushButton *>(u"maintenance_lock"_s);
        QCOMPARE(lock->text(), u"Lock"_s);
        const QList<std::pair<QString, QString>> buttons{
            {u"maintenance_mark_all"_s, u"סמן את כל הקוזים כנמסרו"_s},
            {u"maintenance_clean"_s, u"נקה קוזים לא תקינים"_s},
            {u"maintenance_reset"_s, u"איפוס מערכת"_s}};
        for (const auto &[name, text] : buttons) {
            auto *button = section.findChild<QPushButton *>(name);
            QCOMPARE(button->text(), text);
            QCOMPARE(button->accessibleName(), text);
            QVERIFY(button->isEnabled());
        }
        section.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(showOnScreen(section));
        QVERIFY(lock->height() >= 48);
        // On the left of the right-to-left page, the tool buttons across their cards.
        QVERIFY(lock->mapTo(&section, QPoint(0, 0)).x() < 40);
        auto *markAllButton = section.findChild<QPushButton *>(u"maintenance_mark_all"_s);
        QVERIFY(markAllButton->width() > section.width() / 2);
        // Every control and text shown is in the accessibility tree under a name.
        for (QWidget *widget : section.findChildren<QWidget *>()) {
            if (widget->isVisible() &&
                (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)))
                QVERIFY2(!QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty(),
                         qPrintable(widget->objectName()));
        }
        QSignalSpy locks(&section, &MaintenanceSection::lockRequested);
        QTest::mouseClick(lock, Qt::LeftButton);
        QCOMPARE(locks.size(), 1);
        QVERIFY(waitForLoad(*page));
    }

    // Three open orders and one delivered: three change, then none; the delivered order keeps its
    // completion time and the others take the time of the run.
    void marksTheOpenOrdersDelivered() {
        Order delivered = sampleOrder(u"4"_s, sampleTime(3));
        delivered.status = u"delivered"_s;
        delivered.isCompleted = true;
        delivered.completedAt = sampleTime(30);
        Order ready = sampleOrder(u"3"_s, sampleTime(2));
        ready.status = u"ready"_s;
        storeOrders(
            {sampleOrder(u"1"_s, sampleTime(0)), sampleOrder(u"2"_s, sampleTime(1)), ready, delivered});
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());

        QCOMPARE(runTool(section, *page, markAllTool), u"Marked 3 orders as delivered"_s);
        QTRY_COMPARE(callbacks.settingsChanged, 1);
        const QList<SqlRow> rows = queryOrders(
            u"SELECT id, status, is_completed, completed_at, updated_at FROM orders ORDER BY id"_s);
        QCOMPARE(rows.size(), 4);
        for (const SqlRow &row : rows) {
            QCOMPARE(row.value(u"status"_s).text(), std::optional<QString>(u"delivered"_s));
            QCOMPARE(row.value(u"is_completed"_s).integer(), std::optional<qint64>(1));
        }
        QCOMPARE(rows.at(3).value(u"completed_at"_s).text(), std::optional(sampleTime(30).toIsoString()));
        QCOMPARE(rows.at(0).value(u"completed_at"_s).text(), rows.at(0).value(u"updated_at"_s).text());
        QVERIFY(rows.at(0).value(u"updated_at"_s).text() != std::optional(sampleTime(0).toIsoString()));

        QCOMPARE(runTool(section, *page, markAllTool), u"Marked 0 orders as delivered"_s);
        QTRY_COMPARE(callbacks.settingsChanged, 2);
        QCOMPARE(page->currentTab(), int(SettingsScreen::generalTab));
    }

    // A number of blanks only and an order without item rows go; an order with both stays. The main
    // screen is not called: it shows the change at its next reload.
    void cleansOrdersWithoutNumberOrItems() {
        storeOrders({sampleOrder(u"1"_s, sampleTime(0)), sampleOrder(u"2"_s, sampleTime(1)),
                     sampleOrder(u"3"_s, sampleTime(2))});
        queryOrders(u"UPDATE orders SET order_id = '   ' WHERE id = '2'"_s);
        queryOrders(u"DELETE FROM items WHERE order_id = '3'"_s);
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());

        QCOMPARE(runTool(section, *page, cleanTool), u"Deleted 2 invalid orders"_s);
        const QList<SqlRow> left = queryOrders(u"SELECT id FROM orders"_s);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().value(u"id"_s).text(), std::optional<QString>(u"1"_s));
        QCOMPARE(countRows(u"items"_s), 2);
        QCOMPARE(callbacks.settingsChanged, 0);
    }

    void resetsOnlyForTheWord_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("the word") << u"RESET"_s << u"System reset completed"_s << true;
        QTest::newRow("lower case") << u"reset"_s << u"System reset completed"_s << true;
        QTest::newRow("blanks around") << u"  Reset "_s << u"System reset completed"_s << true;
        QTest::newRow("RESETX") << u"RESETX"_s << u"Reset canceled: invalid verification code"_s << false;
        QTest::newRow("blanks only") << u"   "_s << u"Reset canceled: invalid verification code"_s << false;
        QTest::newRow("nothing") << QString() << u"Reset canceled: invalid verification code"_s << false;
    }

    void resetsOnlyForTheWord() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(bool, emptied);
        storeOrders({sampleOrder(u"1"_s, sampleTime(0))});
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());
        const int settingsRows = countRows(u"settings"_s);
        QVERIFY(settingsRows > 0);

        QCOMPARE(runTool(section, *page, resetTool, typed), message);
        QCOMPARE(countRows(u"orders"_s), emptied ? 0 : 1);
        QCOMPARE(countRows(u"items"_s), emptied ? 0 : 2);
        QCOMPARE(countRows(u"settings"_s), emptied ? 0 : settingsRows);
        QTRY_COMPARE(callbacks.settingsChanged, emptied ? 1 : 0);
    }

    // The field asks for capitals, has the focus as the dialog opens, and "Reset" can be pressed at once.
    void theResetDialogOpensOnItsField() {
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());
        QVERIFY(showOnScreen(section));
        AwaitableDialog *dialog = openDialog(section, resetTool.button, resetTool.dialog);
        QVERIFY(dialog);
        auto *field = dialog->findChild<QLineEdit *>(u"maintenance_reset_word"_s);
        QCOMPARE(field->placeholderText(), u"RESET"_s);
        QCOMPARE(field->inputMethodHints(), Qt::ImhPreferUppercase);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY(dialog->acceptButton()->isEnabled());
        QCOMPARE(dialog->acceptButton()->text(), u"Reset"_s);
        QCOMPARE(dialog->rejectButton()->text(), u"Cancel"_s);
        QVERIFY(dialog->findChild<QLabel *>(u"dialog_text"_s)->text().startsWith(u"This will permanently"_s));
        dialog->rejectButton()->click();
    }

    // After a reset the settings of the table read their defaults, those kept only in the preference
    // store keep theirs, and the page shows what it read again.
    void aResetBringsBackTheTableDefaults() {
        QVERIFY(awaitOrFail([]() -> QCoro::Task<> {
            DatabaseService database;
            DisplaySettingsService display;
            ScreenSettingsService screen;
            co_await display.initialize(&database);
            co_await screen.initialize(&database);
            co_await display.setColumns(4);
            co_await screen.setAppTheme(u"israeliNature"_s);
            co_await screen.setScreenTitle(u"בר"_s);
        }()));
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        QCOMPARE(page->copies().columns, 4);
        MaintenanceSection section(page.get());

        QCOMPARE(runTool(section, *page, resetTool, u"reset"_s), u"System reset completed"_s);
        QCOMPARE(page->copies().columns, SettingsCopies().columns);
        QCOMPARE(page->copies().appTheme, AppThemeKey::hiTech);
        QCOMPARE(page->fieldTexts().screenTitle, u"בר"_s);
        QVERIFY(page->isLoaded());
        const auto stored = awaitOrFail([]() -> QCoro::Task<std::pair<int, QString>> {
            DatabaseService database;
            DisplaySettingsService display;
            ScreenSettingsService screen;
            co_await display.initialize(&database);
            co_await screen.initialize(&database);
            const int columns = co_await display.getColumns();
            const QString title = co_await screen.getScreenTitle();
            co_return std::pair(columns, title);
        }());
        QCOMPARE(stored, std::optional(std::pair(SettingsCopies().columns, u"בר"_s)));
    }

    // A database that refuses the tool's statement: its message, nothing changed, no callback.
    void aFailingDatabaseGivesTheToolsMessage_data() {
        QTest::addColumn<MaintenanceTool>("tool");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("mark all") << markAllTool
                                  << u"CREATE TRIGGER refuse BEFORE UPDATE ON orders "
                                     u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s
                                  << u"Failed to mark orders: "_s;
        QTest::newRow("clean") << cleanTool
                               << u"CREATE TRIGGER refuse BEFORE DELETE ON orders "
                                  u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s
                               << u"Failed to clean invalid orders: "_s;
        // The settings go last in the reset's transaction: the orders and items deleted before come back.
        QTest::newRow("reset") << resetTool
                               << u"CREATE TRIGGER refuse BEFORE DELETE ON settings "
                                  u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s
                               << u"Failed to reset system: "_s;
    }

    void aFailingDatabaseGivesTheToolsMessage() {
        QFETCH(MaintenanceTool, tool);
        QFETCH(QString, trigger);
        QFETCH(QString, prefix);
        storeOrders({sampleOrder(u"1"_s, sampleTime(0)), sampleOrder(u"2"_s, sampleTime(1), 0)});
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());
        const int settingsRows = countRows(u"settings"_s);
        refuseWith(trigger);

        QCOMPARE(runTool(section, *page, tool), prefix + u"Exception: the disk is full"_s);
        QCOMPARE(countRows(u"orders"_s), 2);
        QCOMPARE(countRows(u"items"_s), 2);
        QCOMPARE(countRows(u"settings"_s), settingsRows);
        QCOMPARE(queryOrders(u"SELECT id FROM orders WHERE status = 'delivered'"_s).size(), 0);
        QCOMPARE(callbacks.settingsChanged, 0);
    }

    // Cancel, Esc or a press beside the dialog: nothing is changed or shown.
    void anUnconfirmedDialogDoesNothing_data() {
        QTest::addColumn<MaintenanceTool>("tool");
        QTest::addColumn<DialogAnswer>("answer");
        const QList<std::pair<QString, DialogAnswer>> answers{
            {u"cancel"_s,
             [](AwaitableDialog &dialog) { QTest::mouseClick(dialog.rejectButton(), Qt::LeftButton); }},
            {u"escape"_s, [](AwaitableDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
            {u"a press beside"_s, [](AwaitableDialog &dialog) {
                 QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(-20, -20));
             }}};
        for (const auto &[toolName, tool] :
             {std::pair(u"mark all"_s, markAllTool), std::pair(u"clean"_s, cleanTool),
              std::pair(u"reset"_s, resetTool)}) {
            for (const auto &[answerName, answer] : answers)
                QTest::newRow(qPrintable(toolName + u", "_s + answerName)) << tool << answer;
        }
    }

    void anUnconfirmedDialogDoesNothing() {
        QFETCH(MaintenanceTool, tool);
        QFETCH(DialogAnswer, answer);
        storeOrders({sampleOrder(u"1"_s, sampleTime(0)), sampleOrder(u"2"_s, sampleTime(1), 0)});
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());
        QVERIFY(showOnScreen(section));
        QSignalSpy messages(page.get(), &SettingsScreen::transientMessageRequested);
        AwaitableDialog *dialog = openDialog(section, tool.button, tool.dialog);
        QVERIFY(dialog);
        if (auto *field = dialog->findChild<QLineEdit *>())
            QTest::keyClicks(field, u"RESET"_s);
        const QPointer<AwaitableDialog> open(dialog);
        answer(*dialog);
        // The dialog goes once it has answered.
        QTRY_VERIFY(!open);
        QCOMPARE(messages.size(), 0);
        QCOMPARE(countRows(u"orders"_s), 2);
        QCOMPARE(queryOrders(u"SELECT id FROM orders WHERE status = 'delivered'"_s).size(), 0);
        QCOMPARE(callbacks.settingsChanged, 0);
    }

    // A file where the orders folder should be: the page's services are in place but the database does
    // not open, which each tool reports.
    void withoutTheOrdersDatabase() {
        const QString folder = Paths::join(Paths::documents(), {u"ruk_orders_central"_s});
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto removeBlocker = qScopeGuard([&blocker] { blocker.remove(); });
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        QVERIFY(!page->isLoaded());
        MaintenanceSection section(page.get());
        const QString failure = u"Exception: Could not create the folder "_s + folder;
        QCOMPARE(runTool(section, *page, markAllTool), u"Failed to mark orders: "_s + failure);
        QCOMPARE(runTool(section, *page, cleanTool), u"Failed to clean invalid orders: "_s + failure);
        QCOMPARE(runTool(section, *page, resetTool), u"Failed to reset system: "_s + failure);
        QCOMPARE(callbacks.settingsChanged, 0);
    }

    // While the page's start waits behind a held worker it has its database service but no repository
    // yet: a confirmed clean-up does nothing and says nothing.
    void withoutTheRepositoryTheCleanUpDoesNothing() {
        storeOrders({sampleOrder(u"1"_s, sampleTime(0), 0)});
        MainScreenFixture::HeldDatabaseWorker worker;
        worker.holdFromNow();
        Callbacks callbacks;
        const auto page = openPage(callbacks);
        MaintenanceSection section(page.get());
        QSignalSpy messages(page.get(), &SettingsScreen::transientMessageRequested);
        AwaitableDialog *dialog = openDialog(section, cleanTool.button, cleanTool.dialog);
        QVERIFY(dialog);
        const QPointer<AwaitableDialog> open(dialog);
        dialog->acceptButton()->click();
        QTRY_VERIFY(!open);
        worker.letGo();
        QVERIFY(waitForLoad(*page));
        QCOMPARE(messages.size(), 0);
        QCOMPARE(countRows(u"orders"_s), 1);
    }

    // The page goes while a tool waits, for its dialog or for the database: the confirmed statement
    // still runs, but nothing is shown or called back, and the section, which outlives the page here,
    // stays usable.
    void aPageThatHasGoneHearsNothing_data() {
        QTest::addColumn<bool>("duringTheStatement");
        QTest::newRow("while the dialog is open") << false;
        QTest::newRow("while the statement runs") << true;
    }

    void aPageThatHasGoneHearsNothing() {
        QFETCH(bool, duringTheStatement);
        storeOrders({sampleOrder(u"1"_s, sampleTime(0))});
        Callbacks callbacks;
        auto page = openPage(callbacks);
        QVERIFY(waitForLoad(*page));
        MaintenanceSection section(page.get());
        AwaitableDialog *dialog = openDialog(section, markAllTool.button, markAllTool.dialog);
        QVERIFY(dialog);
        const QPointer<AwaitableDialog> open(dialog);
        MainScreenFixture::HeldDatabaseWorker worker;
        if (duringTheStatement) {
            worker.holdFromNow();
            dialog->acceptButton()->click();
            // The answer reaches the tool in a later turn; it then waits behind the held worker.
            QTRY_VERIFY(!open);
            page.reset();
            worker.letGo();
            QTRY_COMPARE(queryOrders(u"SELECT id FROM orders WHERE status = 'delivered'"_s).size(), 1);
        } else {
            page.reset();
            dialog->acceptButton()->click();
            QTRY_VERIFY(!open);
        }
        QCoreApplication::processEvents();
        QCOMPARE(callbacks.settingsChanged, 0);
        QVERIFY(openDialog(section, markAllTool.button, markAllTool.dialog));
    }

private:
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestMaintenanceSection)
#include "tst_maintenance_section.moc"
