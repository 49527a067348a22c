#include "screens/settings/sections/orders_history_tab.h"

#include "database/database_queue.h"
#include "database/order_repository.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/models/order_history_card_model.h"
#include "screens/settings/models/order_history_filter.h"
#include "screens/settings/models/order_history_list_model.h"
#include "screens/settings/models/orders_history_search.h"
#include "screens/settings/sections/order_json_dialog.h"
#include "screens/settings/sections/orders_history_list.h"
#include "screens/settings/sections/orders_history_search_dialog.h"
#include "screens/settings/settings_screen.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/scoped_settings_page_environment.h"
#include "support/test_data.h"
#include "support/test_main.h"
#include "support/touch_drag.h"
#include "utils/app_clock.h"
#include "utils/formatters.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDate fixedToday(2025, 3, 3);

DateTime at(QDate day, int hour, int minute = 0) {
    return *DateTime::fromParts(day, (hour * 60 + minute) * 60'000'000LL, false);
}

// The stored history: 55 older orders on 1 March, three on 2 March with the texts the filters look
// at, and one open order of "today" (3 March): 59 in all, so the newest 50 leave some out.
QList<Order> historyOrders() {
    QList<Order> orders;
    for (int number = 1; number <= 55; ++number) {
        Order order = sampleOrder(u"N%1"_s.arg(number, 2, 10, QLatin1Char('0')), sampleTime(number), 1);
        order.status = u"delivered"_s;
        order.isCompleted = true;
        orders.append(order);
    }
    Order first = sampleOrder(u"A1"_s, at({2025, 3, 2}, 9));
    first.invoiceId = u"inv-abc7"_s;
    first.customerName = u"דנה כהן"_s;
    first.customerPhone = u"050-1234567"_s;
    first.branchName = u"תל אביב"_s;
    Order second = sampleOrder(u"B2"_s, at({2025, 3, 2}, 12));
    second.phoneIndexed = u"0529876543"_s;
    Order third = sampleOrder(u"C3"_s, at({2025, 3, 2}, 18, 30));
    third.customerPhone = u"0529876543"_s;
    third.status = u"delivered"_s;
    third.isCompleted = true;
    third.completedAt = at({2025, 3, 2}, 19, 5);
    orders << first << second << third << sampleOrder(u"T1"_s, at(fixedToday, 8));
    return orders;
}

std::shared_ptr<OrderRepository> newRepository() {
    return std::make_shared<OrderRepository>(std::make_shared<DatabaseService>(),
                                             std::make_shared<DatabaseQueue>(),
                                             std::make_shared<FixedRoutingLookup>());
}

[[nodiscard]] bool store(const QList<Order> &orders) {
    const std::shared_ptr<OrderRepository> repository = newRepository();
    for (const Order &order : orders) {
        if (!awaitOrFail(repository->saveOrder(order)))
            return false;
    }
    return true;
}

QStringList keysShown(const OrderHistoryListModel &model) {
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.line(row).id;
    return keys;
}

QStringList newestFirst(QStringList keys) {
    std::reverse(keys.begin(), keys.end());
    return keys;
}

QStringList bulkKeys(int from, int to) {
    QStringList keys;
    for (int number = from; number <= to; ++number)
        keys << u"N%1"_s.arg(number, 2, 10, QLatin1Char('0'));
    return keys;
}

// What the history shows under its bar: the progress, the empty text or the list.
int shownPage(const OrdersHistoryWidget &view) {
    return view.findChild<QStackedWidget *>(u"history_body"_s)->currentIndex();
}

[[nodiscard]] bool waitForRead(QSignalSpy &reads, int count = 1) {
    return QTest::qWaitFor([&] { return reads.count() >= count; }, 10000);
}

OrderHistoryRow rowOf(const QString &key, std::optional<QString> name, std::optional<QString> branch) {
    Order order = sampleOrder(key, at({2025, 3, 5}, 7, 4));
    order.customerName = std::move(name);
    order.branchName = std::move(branch);
    order.amount = 97.8;
    return OrderHistoryRow::fromOrder(order);
}

// The page's history tab, made when it is shown once the page has its repository.
OrdersHistoryWidget *historyOf(SettingsScreen &page) {
    page.findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::historyTab);
    OrdersHistoryWidget *view = nullptr;
    const bool loaded = QTest::qWaitFor(
        [&] { return (view = page.findChild<OrdersHistoryWidget *>()) && !view->isLoading(); }, 10000);
    return loaded ? view : nullptr;
}

// Presses the card's restore button and answers the dialog.
void askRestore(OrdersHistoryWidget &view, const QString &key, bool confirm) {
    OrdersHistoryList *list = view.findChild<OrdersHistoryList *>();
    OrderHistoryCard *card = list->cardShowing(key);
    QVERIFY(card);
    card->findChild<QToolButton *>(u"history_card_restore"_s)->click();
    QWidget *dialog = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] { return (dialog = view.window()->findChild<QWidget *>(u"history_restore_dialog"_s)); }));
    dialog->findChild<QPushButton *>(confirm ? u"dialog_accept"_s : u"dialog_reject"_s)->click();
}

std::optional<Order> storedOrder(const QString &key) {
    return awaitOrFail(newRepository()->getOrderById(key)).value_or(std::nullopt);
}

} // namespace

class TestOrdersHistory : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(_world.start());
        _environment = std::make_unique<ScopedSettingsPageEnvironment>();
        AppClock::fix(QDateTime(fixedToday, QTime(12, 0)));
        _environment->environment().localAddress = []() -> QCoro::Task<std::optional<QString>> {
            co_return u"10.1.2.3"_s;
        };
    }

    void cleanup() {
        _environment.reset();
        AppClock::release();
        _world.end();
    }

    // Pure rules first.
    void formatsDateAndTwoDigitHour_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning: hour padded, day and month not")
            << u"2025-03-05T09:07:59.999"_s << u"5/3/2025 09:07"_s;
        QTest::newRow("midnight") << u"2025-12-31T00:00:00.000"_s << u"31/12/2025 00:00"_s;
        QTest::newRow("UTC as held, no zone change") << u"2025-03-05T23:30:00.000Z"_s << u"5/3/2025 23:30"_s;
    }

    void formatsDateAndTwoDigitHour() {
        QFETCH(QString, time);
        QFETCH(QString, expected);
        QCOMPARE(Formatters::formatDateTimeTwoDigitHour(*DateTime::parse(time)), expected);
    }

    void showsClosedCardFromItsLine_data() {
        QTest::addColumn<OrderHistoryRow>("row");
        QTest::addColumn<QStringList>("subtitle");
        QTest::newRow("name and branch")
            << rowOf(u"K1"_s, u"דנה"_s, u"חיפה"_s)
            << QStringList{u"5/3/2025 07:04"_s, u"לקוח: דנה"_s, u"סניף: חיפה"_s, u"סכום: 97.80 ILS"_s};
        QTest::newRow("neither") << rowOf(u"K1"_s, std::nullopt, std::nullopt)
                                 << QStringList{u"5/3/2025 07:04"_s, u"סכום: 97.80 ILS"_s};
        QTest::newRow("an empty name is set")
            << rowOf(u"K1"_s, u""_s, std::nullopt)
            << QStringList{u"5/3/2025 07:04"_s, u"לקוח: "_s, u"סכום: 97.80 ILS"_s};
    }

    void showsClosedCardFromItsLine() {
        QFETCH(OrderHistoryRow, row);
        QFETCH(QStringList, subtitle);
        const OrderHistoryCardModel card = OrderHistoryCardModel::fromRow(row);
        QCOMPARE(card.title, u"הזמנה K1"_s);
        QCOMPARE(card.subtitleLines, subtitle);
        QVERIFY(!card.completed);
    }

    void showsOpenedRowsWhenSet() {
        Order order = historyOrders().at(57);
        QCOMPARE(order.id, u"C3"_s);
        order.malvoId = u""_s;
        order.posName = u"קופה 2"_s;
        order.items[0].quantity = 3;
        const QList<OrderHistoryInfoRow> expected = {
            {u"מספר הזמנה"_s, u"C3"_s},         {u"מספר חשבונית"_s, u"inv-C3"_s}, {u"Malvo ID"_s, u""_s},
            {u"טלפון"_s, u"0529876543"_s},      {u"קופה"_s, u"קופה 2"_s},         {u"סכום"_s, u"42.50 ILS"_s},
            {u"שיטת משלוח"_s, u"takeaway"_s},   {u"סטטוס"_s, u"delivered"_s},     {u"הושלם"_s, u"כן"_s},
            {u"הושלם ב"_s, u"2/3/2025 19:05"_s}};
        QCOMPARE(OrderHistoryCardModel::infoRows(order), expected);
        QCOMPARE(OrderHistoryCardModel::itemsTitle(order), u"פריטים (2):"_s);
        const QList<OrderHistoryItemLine> lines = {{u"3x שקשוקה 1"_s, u"31.50 ILS"_s},
                                                   {u"1x שקשוקה 2"_s, u"10.50 ILS"_s}};
        QCOMPARE(OrderHistoryCardModel::itemLines(order), lines);
    }

    void writesJsonAsGoldenFile() {
        Order order = historyOrders().at(55);
        order.rawJson = Json{{"order_id", "A1"}, {"note", "בלי בצל"}};
        const QString json = OrderHistoryCardModel::jsonText(order);
        QCOMPARE(json, QString::fromUtf8(testDataFile(u"history/order_json.txt"_s)).trimmed());
    }

    void restoresCopyAsActive() {
        Order order = historyOrders().at(57);
        order.items[0].isReady = true;
        order.items[0].readyAt = at({2025, 3, 2}, 18, 40);
        const DateTime now = at(fixedToday, 11);
        const Order copy = OrderHistoryCardModel::restoredCopy(order, now);
        QCOMPARE(copy.status, u"preparing"_s);
        QVERIFY(!copy.isCompleted);
        QVERIFY(copy.isRestored);
        QCOMPARE(copy.createdAt, now);
        QCOMPARE(copy.updatedAt, now);
        QCOMPARE(copy.completedAt, order.completedAt);
        QVERIFY(!copy.items[0].isReady);
        QCOMPARE(copy.items[0].readyAt, order.items[0].readyAt);
    }

    void turnsSearchIntoWholeDays() {
        const OrdersHistorySearch search{.customerPhone = OrdersHistorySearch::given(u"  0529 "_s),
                                         .fromDate = QDate(2025, 3, 2),
                                         .toDate = QDate(2025, 3, 2)};
        QCOMPARE(search.customerPhone, u"0529"_s);
        QCOMPARE(OrdersHistorySearch::given(u" \t"_s), std::nullopt);
        const OrderSearch repositorySearch = search.toOrderSearch();
        QCOMPARE(repositorySearch.fromDate->toIsoString(), u"2025-03-02T00:00:00.000"_s);
        QCOMPARE(repositorySearch.toDate->toIsoString(), u"2025-03-02T23:59:59.999999"_s);
        QCOMPARE(OrdersHistorySearch::firstPickableDay(fixedToday), QDate(2025, 2, 1));
        QCOMPARE(OrdersHistorySearch::initialDay(std::nullopt, fixedToday), fixedToday);
    }

    // The model's bookkeeping is checked by Qt's tester through resets and filters.
    void listModelKeepsItsRows() {
        OrderHistoryListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<OrderHistoryRow> lines;
        for (const Order &order : historyOrders())
            lines.append(OrderHistoryRow::fromOrder(order));
        const OrderHistoryListModel::Rows replaced =
            model.setRows(std::make_shared<const QList<OrderHistoryRow>>(lines));
        QVERIFY(replaced->isEmpty());
        QCOMPARE(model.rowCount(), 59);
        OrderHistoryFilterRun run(model.rows(), OrderHistoryFilter::normalizedQuery(u" 0529 "_s));
        while (!run.step(7)) {
        }
        model.setShown(run.takeFound());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"הזמנה C3"_s);
        QCOMPARE(model.data(model.index(0, 0), OrderHistoryListModel::idRole).toString(), u"C3"_s);
        model.setShown(std::nullopt);
        QCOMPARE(model.rowCount(), 59);
    }

    // The view.
    void shouldHaveDefaultValue() {
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        QVERIFY(view.isLoading());
        QCOMPARE(shownPage(view), 0);
        auto *field = view.findChild<QLineEdit *>(u"history_search_field"_s);
        QCOMPARE(field->placeholderText(), u"מספר הזמנה, חשבונית, לקוח, טלפון..."_s);
        QCOMPARE(field->accessibleName(), u"חיפוש מהיר"_s);
        QVERIFY(field->text().isEmpty());
        for (const auto &[name, tooltip] :
             {std::pair(u"history_advanced_search"_s, u"חיפוש מתקדם"_s), {u"history_refresh"_s, u"רענן"_s}}) {
            auto *button = view.findChild<QToolButton *>(name);
            QCOMPARE(button->toolTip(), tooltip);
            QCOMPARE(button->accessibleName(), tooltip);
            QVERIFY(button->isEnabled());
            QVERIFY(button->minimumHeight() >= 48);
        }
        QVERIFY(!view.findChild<QAction *>(u"history_search_clear"_s)->isVisible());
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        QCOMPARE(view.model().rowCount(), 50);
        QCOMPARE(view.model().line(0).id, u"T1"_s);
        QCOMPARE(shownPage(view), 2);
    }

    void showsEmptyHistory() {
        OrdersHistoryWidget view(newRepository(), {});
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        QCOMPARE(shownPage(view), 1);
        QCOMPARE(view.findChild<QLabel *>(u"history_empty_text"_s)->text(), u"אין הזמנות"_s);
    }

    void filtersQuickly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("capital Latin letters find small ones, blanks around ignored")
            << u"  INV-ABC "_s << QStringList{u"A1"_s};
        QTest::newRow("a number finds the customer phone, not the indexed phone")
            << u"0529"_s << QStringList{u"C3"_s};
        QTest::newRow("part of a customer name") << u"דנה"_s << QStringList{u"A1"_s};
        QTest::newRow("the branch") << u"תל"_s << QStringList{u"A1"_s};
        QTest::newRow("nothing found") << u"zz"_s << QStringList{};
        QTest::newRow("blanks only: everything")
            << u"   "_s << newestFirst(bulkKeys(10, 55) << u"A1"_s << u"B2"_s << u"C3"_s << u"T1"_s);
    }

    void filtersQuickly() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        QSignalSpy applied(&view, &OrdersHistoryWidget::filterApplied);
        view.findChild<QLineEdit *>(u"history_search_field"_s)->setText(typed);
        QVERIFY(QTest::qWaitFor([&] { return applied.count() == 1; }));
        QCOMPARE(keysShown(view.model()), expected);
        QCOMPARE(view.searchQuery(), typed.trimmed().toLower());
        QCOMPARE(view.findChild<QAction *>(u"history_search_clear"_s)->isVisible(),
                 !view.searchQuery().isEmpty());
        if (expected.isEmpty()) {
            QCOMPARE(shownPage(view), 1);
            QCOMPARE(view.findChild<QLabel *>(u"history_empty_text"_s)->text(), u"לא נמצאו הזמנות"_s);
        }
    }

    // A closed card of four subtitle lines stands taller than one of two, and neither is squeezed below
    // what its lines need (every closed card was measured as one of two lines).
    void givesEachClosedCardTheHeightOfItsLines() {
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        view.resize(1280, 800);
        view.show();
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        const OrdersHistoryList *list = view.findChild<OrdersHistoryList *>();
        const OrderHistoryCard *fourLines = nullptr;
        const OrderHistoryCard *twoLines = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            return (fourLines = list->cardShowing(u"A1"_s)) && (twoLines = list->cardShowing(u"B2"_s));
        }));
        for (const OrderHistoryCard *card : {fourLines, twoLines}) {
            const int needed =
                card->hasHeightForWidth() ? card->heightForWidth(card->width()) : card->sizeHint().height();
            QCOMPARE_GE(card->height(), needed);
        }
        QCOMPARE_GT(fourLines->height(), twoLines->height());
    }

    // After a refresh all 50 show while the old text stays; one more character filters them again.
    void refreshKeepsTheQueryUnapplied() {
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        QSignalSpy applied(&view, &OrdersHistoryWidget::filterApplied);
        auto *field = view.findChild<QLineEdit *>(u"history_search_field"_s);
        field->setText(u"inv-a"_s);
        QVERIFY(QTest::qWaitFor([&] { return applied.count() == 1; }));
        QCOMPARE(keysShown(view.model()), QStringList{u"A1"_s});
        view.findChild<QToolButton *>(u"history_refresh"_s)->click();
        QVERIFY(view.isLoading());
        QVERIFY(waitForRead(reads, 2));
        QCOMPARE(view.model().rowCount(), 50);
        QCOMPARE(field->text(), u"inv-a"_s);
        field->setText(u"inv-ab"_s);
        QVERIFY(QTest::qWaitFor([&] { return applied.count() == 2; }));
        QCOMPARE(keysShown(view.model()), QStringList{u"A1"_s});
    }

    void loadFailureKeepsTheLists() {
        QVERIFY(store(historyOrders()));
        ConsoleCapture console;
        OrdersHistoryWidget view(newRepository(), {});
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        QSignalSpy messages(&view, &OrdersHistoryWidget::transientMessageRequested);
        _environment->environment().historyLoadTimeout = 0ms;
        view.findChild<QToolButton *>(u"history_refresh"_s)->click();
        QVERIFY(waitForRead(reads, 2));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages[0][0].toString(),
                 u"שגיאה בטעינת הזמנות: Exception: טעינת ההיסטוריה ארכה יותר מדי זמן. נסה שוב."_s);
        QCOMPARE(messages[0][1].value<std::chrono::milliseconds>(), 5000ms);
        QCOMPARE(view.model().rowCount(), 50);
        QVERIFY(!view.isLoading());
        QVERIFY(console.lines().contains(u"_OrdersHistoryWidget: Timeout loading orders after 30 seconds"_s));
        QVERIFY(console.lines().contains(u"_OrdersHistoryWidget: Loading recent orders..."_s));
    }

    void searchesTheWholeHistory_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<std::optional<QDate>>("from");
        QTest::addColumn<std::optional<QDate>>("to");
        QTest::addColumn<QStringList>("expected");
        const QDate second(2025, 3, 2);
        QTest::newRow("nothing given: every order, beyond the 50")
            << QString() << std::optional<QDate>() << std::optional<QDate>()
            << newestFirst(bulkKeys(1, 55) << u"A1"_s << u"B2"_s << u"C3"_s << u"T1"_s);
        QTest::newRow("one day as both dates") << QString() << std::optional(second) << std::optional(second)
                                               << QStringList{u"C3"_s, u"B2"_s, u"A1"_s};
        QTest::newRow("today as to-date includes today")
            << QString() << std::optional(second) << std::optional(fixedToday)
            << QStringList{u"T1"_s, u"C3"_s, u"B2"_s, u"A1"_s};
        QTest::newRow("the phone finds the indexed phone too")
            << u"0529"_s << std::optional<QDate>() << std::optional<QDate>() << QStringList{u"C3"_s, u"B2"_s};
        QTest::newRow("from-date after the to-date")
            << QString() << std::optional(fixedToday) << std::optional(second) << QStringList{};
    }

    void searchesTheWholeHistory() {
        QFETCH(QString, phone);
        QFETCH(std::optional<QDate>, from);
        QFETCH(std::optional<QDate>, to);
        QFETCH(QStringList, expected);
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        view.findChild<QLineEdit *>(u"history_search_field"_s)->setText(u"zz"_s);
        view.findChild<QToolButton *>(u"history_advanced_search"_s)->click();
        OrdersHistorySearchDialog *dialog = view.findChild<OrdersHistorySearchDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLineEdit *>(u"history_search_order_id"_s)->text().isEmpty());
        dialog->findChild<QLineEdit *>(u"history_search_customer_phone"_s)->setText(phone);
        for (const auto &[entry, day] :
             {std::pair(u"history_search_from_date"_s, from), {u"history_search_to_date"_s, to}}) {
            if (!day)
                continue;
            dialog->findChild<QPushButton *>(entry)->click();
            QCalendarWidget *calendar = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (calendar = dialog->findChild<QCalendarWidget *>()); }));
            QCOMPARE(calendar->maximumDate(), fixedToday);
            QCOMPARE(calendar->minimumDate(), QDate(2025, 2, 1));
            emit calendar->clicked(*day);
            QVERIFY(QTest::qWaitFor([&] {
                return dialog->findChild<QPushButton *>(entry)->text() == Formatters::formatDate(*day);
            }));
            QVERIFY(QTest::qWaitFor([&] { return !dialog->findChild<QCalendarWidget *>(); }));
        }
        dialog->findChild<QPushButton *>(u"history_search_accept"_s)->click();
        QVERIFY(waitForRead(reads, 2));
        QCOMPARE(keysShown(view.model()), expected);
        // The quick filter's text stays, unapplied.
        QCOMPARE(view.findChild<QLineEdit *>(u"history_search_field"_s)->text(), u"zz"_s);
    }

    void cancelledSearchChangesNothing() {
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        view.findChild<QToolButton *>(u"history_advanced_search"_s)->click();
        auto *dialog = view.findChild<OrdersHistorySearchDialog *>();
        dialog->findChild<QLineEdit *>(u"history_search_order_id"_s)->setText(u"A1"_s);
        dialog->findChild<QPushButton *>(u"history_search_cancel"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !view.findChild<OrdersHistorySearchDialog *>(); }));
        QCOMPARE(reads.count(), 1);
        QCOMPARE(view.model().rowCount(), 50);
    }

    void showsAndCopiesJson() {
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        view.resize(900, 700);
        view.show();
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        QSignalSpy messages(&view, &OrdersHistoryWidget::transientMessageRequested);
        OrderHistoryCard *card = view.findChild<OrdersHistoryList *>()->cardShowing(u"T1"_s);
        QVERIFY(card);
        const QString expected = OrderHistoryCardModel::jsonText(*storedOrder(u"T1"_s));
        card->findChild<QToolButton *>(u"history_card_copy"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return messages.count() == 1; }));
        QCOMPARE(QApplication::clipboard()->text(), expected);
        QCOMPARE(messages[0][0].toString(), u"JSON הועתק ללוח"_s);
        QCOMPARE(messages[0][1].value<std::chrono::milliseconds>(), 4000ms);
        QApplication::clipboard()->clear();
        card->findChild<QToolButton *>(u"history_card_json"_s)->click();
        OrderJsonDialog *dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (dialog = view.findChild<OrderJsonDialog *>()); }));
        QCOMPARE(dialog->accessibleName(), u"JSON - הזמנה T1"_s);
        dialog->findChild<QPushButton *>(u"history_json_copy"_s)->click();
        QCOMPARE(QApplication::clipboard()->text(), expected);
        QCOMPARE(messages.count(), 2);
        QVERIFY(dialog->isVisible());
        dialog->findChild<QPushButton *>(u"history_json_close"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !view.findChild<OrderJsonDialog *>(); }));
    }

    // A delivered order comes back as a new, active one; the page closes with true right after the
    // green message, without its save on leaving.
    void restoresAndClosesThePage() {
        QVERIFY(store(historyOrders()));
        SettingsScreen page({}, {});
        page.resize(1000, 760);
        page.show();
        QVERIFY(QTest::qWaitFor([&] { return !page.isLoading(); }, 10000));
        SettingsFieldTexts fields = page.fieldTexts();
        fields.updateServerUrl = u"http://left.unsaved/manifest.json"_s;
        page.setFieldTexts(fields);
        OrdersHistoryWidget *view = historyOf(page);
        QVERIFY(view);
        QList<QString> events;
        connect(&page, &SettingsScreen::transientMessageRequested, this,
                [&events](const QString &text, std::chrono::milliseconds, ToastHost::Variant variant) {
                    events << text + (variant == ToastHost::Variant::success ? u" (green)"_s : u""_s);
                });
        connect(&page, &SettingsScreen::finished, this, [&events](std::optional<bool> result) {
            events << u"finished "_s + (result == true ? u"true"_s : u"other"_s);
        });
        const DateTime before = DateTime::currentLocal();
        askRestore(*view, u"C3"_s, true);
        QVERIFY(QTest::qWaitFor([&] { return events.size() == 2; }));
        QCOMPARE(events, (QList<QString>{u"ההזמנה C3 שוחזרה בהצלחה (green)"_s, u"finished true"_s}));
        const std::optional<Order> restored = storedOrder(u"C3"_s);
        QCOMPARE(restored->status, u"preparing"_s);
        QVERIFY(!restored->isCompleted);
        QVERIFY(restored->isRestored);
        QVERIFY(restored->createdAt.toIsoString() >= before.toIsoString());
        const QList<Order> active = *awaitOrFail(newRepository()->activeOrders());
        QCOMPARE(active.last().id, u"C3"_s);
        auto services = std::make_shared<ScreenSettingsService>();
        QVERIFY(awaitOrFail(services->initialize(std::make_shared<DatabaseService>().get())));
        QCOMPARE(awaitOrFail(services->getUpdateServerUrl()).value_or(std::nullopt), std::nullopt);
    }

    void failedRestoreKeepsThePage() {
        QVERIFY(store(historyOrders()));
        QVERIFY(awaitOrFail(queryOrdersDatabase(std::make_shared<DatabaseService>(),
                                                u"CREATE TRIGGER refuse BEFORE INSERT ON orders "
                                                u"BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s))
                    .has_value());
        SettingsScreen page({}, {});
        page.resize(1000, 760);
        page.show();
        QSignalSpy finished(&page, &SettingsScreen::finished);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        OrdersHistoryWidget *view = historyOf(page);
        QVERIFY(view);
        QSignalSpy restores(view, &OrdersHistoryWidget::restoreEnded);
        askRestore(*view, u"C3"_s, true);
        QVERIFY(QTest::qWaitFor([&] { return restores.count() == 1; }));
        QCOMPARE(restores[0][0].toBool(), false);
        QCOMPARE(finished.count(), 0);
        const QList<QVariant> message = messages.last();
        QVERIFY(message[0].toString().startsWith(u"שגיאה בשחזור ההזמנה: "_s));
        QVERIFY(message[0].toString().contains(u"the disk is full"_s));
        QCOMPARE(message[2].value<ToastHost::Variant>(), ToastHost::Variant::failure);
        QCOMPARE(storedOrder(u"C3"_s)->status, u"delivered"_s);
    }

    // By finger: a tap opens a card and reads its order, a drag scrolls the list and opens nothing, a
    // pull past the top reads again.
    void byFingerATapOpensADragScrollsAndAPullReadsAgain() {
        QVERIFY(store(historyOrders()));
        OrdersHistoryWidget view(newRepository(), {});
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy reads(&view, &OrdersHistoryWidget::readEnded);
        QVERIFY(waitForRead(reads));
        auto *list = view.findChild<OrdersHistoryList *>();
        QWidget *const viewport = list->viewport();
        OrderHistoryCard *card = list->cardShowing(u"B2"_s);
        QVERIFY(card);
        QWidget *header = card->findChild<QWidget *>(u"history_card_header"_s);
        touchDragOn(viewport, header->mapTo(viewport, header->rect().center() - QPoint(100, 0)),
                    QPoint(0, 0));
        QVERIFY(QTest::qWaitFor([&] { return list->isOpen(u"B2"_s); }));
        QVERIFY(QTest::qWaitFor([&] {
            OrderHistoryCard *opened = list->cardShowing(u"B2"_s);
            return opened && opened->findChild<QWidget *>(u"history_card_details"_s)->isVisible();
        }));

        const int middle = viewport->width() / 2;
        touchDragOn(viewport, QPoint(middle, viewport->height() - 40), QPoint(0, -300));
        QVERIFY(QTest::qWaitFor([&] { return list->verticalScrollBar()->value() > 0; }));
        int opened = 0;
        for (const Order &order : historyOrders())
            opened += list->isOpen(order.id) ? 1 : 0;
        QCOMPARE(opened, 1);

        QVERIFY(
            QTest::qWaitFor([&] { return QScroller::scroller(viewport)->state() == QScroller::Inactive; }));
        list->verticalScrollBar()->setValue(0);
        QVERIFY(store({sampleOrder(u"P1"_s, at(fixedToday, 11))}));
        touchDragOn(viewport, QPoint(middle, 100), QPoint(0, 300));
        QVERIFY(waitForRead(reads, 2));
        QCOMPARE(view.model().line(0).id, u"P1"_s);
    }

private:
    MainScreenFixture::World _world;
    std::unique_ptr<ScopedSettingsPageEnvironment> _environment;
};

KORDAL_TEST_MAIN(TestOrdersHistory)
#include "tst_orders_history.moc"
