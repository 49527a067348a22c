// Whole ticket cards: 20 cards of 10 lines in a scroll area at 1280×800, as the grid holds them.
// Targets: the grid's refresh of 20 unchanged orders through setInputs, on the event loop, median and
// p99 under 5 ms; a tap until that card has repainted, p99 under 16 ms; 20 cards blinking for 10 s
// with no event-loop stall over 16 ms and under 20 % of one core; under 40 MB resident for the 20
// cards, and under 2 MB growth over 1000 refreshes.
#include "card_widgets_start.h"
#include "resident_memory.h"
#include "utils/app_clock.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/ruk_card.h"
#include "widgets/card/ruk_card_content.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int cards = 20;
constexpr int lines = 10;

QCoro::Task<> nothing(RukOrder) {
    co_return;
}

RukOrder ticket(int number, bool waitingLong) {
    RukOrder order{
        .invoiceId = u"B-%1"_s.arg(number), .customerName = u"נועה"_s, .customerPhone = u"0541112222"_s};
    order.method = u"takeaway"_s;
    order.addedAt = DateTime::currentLocal();
    for (int i = 0; i < lines; ++i) {
        RukItem item{.id = u"p%1"_s.arg(i), .name = u"פיצה משפחתית %1"_s.arg(i), .price = 55};
        item.itemNumber = i + 1;
        item.comment = u"חצי זיתים, חצי פטריות\nבלי בצל"_s;
        order.items.append(item);
    }
    if (waitingLong) {
        for (RukItem &item : order.items)
            item.isReady = true;
        order.isReadyForPickup = order.isCompleted = true;
        order.status = u"waiting_for_pickup"_s;
        order.completedAt = DateTime::fromQDateTime(AppClock::currentDateTime().addSecs(-3600));
    }
    return order;
}

RukCardInputs inputsFor(const RukOrder &order) {
    RukCardInputs inputs{.order = order};
    inputs.settings.showCustomer = true;
    inputs.settings.redWords = {u"בלי"_s};
    inputs.callbacks.onOrderUpdated = nothing;
    inputs.callbacks.onDelivered = nothing;
    inputs.callbacks.onReadyForPickup = nothing;
    inputs.callbacks.resolvePrimaryAction = [](const RukOrder &) {
        return OrderPrimaryActionState{.visible = true, .enabled = true};
    };
    return inputs;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Notes the first paint of a widget after it is armed.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Grid {
    QScrollArea area;
    QWidget *column = new QWidget;
    std::vector<RukCard *> cards;
    std::vector<RukOrder> orders;

    explicit Grid(bool blinking) {
        auto *layout = new QGridLayout(column);
        for (int i = 0; i < ::cards; ++i) {
            orders.push_back(ticket(i, blinking));
            auto *card = new RukCard(inputsFor(orders.back()), column);
            card->setFixedSize(300, 420);
            layout->addWidget(card, i / 4, i % 4);
            cards.push_back(card);
        }
        area.setWidget(column);
        area.setWidgetResizable(true);
        area.resize(1280, 800);
        area.show();
    }

    void refreshAll() {
        for (int i = 0; i < ::cards; ++i)
            cards[i]->setInputs(inputsFor(orders[i]));
    }
};

// Each refresh runs from the event loop, as the grid's does after a reload.
void measureRefreshes(Grid &grid) {
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int round = 0; round < 200; ++round) {
        QTimer::singleShot(0, [&] {
            timer.start();
            grid.refreshAll();
            ms.push_back(timer.nsecsElapsed() / 1e6);
        });
        while (ms.size() <= size_t(round))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::printf("refresh of 20 unchanged cards: median %.2f ms, p99 %.2f ms (target < 5)\n",
                percentile(ms, 0.5), percentile(ms, 0.99));
}

void measureTaps(Grid &grid) {
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int round = 0; round < 100; ++round) {
        // The first row of cards, and lines at the top of each, so the tapped line is on screen.
        RukCard *card = grid.cards[size_t(round % 4)];
        card->scrollArea()->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        ItemWidget *item = card->content()->itemWidget((round / 4) % 2);
        PaintWatch watch;
        item->installEventFilter(&watch);
        const QPointF at = item->rect().center();
        const QPointF global = item->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
        timer.start();
        QCoreApplication::sendEvent(item, &press);
        QCoreApplication::sendEvent(item, &release);
        while (!watch.painted && timer.elapsed() < 1000)
            QCoreApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        item->removeEventFilter(&watch);
    }
    std::printf("tap until the card has repainted: median %.2f ms, p99 %.2f ms (target < 16)\n",
                percentile(ms, 0.5), percentile(ms, 0.99));
}

void measureBlinking() {
    Grid grid(true);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    qint64 last = 0, worstGap = 0;
    QTimer probe;
    probe.setInterval(4);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worstGap = std::max(worstGap, now - last);
        last = now;
    });
    const double cpuBefore = cpuSeconds();
    clock.start();
    probe.start();
    while (clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("20 cards blinking for 10 s: longest event-loop gap %.1f ms (target < 16; probe every 4 ms), "
                "%.1f %% of one core (target < 20)\n",
                worstGap / 1e6, 100 * cpu / (clock.elapsed() / 1000.0));
}

} // namespace

int main(int argc, char *argv[]) {
    const CardWidgetsBenchApplication app(argc, argv);

    const double rssBefore = residentMegabytes();
    {
        Grid grid(false);
        QCoreApplication::processEvents();
        const double rssCards = residentMegabytes();
        measureRefreshes(grid);
        measureTaps(grid);
        const double rssBeforeRefreshes = residentMegabytes();
        for (int round = 0; round < 1000; ++round)
            grid.refreshAll();
        QCoreApplication::processEvents();
        std::printf("resident memory: %.1f MB for the 20 cards (target < 40); %.2f MB growth over 1000 "
                    "refreshes (target < 2)\n",
                    rssCards - rssBefore, residentMegabytes() - rssBeforeRefreshes);
    }
    measureBlinking();
    return 0;
}
