// What the settings page's order history costs over a long history, offscreen at 1280×800: the page
// alone over a database of N stored orders of ten lines (all delivered but 20 active), filled as
// bench_large_history fills it and grown from one size to the next. Each figure comes with the worst
// lateness of a 1 ms timer meanwhile (the event loop's longest stall); last, for comparison, that
// lateness over two seconds of the loop doing nothing.
//   a. The tab opened until its first rows are painted.
//   b. An empty advanced search until all N are listed and painted, with the resident growth per order
//      and how long a saveOrder on another queue, started with it, waits.
//   c. One quick-filter keystroke ("H1" to "H12") until its result is shown.
//   d. A flick to the end of the whole list, with the card widgets made and those in view.
//   f. Leaving the tab with all N listed, until the view is gone.
//   e. A restore, from the dialog's "שחזר" until the page closes.
//
//   bench_order_history [--sizes 20000,200000]
#include "event_loop_timing.h"
#include "history_fill.h"
#include "order_storage.h"
#include "resident_memory.h"
#include "running_shell.h"

#include "screens/settings/sections/orders_history_list.h"
#include "screens/settings/sections/orders_history_search_dialog.h"
#include "screens/settings/sections/orders_history_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "widgets/kit/motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTabBar>
#include <QThreadPool>
#include <QToolButton>

#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

QList<int> sizesOf(const QStringList &arguments) {
    QList<int> sizes = {20000, 200000};
    const qsizetype flag = arguments.indexOf(u"--sizes"_s);
    if (flag >= 0 && flag + 1 < arguments.size()) {
        sizes.clear();
        for (const QString &size : arguments.at(flag + 1).split(u','))
            sizes.append(size.toInt());
    }
    return sizes;
}

QCoro::Task<> until(std::function<bool()> condition) {
    while (!condition())
        co_await QCoro::sleepFor(1ms);
}

// Until the window has painted the frame after now.
QCoro::Task<> painted(QWidget *widget) {
    const auto done = std::make_shared<bool>(false);
    const auto mark = [done] { *done = true; };
    afterNextFrame(widget, mark);
    widget->update();
    const auto isDone = [done] { return *done; };
    QCoro::Task<> waiting = until(isDone);
    co_await std::move(waiting);
}

void report(const char *figure, const StallTiming &timing, const char *target) {
    std::printf("  %-44s %9.1f ms   stall %6.1f ms   (target %s, stall < 16 ms)\n", figure,
                timing.milliseconds, timing.longestStallMs, target);
    std::fflush(stdout);
}

template<typename T> T *found(QObject *in, const QString &name = {}) {
    T *child = in->findChild<T *>(name);
    if (!child)
        qFatal("bench_order_history: %s not found", qPrintable(name));
    return child;
}

// The history tab of the page, once its first load has ended.
OrdersHistoryWidget *openHistory(SettingsScreen &page) {
    found<QTabBar>(&page, u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::historyTab);
    OrdersHistoryWidget *view = nullptr;
    finish(until([&] { return (view = page.findChild<OrdersHistoryWidget *>()) && !view->isLoading(); }));
    return view;
}

void measureSize(OrderStorage &storage, int size) {
    auto *page = new SettingsScreen({}, {});
    page->resize(1280, 800);
    page->show();
    finish(until([page] { return !page->isLoading(); }));
    std::printf("%d stored orders\n", size);

    OrdersHistoryWidget *view = nullptr;
    report("a. tab opened to first rows painted", timedWithStall([&]() -> QCoro::Task<> {
               found<QTabBar>(page, u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::historyTab);
               QCoro::Task<> waiting = until(
                   [&] { return (view = page->findChild<OrdersHistoryWidget *>()) && !view->isLoading(); });
               co_await std::move(waiting);
               co_await painted(view);
           }),
           "< 100 ms");

    found<QToolButton>(view, u"history_advanced_search"_s)->click();
    auto *dialog = found<OrdersHistorySearchDialog>(view->window());
    const double residentBefore = residentMegabytes();
    double saveMs = 0;
    OrderRepository otherQueue(storage.dbService, std::make_shared<DatabaseQueue>(),
                               std::make_shared<FixedRoutingLookup>());
    int reads = 0;
    QObject::connect(view, &OrdersHistoryWidget::readEnded, view, [&reads] { ++reads; });
    const StallTiming search = timedWithStall([&]() -> QCoro::Task<> {
        found<QPushButton>(dialog, u"history_search_accept"_s)->click();
        const Clock::time_point saving = Clock::now();
        const Order order = historyOrder(
            OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(intakeOrderBody(0)))), size + 1, true);
        co_await otherQueue.saveOrder(order);
        saveMs = std::chrono::duration<double, std::milli>(Clock::now() - saving).count();
        QCoro::Task<> waiting = until([&] { return reads == 1 && !view->isLoading(); });
        co_await std::move(waiting);
        co_await painted(view);
    });
    report("b. empty search to all listed and painted", search, "< 1 s at 20 000, < 5 s at 200 000");
    const double growthKb =
        (residentMegabytes() - residentBefore) * 1024.0 / double(view->model().rowCount());
    std::printf(
        "     %d listed, resident growth %.2f KB per order (< 1 KB), a save meanwhile %.1f ms (< 50 ms)\n",
        view->model().rowCount(), growthKb, saveMs);

    auto *field = found<QLineEdit>(view, u"history_search_field"_s);
    int filters = 0;
    QObject::connect(view, &OrdersHistoryWidget::filterApplied, view, [&filters] { ++filters; });
    field->setText(u"H1"_s);
    finish(until([&] { return filters == 1; }));
    report("c. a quick-filter keystroke to shown", timedWithStall([&]() -> QCoro::Task<> {
               field->setText(u"H12"_s);
               QCoro::Task<> waiting = until([&] { return filters == 2; });
               co_await std::move(waiting);
               co_await painted(view);
           }),
           "< 50 ms at 20 000, < 250 ms at 200 000");
    field->clear();
    finish(until([&] { return filters == 3; }));

    auto *list = found<OrdersHistoryList>(view);
    report("d. a flick to the end", timedWithStall([&]() -> QCoro::Task<> {
               QScroller *scroller = QScroller::scroller(list->viewport());
               scroller->scrollTo(QPointF(0, list->verticalScrollBar()->maximum()), 800);
               QCoro::Task<> waiting = until([&] {
                   return scroller->state() == QScroller::Inactive &&
                          list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum();
               });
               co_await std::move(waiting);
               co_await painted(view);
           }),
           "-");
    int inView = 0;
    for (const OrderHistoryCard *card : list->cards())
        inView += card->isVisible() ? 1 : 0;
    std::printf("     %lld card widgets made, %d in view (made <= in view + 4)\n",
                static_cast<long long>(list->cards().size()), inView);
    std::fflush(stdout);

    const QPointer<OrdersHistoryWidget> leaving(view);
    report("f. leaving the tab with all listed", timedWithStall([&]() -> QCoro::Task<> {
               found<QTabBar>(page, u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::generalTab);
               QCoro::Task<> waiting =
                   until([&] { // A loop of processEvents never delivers deferred deletes: the page's
                       // event loop would, at its next turn.
                       QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                       return leaving.isNull();
                   });
               co_await std::move(waiting);
           }),
           "-");
    QThreadPool::globalInstance()->waitForDone();

    view = openHistory(*page);
    bool closed = false;
    QObject::connect(page, &SettingsScreen::finished, page, [&closed] { closed = true; });
    OrderHistoryCard *card = found<OrdersHistoryList>(view)->cardShowing(view->model().line(0).id);
    found<QToolButton>(card, u"history_card_restore"_s)->click();
    QWidget *question = nullptr;
    finish(until(
        [&] { return (question = page->window()->findChild<QWidget *>(u"history_restore_dialog"_s)); }));
    report("e. a restore to the close", timedWithStall([&]() -> QCoro::Task<> {
               found<QPushButton>(question, u"dialog_accept"_s)->click();
               QCoro::Task<> waiting = until([&] { return closed; });
               co_await std::move(waiting);
           }),
           "< 200 ms");
    const StallTiming idle = timedWithStall([]() -> QCoro::Task<> { co_await QCoro::sleepFor(2s); });
    std::printf("  %-44s %9.1f ms   stall %6.1f ms\n", "idle event loop, for comparison", idle.milliseconds,
                idle.longestStallMs);
    delete page;
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    SettingsPageEnvironment::current().ipEchoUrl = QUrl();

    OrderStorage storage;
    QCoro::waitFor(saveActiveOrders(storage.orders));
    int stored = activeOrders;
    for (const int size : sizesOf(QCoreApplication::arguments())) {
        const Clock::time_point filling = Clock::now();
        QCoro::waitFor(fillHistory(storage.dbService, stored, size - activeOrders));
        stored = size;
        std::fprintf(stderr, "%d stored orders written in %.1f s\n", size,
                     std::chrono::duration<double>(Clock::now() - filling).count());
        measureSize(storage, size);
    }
    return 0;
}
