// The settings page's order history over the shell, at the runner's fixed clock: a card opened, an empty
// history, the advanced search with its calendar, an order's JSON and the restore's question. The
// orders are stored through the repository before the shell starts.

#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "main_window_setup.h"
#include "screens/settings/sections/order_json_dialog.h"
#include "screens/settings/sections/orders_history_list.h"
#include "screens/settings/sections/orders_history_search_dialog.h"
#include "screens/settings/sections/orders_history_tab.h"
#include "screens/settings/settings_screen.h"
#include "shot_scenario.h"
#include "support/fixed_routing_lookup.h"
#include "utils/app_clock.h"
#include "utils/kordal_error.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the sample table. The hour and the days back become the creation time, an empty
// customer or branch gives a card without that detail, and the delivered flag decides the status,
// the completed flag and whether a completion time is set.
struct HistorySample {
    QString key;
    int daysAgo;
    int hour;
    std::optional<QString> customer;
    std::optional<QString> branch;
    double amount;
    bool delivered;
};

// Orders of the last days, newest last; an item or three each.
QList<Order> historySamples() {
    // The keys rise with the creation times, from three days ago up to today, so saving the list
    // in order stores the newest order last. A new row should keep that order and a key of its
    // own, since the scenarios below pick cards by key.
    const QList<HistorySample> samples = {
        {u"10231"_s, 3, 11, u"יעל לוי"_s, u"תל אביב"_s, 86.0, true},
        {u"10232"_s, 3, 19, std::nullopt, u"חיפה"_s, 42.5, true},
        {u"10233"_s, 2, 13, u"משה כהן"_s, std::nullopt, 128.9, true},
        {u"10234"_s, 1, 12, u"Dana Levi"_s, u"תל אביב"_s, 64.0, true},
        {u"10235"_s, 1, 20, u"רונית אברהם"_s, u"רמת גן"_s, 212.4, true},
        {u"10236"_s, 0, 9, u"אבי מזרחי"_s, u"תל אביב"_s, 57.0, false},
        {u"10237"_s, 0, 11, u"נועה פרץ"_s, u"חיפה"_s, 99.9, false},
    };
    const QStringList dishes = {u"המבורגר"_s, u"צ'יפס גדול"_s, u"לימונדה"_s};
    // The day comes from the application's clock and not the system's, so the dates in the
    // pictures stay the same on every run.
    const QDate today = AppClock::currentDateTime().date();
    QList<Order> orders;
    for (const HistorySample &sample : samples) {
        // The time of day is given in microseconds, 3'600'000'000 to the hour: hour 11 becomes
        // 39'600'000'000. The result is dereferenced directly, so a row's hour has to make a valid
        // time of day.
        const DateTime created =
            *DateTime::fromParts(today.addDays(-sample.daysAgo), qint64(sample.hour) * 3'600'000'000, false);
        Order order;
        order.id = order.orderId = sample.key;
        order.invoiceId = u"INV-"_s + sample.key;
        order.customerName = sample.customer;
        // The key's last two digits end the number, so 10231 gets 050-1234531 and no two samples
        // share a phone.
        order.customerPhone = u"050-12345"_s + sample.key.right(2);
        order.branchName = sample.branch;
        order.posName = u"קופה 1"_s;
        order.amount = sample.amount;
        order.status = sample.delivered ? u"delivered"_s : u"preparing"_s;
        order.isCompleted = sample.delivered;
        order.createdAt = order.updatedAt = created;
        // A delivered order is completed 20 minutes (1'200'000'000 microseconds) after its
        // creation: 10232, made at 19:00, ends at 19:20. The others get no completion time.
        if (sample.delivered)
            order.completedAt =
                *DateTime::fromParts(created.date(), created.microsecondOfDay() + 1'200'000'000, false);
        // The whole part of the amount picks one to three items: 42.5 gives 42 % 3 = 0 and one
        // item, 64.0 gives two, 86.0 gives three. The upper bound of three matches the length of
        // the dishes list, which is indexed by number - 1.
        for (int number = 1; number <= 1 + int(sample.amount) % 3; ++number) {
            OrderItem item;
            item.id = OrderItem::generateId(order.id, number);
            item.orderId = order.id;
            item.itemNumber = number;
            item.itemCode = u"P"_s + QString::number(number);
            item.name = dishes[number - 1];
            item.quantity = number;
            // Item prices follow the item's number alone and are not meant to add up to the
            // order's amount, which comes from the table.
            item.price = 14.5 * number;
            item.createdAt = created;
            order.items.append(item);
        }
        orders.append(order);
    }
    return orders;
}

// Writes through a repository of its own, built for this call. Each save is awaited before the
// next begins, so the orders go in by table order.
QCoro::Task<> storeHistory() {
    OrderRepository repository(std::make_shared<DatabaseService>(), std::make_shared<DatabaseQueue>(),
                               std::make_shared<FixedRoutingLookup>());
    for (const Order &order : historySamples())
        co_await repository.saveOrder(order);
}

// Keeps the event loop running while it polls, which lets the page's loads and coroutines go on.
// After 10 seconds without success it throws with the given text, so a scenario fails instead of
// picturing a half-ready window.
template<typename Condition> void waitUntil(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 10000))
        throw KordalError(what);
}

// The shell with the page open on the history tab, its first load shown.
QCoro::Task<std::unique_ptr<KordalMainApp>> historyPage(bool withOrders) {
    // The order matters: the reset comes first so it cannot take away the samples, and they are
    // stored before the shell starts so that its first load finds them.
    co_await MainWindowSetup::resetWorld();
    if (withOrders)
        co_await storeHistory();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    shell->show();
    QTest::mouseClick(shell->findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
    // Moves the pointer to the bottom middle, away from the button just clicked, so that the
    // button is not pictured as hovered.
    QTest::mouseMove(shell.get(), QPoint(shell->width() / 2, shell->height() - 1));
    auto *page = shell->findChild<SettingsScreen *>();
    if (!page)
        throw KordalError(u"the settings page did not open"_s);
    waitUntil([page] { return !page->isLoading(); }, u"the page never loaded"_s);
    page->findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::historyTab);
    // The history widget is looked up again at each poll and a null counts as not loaded yet, so
    // it may appear at any time after the tab is switched.
    waitUntil(
        [page] {
            const auto *history = page->findChild<OrdersHistoryWidget *>();
            return history && !history->isLoading();
        },
        u"the history never loaded"_s);
    co_return std::move(shell);
}

// Throws when no card matches, so callers can use the result without a null check. The history tab
// must already be open, because the list is dereferenced as found.
OrderHistoryCard *cardOf(const KordalMainApp &shell, const QString &key) {
    OrderHistoryCard *card = shell.findChild<OrdersHistoryList *>()->cardShowing(key);
    if (!card)
        throw KordalError(u"no card shows order "_s + key);
    return card;
}

// The condition assigns the pointer as it polls, so the dialog returned is the one last seen
// visible. A dialog that exists but is still hidden keeps the wait going.
template<typename Dialog> Dialog *shownDialog(const KordalMainApp &shell, const QString &name) {
    Dialog *dialog = nullptr;
    waitUntil([&] { return (dialog = shell.findChild<Dialog *>(name)) && dialog->isVisible(); },
              u"the dialog "_s + name + u" was never shown"_s);
    return dialog;
}

QCoro::Task<std::unique_ptr<QWidget>> cardOpen() {
    std::unique_ptr<KordalMainApp> shell = co_await historyPage(true);
    QTest::mouseClick(cardOf(*shell, u"10235"_s)->findChild<QWidget *>(u"history_card_header"_s),
                      Qt::LeftButton);
    // The click alone does not prove that the card is open. The wait ends when a visible label of
    // the card starts with the items heading, and the card is fetched anew at each poll instead of
    // being held across the event loop.
    waitUntil(
        [&shell] {
            const QList<QLabel *> labels = cardOf(*shell, u"10235"_s)->findChildren<QLabel *>();
            return std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
                return label->isVisible() && label->text().startsWith(u"פריטים ("_s);
            });
        },
        u"the card never opened"_s);
    // Moving hands the shell's ownership to the caller and converts the pointer to the QWidget one
    // that a scenario returns.
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> emptyHistory() {
    co_return co_await historyPage(false);
}

QCoro::Task<std::unique_ptr<QWidget>> searchCalendar() {
    std::unique_ptr<KordalMainApp> shell = co_await historyPage(true);
    shell->findChild<QToolButton *>(u"history_advanced_search"_s)->click();
    auto *dialog = shownDialog<OrdersHistorySearchDialog>(*shell, u"history_search_dialog"_s);
    // The branch is filled in before the day picker opens, so the picture has both the text and
    // the calendar.
    dialog->findChild<QLineEdit *>(u"history_search_branch_name"_s)->setText(u"תל אביב"_s);
    dialog->findChild<QPushButton *>(u"history_search_from_date"_s)->click();
    // Called for its wait only: the scenario returns once the picker is visible.
    shownDialog<QDialog>(*shell, u"history_day_picker"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> orderJson() {
    std::unique_ptr<KordalMainApp> shell = co_await historyPage(true);
    // 10236 is one of today's orders still in preparation, so its JSON has no completion time set
    // by the samples.
    cardOf(*shell, u"10236"_s)->findChild<QToolButton *>(u"history_card_json"_s)->click();
    shownDialog<OrderJsonDialog>(*shell, u"history_json_dialog"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> restoreQuestion() {
    std::unique_ptr<KordalMainApp> shell = co_await historyPage(true);
    cardOf(*shell, u"10234"_s)->findChild<QToolButton *>(u"history_card_restore"_s)->click();
    shownDialog<QDialog>(*shell, u"history_restore_dialog"_s);
    co_return std::move(shell);
}

// The initialiser makes the call, so the scenarios are registered during static initialisation. A
// new scenario needs only its row here.
const bool registered = registerShotScenarios({
    {u"settings_history_card_open"_s, cardOpen},
    {u"settings_history_empty"_s, emptyHistory},
    {u"settings_history_search_calendar"_s, searchCalendar},
    {u"settings_history_json"_s, orderJson},
    {u"settings_history_restore"_s, restoreQuestion},
});

} // namespace
