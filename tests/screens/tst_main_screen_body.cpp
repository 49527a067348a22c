#include "screens/main_screen.h"

#include "controllers/main_controller.h"
#include "database/database_service.h"
#include "models/order_adapter.h"
#include "preferences/preference_store.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/settings_screen.h"
#include "services/routing/item_printer_names.h"
#include "settings/display_settings_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/fake_label_printer.h"
#include "support/order_samples.h"
#include "support/sql_fixture.h"
#include "support/test_main.h"
#include "utils/paths.h"
#include "widgets/card/ruk_card.h"
#include "widgets/header_widget.h"
#include "widgets/orders_grid.h"
#include "widgets/overlay/focused_order_overlay.h"
#include "widgets/overlay/overlay_item_card.h"
#include "widgets/rss_feed.h"
#include "widgets/toast_host.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "utils/await_all.h"

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The enlarged ticket's callbacks, which only the overlay calls.
struct MainScreenTestAccess {
    static void toggle(MainScreen &screen, int index) { screen._toggleFocusedItem(index); }
    static QCoro::Task<> deliver(MainScreen &screen) { return screen._deliverFocusedOrder(); }
};

namespace {

using State = MainScreenBody::State;

// An item whose metadata holds a text where a list of questions belongs: it cannot be converted.
Order unconvertibleOrder() {
    Order order = sampleOrder(u"bad"_s, sampleTime(0), 1);
    order.items[0].metadata = Json{{"mandatory_questions", "not a list"}};
    return order;
}

QString headerText(const MainScreen &screen, const QString &name) {
    const auto *label = screen.findChild<QLabel *>(name);
    return label && label->isVisibleTo(&screen) ? label->text() : u"(hidden)"_s;
}

OrdersGrid *gridOf(const MainScreen &screen) {
    return screen.findChild<OrdersGrid *>(u"orders_grid"_s);
}

// One rebuild of the whole screen, as a locale change gives it.
void rebuild(MainScreen &screen) {
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&screen, &change);
}

QString ordersDatabasePath() {
    return Paths::join(Paths::documents(), {u"ruk_orders_central"_s, u"orders.db"_s});
}

// The failure message of the screen's window, or "(none)".
QString shownFailure(const MainScreen &screen) {
    const auto *toast = screen.findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly);
    return toast && toast->isShowing() && toast->variant() == ToastHost::Variant::failure ? toast->text()
                                                                                          : u"(none)"_s;
}

QString lastMessage(const QSignalSpy &messages) {
    return messages.isEmpty()
               ? u"(none)"_s
               : messages.last().at(0).toString() + u" | "_s +
                     QString::number(messages.last().at(1).value<std::chrono::milliseconds>().count());
}

// One way of making the screen rebuild.
using Rebuild = std::function<void(MainScreen &, MainScreenFixture::Source &)>;

// The shell's page stack, for the screen alone.
struct TestNavigator {
    QStackedWidget pages;
    PageNavigator navigator() {
        return {.push = [this](QWidget *page) { pages.addWidget(page); },
                .pop =
                    [this](QWidget *page) {
                        pages.removeWidget(page);
                        page->deleteLater();
                    }};
    }
    SettingsScreen *page() const { return pages.findChild<SettingsScreen *>(); }
};

} // namespace

Q_DECLARE_METATYPE(Rebuild)

class TestMainScreenBody : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }

    void cleanup() { _world.end(); }

    void decidesTheBodyState_data() {
        QTest::addColumn<bool>("hasController");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("shown");
        QTest::addColumn<State>("state");
        QTest::newRow("no controller") << false << false << 0 << 0 << State::noController;
        QTest::newRow("loading, nothing held") << true << true << 0 << 0 << State::loading;
        QTest::newRow("loaded, nothing held") << true << false << 0 << 0 << State::empty;
        QTest::newRow("held, none converts") << true << false << 2 << 0 << State::conversionError;
        QTest::newRow("held, some convert") << true << false << 3 << 2 << State::grid;
        QTest::newRow("reloading with orders held") << true << true << 3 << 3 << State::grid;
    }

    void decidesTheBodyState() {
        QFETCH(bool, hasController);
        QFETCH(bool, loading);
        QFETCH(int, held);
        QFETCH(int, shown);
        QFETCH(State, state);
        QCOMPARE(MainScreenBody::decide(hasController, loading, held, shown), state);
    }

    void leavesOutOrdersThatDoNotConvert() {
        const QList<RukOrder> shown = DisplayOrders().of(
            {sampleOrder(u"A"_s, sampleTime(0)), unconvertibleOrder(), sampleOrder(u"B"_s, sampleTime(1))});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).orderId, u"A"_s);
        QCOMPARE(shown.at(1).orderId, u"B"_s);
    }

    // A reload hands over the orders again; a changed one gets a new ticket, an unchanged one its old.
    void convertsAChangedOrderAgain() {
        DisplayOrders tickets;
        const Order first = sampleOrder(u"A"_s, sampleTime(0));
        QCOMPARE(tickets.of({first}).at(0).items.at(0).isReady, false);
        Order readied = first;
        readied.items[0].isReady = true;
        QCOMPARE(tickets.of({readied, sampleOrder(u"B"_s, sampleTime(1))}).at(0).items.at(0).isReady, true);
        QCOMPARE(tickets.of({unconvertibleOrder()}).size(), 0);
        const QList<RukOrder> again = tickets.of({readied, unconvertibleOrder()});
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.at(0), OrderAdapter::toRukOrder(readied));
    }

    void shouldHaveDefaultValue() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QCOMPARE(screen.bodyState(), State::noController);
        auto *settingsButton = screen.findChild<QToolButton *>(u"settings_button"_s);
        QVERIFY(settingsButton);
        QCOMPARE(settingsButton->toolTip(), u"הגדרות"_s);
        auto *language = screen.findChild<QToolButton *>(u"language_button"_s);
        QCOMPARE(language->text(), u"עברית"_s);
        QCOMPARE(language->font().pixelSize(), 14);
        QStringList entries;
        for (const QAction *entry : language->menu()->actions())
            entries << entry->text() + (entry->isChecked() ? u" ✓"_s : QString());
        QCOMPARE(entries, (QStringList{u"עברית ✓"_s, u"English"_s, u"العربية"_s}));
        QCOMPARE(headerText(screen, u"header_title"_s).section(u" - "_s, 0, 0), u"מסך ראשי"_s);
        QVERIFY(source.start());
    }

    // The empty state's database line follows the health value; the reload button reloads.
    void showsTheEmptyState() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QCOMPARE(screen.bodyState(), State::empty);
        QVERIFY(screen.isDbHealthy());
        QVERIFY(screen.findChild<QLabel *>(u"body_db_status"_s)->text().contains(u"✅ תקין"_s));
        QSignalSpy changed(source.mainController(), &MainController::changed);
        QTest::mouseClick(screen.findChild<QWidget *>(u"body_refresh_button"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2, 2000);
        QVERIFY(!screen.findChild<QWidget *>(u"ticker_slot"_s)->isVisibleTo(&screen));
        QVERIFY(!screen.findChild<QWidget *>(u"overlay_slot"_s)->isVisibleTo(&screen));
    }

    void showsTheConversionError() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"C1"_s)));
        const auto dbService = std::make_shared<DatabaseService>();
        awaitOrFail(queryOrdersDatabase(dbService, u"UPDATE items SET metadata = ?"_s,
                                        {SqlValue(u"{\"mandatory_questions\": \"x\"}"_s)}));
        awaitOrFail(source.mainController()->loadOrders());
        QCOMPARE(screen.bodyState(), State::conversionError);
        QVERIFY(screen.findChild<QWidget *>(u"body_conversion_error"_s)->isVisibleTo(&screen));
    }

    void countersFollowRebuildsNotNotifications_data() {
        QTest::addColumn<Rebuild>("rebuildBy");
        QTest::newRow("locale change")
            << Rebuild{[](MainScreen &screen, MainScreenFixture::Source &) { rebuild(screen); }};
        QTest::newRow("health check unchanged")
            << Rebuild{[](MainScreen &, MainScreenFixture::Source &source) {
                   source.checkHealth(source.isDbHealthy());
               }};
        QTest::newRow("status change") << Rebuild{
            [](MainScreen &, MainScreenFixture::Source &source) { source.setStatusScreenActive(true); }};
        QTest::newRow("orders reloaded after an item update")
            << Rebuild{[](MainScreen &, MainScreenFixture::Source &source) {
                   emit source.ordersReloadedAfterItemUpdate();
               }};
    }

    // A notification redraws the grid at once; the counters wait for the next rebuild.
    void countersFollowRebuildsNotNotifications() {
        QFETCH(Rebuild, rebuildBy);
        MainScreenFixture::Source source;
        MainScreen screen(source);
        screen.resize(1280, 800);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"N1"_s)));
        QCOMPARE(screen.bodyState(), State::grid);
        QCOMPARE(gridOf(screen)->cardCount(), 1);
        QCOMPARE(headerText(screen, u"header_open_count"_s), u"(hidden)"_s);
        rebuildBy(screen, source);
        QCOMPARE(headerText(screen, u"header_open_count"_s), u"פתוחות: 1"_s);
        QCOMPARE(headerText(screen, u"header_ready_count"_s), u"(hidden)"_s);
    }

    void aFoldedReloadRefreshesTheGridOnce_data() {
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("itemUpdateRebuilds");
        QTest::newRow("one reload") << 1 << 0;
        QTest::newRow("three reloads asked together") << 3 << 0;
        QTest::newRow("three item updates") << 3 << 3;
    }

    // A reload's start shows the loading bar and leaves the cards; its end refreshes the grid once with
    // the final state, and the rebuilds after item updates refresh the counters only.
    void aFoldedReloadRefreshesTheGridOnce() {
        QFETCH(int, reloads);
        QFETCH(int, itemUpdateRebuilds);
        MainScreenFixture::Source source;
        MainScreen screen(source);
        screen.resize(1280, 800);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"N1"_s)));
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"N2"_s, 1)));
        MainController *const controller = source.mainController();
        controller->setReloadFold(std::chrono::seconds(1));
        awaitOrFail(
            queryOrdersDatabase(std::make_shared<DatabaseService>(), u"UPDATE items SET is_ready = 1"_s));
        QSignalSpy refreshes(gridOf(screen), &OrdersGrid::refreshed);
        const auto *loadingBar = screen.findChild<QWidget *>(u"grid_loading_bar"_s);
        awaitOrFail([&]() -> QCoro::Task<> {
            std::vector<QCoro::Task<>> running;
            for (int reload = 0; reload < reloads; ++reload)
                running.push_back(controller->loadOrders());
            CO_VERIFY(loadingBar->isVisibleTo(&screen));
            CO_COMPARE(refreshes.size(), 0);
            co_await awaitAll(running);
        }());
        for (int rebuild = 0; rebuild < itemUpdateRebuilds; ++rebuild)
            emit source.ordersReloadedAfterItemUpdate();
        QCOMPARE(refreshes.size(), 1);
        QVERIFY(!loadingBar->isVisibleTo(&screen));
        QCOMPARE(gridOf(screen)->cardCount(), 2);
        for (int index = 0; index < 2; ++index)
            QVERIFY(gridOf(screen)->cardInputsAt(index).order.items.at(0).isReady);
        QCOMPARE(headerText(screen, u"header_open_count"_s),
                 itemUpdateRebuilds ? u"פתוחות: 2"_s : u"(hidden)"_s);
    }

    void titleHiddenLeavesOnlyTheActions() {
        QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"main_show_screen_title"_s, false)));
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(!screen.findChild<HeaderWidget *>()->isVisibleTo(&screen));
        QVERIFY(screen.findChild<QWidget *>(u"settings_button"_s)->isVisibleTo(&screen));
        QVERIFY(screen.findChild<QWidget *>(u"language_button"_s)->isVisibleTo(&screen));
    }

    // The ticker slot shows over the grid only; without orders nothing of it is shown.
    void tickerSlotShowsInTheGridStateOnly() {
        PreferenceStore &preferences = PreferenceStore::instance();
        QVERIFY(awaitOrFail(preferences.setBool(u"show_rss_feed"_s, true)));
        QVERIFY(awaitOrFail(preferences.setString(u"rss_feed_url"_s, u"http://127.0.0.1:1/feed"_s)));
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        auto *ticker = screen.findChild<QWidget *>(u"ticker_slot"_s);
        QVERIFY(!ticker->isVisibleTo(&screen));
        QVERIFY(!ticker->findChild<RssFeed *>());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"T1"_s)));
        QVERIFY(ticker->isVisibleTo(&screen));
        const QPointer<RssFeed> feed = ticker->findChild<RssFeed *>();
        QVERIFY(feed);
        QCOMPARE(feed->feedUrl(), u"http://127.0.0.1:1/feed"_s);
        QVERIFY(feed->enabled());
        rebuild(screen);
        QCOMPARE(ticker->findChild<RssFeed *>(), feed.data());

        // The last ticket delivered leaves the grid state, and the ticker goes with it.
        const RukCardInputs inputs = gridOf(screen)->cardInputsAt(0);
        QVERIFY(awaitOrFail(inputs.callbacks.onDelivered(inputs.order)));
        QTRY_VERIFY(screen.bodyState() != State::grid);
        QVERIFY(!feed);
        QVERIFY(!ticker->isVisibleTo(&screen));
    }

    void cardsGetThePrintCallbacks_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("printOnTap");
        QTest::addColumn<bool>("orderCallback");
        QTest::addColumn<bool>("itemCallback");
        QTest::newRow("blank printer address") << true << u"  "_s << true << false << false;
        QTest::newRow("print on tap, printer disabled") << false << u"127.0.0.1"_s << true << false << false;
        QTest::newRow("printer only") << true << u"127.0.0.1"_s << false << true << false;
        QTest::newRow("printer and print on tap") << true << u"127.0.0.1"_s << true << true << true;
    }

    void cardsGetThePrintCallbacks() {
        QFETCH(bool, enabled);
        QFETCH(QString, ip);
        QFETCH(bool, printOnTap);
        QFETCH(bool, orderCallback);
        QFETCH(bool, itemCallback);
        FakeLabelPrinter printer;
        QVERIFY(printer.listen());
        PreferenceStore &preferences = PreferenceStore::instance();
        QVERIFY(awaitOrFail(preferences.setBool(u"label_printer_enabled"_s, enabled)));
        QVERIFY(awaitOrFail(preferences.setString(u"label_printer_ip"_s, ip)));
        QVERIFY(awaitOrFail(preferences.setInt(u"label_printer_port"_s, printer.port())));
        QVERIFY(awaitOrFail(preferences.setBool(u"print_single_ruk_on_item_tap"_s, printOnTap)));
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"P1"_s)));
        const RukCardInputs inputs = gridOf(screen)->cardInputsAt(0);
        QCOMPARE(bool(inputs.callbacks.onPrintOrderLabels), orderCallback);
        QCOMPARE(bool(inputs.callbacks.onPrintItem), itemCallback);
        QCOMPARE(inputs.printSingleItemOnTap, itemCallback);
        if (!itemCallback)
            return;
        QSignalSpy messages(&screen, &MainScreen::transientMessageRequested);
        QCOMPARE(awaitOrFail(inputs.callbacks.onPrintItem(inputs.order, inputs.order.items.first())),
                 std::optional(true));
        QCOMPARE(lastMessage(messages), u"✅ הודפס קוז | 2000"_s);
        QCOMPARE(printer.connections().size(), 1);
    }

    // Settings written over the network can be anything; the grid still gives every card a usable cell.
    void oddSettingsStillGiveAUsableGrid_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("1000 columns, row height 0, font size 0") << 1000 << 0.0 << 0.0;
        QTest::newRow("-3 columns, row height -1") << -3 << -1.0 << 14.0;
        QTest::newRow("0 columns, huge row height") << 0 << 1e12 << 14.0;
    }

    void oddSettingsStillGiveAUsableGrid() {
        QFETCH(int, columns);
        QFETCH(double, rowHeight);
        QFETCH(double, fontSize);
        PreferenceStore &preferences = PreferenceStore::instance();
        QVERIFY(awaitOrFail(preferences.setInt(u"grid_columns"_s, columns)));
        QVERIFY(awaitOrFail(preferences.setDouble(u"row_height"_s, rowHeight)));
        QVERIFY(awaitOrFail(preferences.setDouble(u"ruk_font_size"_s, fontSize)));
        MainScreenFixture::Source source;
        MainScreen screen(source);
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"O1"_s)));
        QCOMPARE(screen.bodyState(), State::grid);
        const QRect cell = gridOf(screen)->cardAt(0)->geometry();
        QVERIFY(cell.width() >= 1 && cell.height() >= 1);
        QVERIFY(gridOf(screen)->cardAt(0)->isVisible());
    }

    // An order without an order id is found under its invoice id: the controller reloads after asking
    // the message service, which it does only for a stored order.
    void customerMessageGoesByTheOrderKey() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(QString())));
        const RukCardInputs inputs = gridOf(screen)->cardInputsAt(0);
        QVERIFY(inputs.order.orderId.isEmpty());
        QSignalSpy messages(&screen, &MainScreen::transientMessageRequested);
        QSignalSpy changed(source.mainController(), &MainController::changed);
        QVERIFY(awaitOrFail(inputs.callbacks.onReadyItemCustomerNotification(inputs.order, 1)));
        QCOMPARE(lastMessage(messages), u"Customer SMS failed to send | 2000"_s);
        QVERIFY(changed.size() >= 2);
    }

    void cardSavesReachTheDatabase() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"S1"_s)));
        const RukCardInputs inputs = gridOf(screen)->cardInputsAt(0);
        const OrderPrimaryActionState before = inputs.callbacks.resolvePrimaryAction(inputs.order);
        QCOMPARE(before, source.mainController()->getPrimaryActionState(
                             OrderAdapter::fromRukOrder(inputs.order), false));
        RukOrder ready = inputs.order;
        ready.items[0].isReady = true;
        // Answers are kept, but a changed ready flag is a different question.
        QCOMPARE(inputs.callbacks.resolvePrimaryAction(ready),
                 (OrderPrimaryActionState{.visible = true, .enabled = true}));
        QCOMPARE(inputs.callbacks.resolvePrimaryAction(inputs.order), before);
        QVERIFY(!before.visible);
        QVERIFY(awaitOrFail(inputs.callbacks.onOrderUpdated(ready)));
        QVERIFY(source.mainController()->orders().first().items.first().isReady);
        QVERIFY(awaitOrFail(inputs.callbacks.onDelivered(gridOf(screen)->cardInputsAt(0).order)));
        QVERIFY(source.mainController()->orders().isEmpty());
        QCOMPARE(screen.bodyState(), State::empty);
    }

    // Another program holds the database: the tap's save fails. The card and the enlarged ticket show
    // the stored order again and say that the change was not saved; the order stays open, so no ready
    // message goes out.
    void aTapThatWasNotSavedIsNotShownAsSaved_data() {
        QTest::addColumn<bool>("enlarged");
        QTest::newRow("a card's line") << false;
        QTest::newRow("a line of the enlarged ticket") << true;
    }

    void aTapThatWasNotSavedIsNotShownAsSaved() {
        QFETCH(bool, enlarged);
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"L1"_s)));
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        RukCard *const card = gridOf(screen)->cardAt(0);
        QSignalSpy messages(&screen, &MainScreen::transientMessageRequested);
        ConsoleCapture console;
        const ExclusiveDatabaseLock lock(ordersDatabasePath());
        QVERIFY(lock.isHeld());
        if (enlarged) {
            gridOf(screen)->cardInputsAt(0).callbacks.onShowEnlarged(card->currentOrder());
            MainScreenTestAccess::toggle(screen, 0);
            QVERIFY(screen.focusedOrder()->items.first().isReady);
            QTRY_COMPARE_WITH_TIMEOUT(shownFailure(screen), u"השינוי לא נשמר"_s, 5000);
            QVERIFY(!screen.focusedOrder()->items.first().isReady);
        } else {
            QTest::mouseClick(card->findChild<QWidget *>(u"card_item_0"_s), Qt::LeftButton);
            QVERIFY(card->currentOrder().items.first().isReady);
            QTRY_COMPARE_WITH_TIMEOUT(shownFailure(screen), u"השינוי לא נשמר"_s, 5000);
            QVERIFY(!card->currentOrder().items.first().isReady);
        }
        QVERIFY(console.contains(u"database is locked"_s));
        QVERIFY(!source.mainController()->orders().first().items.first().isReady);
        QCOMPARE(messages.size(), 0);
    }

    // The enlarged ticket is a copy: the overlay's toggles change it, stale indices do nothing, and the
    // delivered close clears it after the save.
    void enlargedTicketFollowsItsCallbacks() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"F1"_s)));
        const RukCardInputs inputs = gridOf(screen)->cardInputsAt(0);
        auto *overlay = screen.findChild<QWidget *>(u"overlay_slot"_s);
        QVERIFY(!overlay->isVisibleTo(&screen));
        inputs.callbacks.onShowEnlarged(inputs.order);
        QVERIFY(screen.focusedOrder());
        QVERIFY(overlay->isVisibleTo(&screen));
        const QPointer<FocusedOrderOverlay> enlarged = overlay->findChild<FocusedOrderOverlay *>();
        QVERIFY(enlarged);
        QVERIFY(enlarged->model().title.contains(inputs.order.invoiceId));
        QCOMPARE(enlarged->itemCards().size(), inputs.order.items.size());

        for (const int stale : {-1, 1, 7})
            MainScreenTestAccess::toggle(screen, stale);
        QVERIFY(!screen.focusedOrder()->items.first().isReady);
        MainScreenTestAccess::toggle(screen, 0);
        QVERIFY(screen.focusedOrder()->items.first().isReady);
        // The same overlay shows the toggled copy.
        QCOMPARE(overlay->findChild<FocusedOrderOverlay *>(), enlarged.data());
        QVERIFY(enlarged->itemCards().first()->inputs().item.isReady);
        QTRY_VERIFY_WITH_TIMEOUT(source.mainController()->orders().first().items.first().isReady, 2000);

        QVERIFY(awaitOrFail(MainScreenTestAccess::deliver(screen)));
        QVERIFY(!screen.focusedOrder());
        QVERIFY(source.mainController()->orders().isEmpty());
        QVERIFY(!overlay->isVisibleTo(&screen));
        QTRY_VERIFY(!enlarged);
        QTRY_COMPARE(ItemPrinterNames::runningLookUps(), 0);
    }

    void closingTheEnlargedTicketClearsIt() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(MainScreenFixture::orderBody(u"F2"_s)));
        const RukCardInputs inputs = gridOf(screen)->cardInputsAt(0);
        inputs.callbacks.onShowEnlarged(inputs.order);
        // The overlay's own close button.
        auto *close = screen.findChild<QWidget *>(u"overlay_close"_s);
        QVERIFY(close);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!screen.focusedOrder());
        QVERIFY(!screen.findChild<QWidget *>(u"overlay_slot"_s)->isVisibleTo(&screen));
        QTRY_VERIFY(!screen.findChild<FocusedOrderOverlay *>());
        QTRY_COMPARE(ItemPrinterNames::runningLookUps(), 0);
    }

    // Back gives no result: the settings reload, the orders do not. Left while it still loads, the page
    // saves nothing, so what was stored meanwhile is what the screen reads.
    void settingsBackReloadsTheSettingsOnly() {
        TestNavigator pages;
        MainScreenFixture::Source source;
        MainScreen screen(source, {.navigator = pages.navigator()});
        QVERIFY(source.start());
        QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"main_screen_title"_s, u"בר"_s)));
        QVERIFY(awaitOrFail(setGridColumns(3)));
        QSignalSpy changed(source.mainController(), &MainController::changed);
        QTest::mouseClick(screen.findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
        QVERIFY(pages.page());
        QVERIFY(pages.page()->isLoading());

        QTest::mouseClick(pages.page()->findChild<QWidget *>(u"settings_back"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen.screenTitle(), u"בר"_s, 2000);
        QCOMPARE(screen.displaySettings().gridColumns, 3);
        QCOMPARE(changed.size(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!pages.page(), 1000);
    }

    void settingsResultTrueReloadsTheOrders() {
        TestNavigator pages;
        MainScreenFixture::Source source;
        MainScreen screen(source, {.navigator = pages.navigator()});
        QVERIFY(source.start());
        QTest::mouseClick(screen.findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
        QSignalSpy changed(source.mainController(), &MainController::changed);
        QVERIFY(awaitOrFail(setGridColumns(5)));
        pages.page()->finish(true);
        QTRY_COMPARE_WITH_TIMEOUT(screen.displaySettings().gridColumns, 5, 2000);
        QVERIFY(changed.size() >= 2);
    }

    // The page's change report reloads the settings, rebuilds, then reloads the orders; the theme
    // callback is the shell's own.
    void settingsChangeReloadsEverything() {
        TestNavigator pages;
        QList<AppThemeKey> themes;
        MainScreenFixture::Source source;
        MainScreen screen(source, {.onThemeChanged = [&themes](AppThemeKey key) { themes.append(key); },
                                   .navigator = pages.navigator()});
        QVERIFY(source.start());
        QTest::mouseClick(screen.findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
        SettingsScreen *const page = pages.page();
        QVERIFY(awaitOrFail(setGridColumns(6)));
        QVERIFY(awaitOrFail(PreferenceStore::instance().setBool(u"main_show_screen_title"_s, false)));
        QSignalSpy changed(source.mainController(), &MainController::changed);
        QVERIFY(awaitOrFail(page->onSettingsChanged()()));
        QCOMPARE(screen.displaySettings().gridColumns, 6);
        QVERIFY(!screen.showScreenTitle());
        QVERIFY(!screen.findChild<HeaderWidget *>()->isVisibleTo(&screen));
        QVERIFY(changed.size() >= 2);
        page->onThemeChanged()(AppThemeKey::israeliNature);
        QCOMPARE(themes, QList<AppThemeKey>{AppThemeKey::israeliNature});
    }

private:
    // Through a settings object of its own attached to the orders database, as the settings page does.
    static QCoro::Task<> setGridColumns(int columns) {
        DatabaseService dbService;
        DisplaySettingsService settings;
        co_await settings.initialize(&dbService);
        co_await settings.setColumns(columns);
    }

    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestMainScreenBody)
#include "tst_main_screen_body.moc"
