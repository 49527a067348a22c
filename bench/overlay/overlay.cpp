// The enlarged ticket: a 30-item ticket over a catalogue of 10 000 rows and 50 printers. Targets:
// opening the overlay until it has painted under 50 ms (before any printer names arrive); every
// item's printers shown within 300 ms with no event-loop stall over 16 ms meanwhile; an item tap until
// the overlay has repainted under 16 ms; the routing overview of the 30 items open within 300 ms; and
// 100 openings and closings growing resident memory by under 2 MB.
#include "resident_memory.h"
#include "services/routing/item_card_services.h"
#include "support/temporary_home.h"
#include "translation/item_translation_service.h"
#include "widgets/app_fonts.h"
#include "widgets/overlay/focused_order_overlay.h"
#include "widgets/overlay/overlay_item_card.h"

#include <QApplication>
#include <QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int catalogueRows = 10'000;
constexpr int printerCount = 50;
constexpr int ticketItems = 30;

std::string code(int number) {
    std::string code = "R";
    code += std::to_string(number % (2 * printerCount));
    return code;
}

QList<Json> printers() {
    QList<Json> list;
    for (int i = 0; i < printerCount; ++i) {
        const std::string id = std::to_string(i);
        list.append(
            Json{{"_id", id}, {"name", "Station " + id}, {"routingList", {code(2 * i), code(2 * i + 1)}}});
    }
    return list;
}

QList<Json> catalogue() {
    QList<Json> rows;
    for (int i = 0; i < catalogueRows; ++i)
        rows.append(
            Json{{"itemId", "item_" + std::to_string(i)}, {"routingList", {code(i), code(i * 7 + 3)}}});
    return rows;
}

SubItem answer(const QString &name, double price = 0) {
    return SubItem{.id = u"s-"_s + name, .name = name, .price = price, .included = true};
}

RukOrder ticket() {
    RukOrder order{.invoiceId = u"INV-30"_s, .orderId = u"ord-30"_s, .customerName = u"דנה"_s};
    order.method = u"delivery"_s;
    for (int i = 0; i < ticketItems; ++i) {
        RukItem item{.id = u"item_%1"_s.arg(i * 311), .name = u"שניצל בצלחת %1"_s.arg(i), .price = 42};
        if (i % 2 == 0)
            item.comment = u"בלי בצל, extra רוטב\nחריף בצד"_s;
        item.mandatory = {
            Question{.name = u"מידת עשייה"_s, .mandatory = true, .alignedItems = {answer(u"M"_s)}}};
        item.optional = {Question{.name = u"+"_s, .alignedItems = {answer(u"ביצה"_s, 4)}}};
        item.ingredients = {Ingredient{.name = u"חסה"_s, .included = true}, Ingredient{.name = u"עגבניה"_s}};
        order.items.append(item);
    }
    return order;
}

// Runs the event loop until `done`, at most `limitMs`; gives the longest gap between two turns of a
// 1 ms timer meanwhile, that is the longest the loop was held.
double runUntil(const std::function<bool()> &done, int limitMs = 10'000) {
    QElapsedTimer sinceTick, total;
    double longestMs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestMs = qMax(longestMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
    });
    sinceTick.start();
    total.start();
    tick.start(1);
    while (!done() && total.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return qMax(longestMs, sinceTick.nsecsElapsed() / 1e6);
}

bool allLoaded(const FocusedOrderOverlay &overlay) {
    const QList<OverlayItemCard *> &cards = overlay.itemCards();
    return cards.size() == ticketItems &&
           std::none_of(cards.cbegin(), cards.cend(),
                        [](OverlayItemCard *card) { return card->isLoading(); });
}

void tap(QWidget *card) {
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, card->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(card, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, card->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(card, &release);
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TemporaryHome home;
    QApplication app(argc, argv);
    AppFonts::install();
    for (const QString &language : {u"he"_s, u"en"_s, u"ar"_s})
        ItemTranslationService::sharedState().arbCache.insert(language, ArbEntries());

    bool seeded = false;
    [](bool &seeded) -> QCoro::Task<> {
        const std::shared_ptr<ItemCardServices> services = ItemCardServices::shared();
        co_await services->printers.batchInsertPrinters(printers());
        co_await services->catalogue.batchInsertItems(catalogue());
        seeded = true;
    }(seeded);
    runUntil([&] { return seeded; }, 60'000);

    QWidget window;
    window.resize(1280, 800);
    window.show();
    RukOrder focused = ticket();
    FocusedOrderOverlay *overlay = nullptr;
    // What the main screen does with a tap: the focused copy with the item toggled, redrawn.
    std::function<FocusedOrderOverlayInputs()> inputs;
    inputs = [&] {
        return FocusedOrderOverlayInputs{.order = focused, .onToggleItem = [&](int index) {
                                             QList<RukItem> items = focused.items;
                                             items[index] =
                                                 items[index].copyWith({.isReady = !items[index].isReady});
                                             focused = focused.copyWith({.items = items});
                                             overlay->setInputs(inputs());
                                         }};
    };
    const auto open = [&] {
        overlay = new FocusedOrderOverlay(&window);
        overlay->setGeometry(window.rect());
        overlay->setInputs(inputs());
        overlay->show();
        // Laid out and painted once, as the next frame shows it: each widget shown asks for its repaint in
        // the next turn, which a paint before that would only repeat (the main screen paints at the next
        // frame only).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        overlay->repaint();
    };

    // Warm fonts, caches and the database connections first.
    open();
    runUntil([&] { return allLoaded(*overlay); });
    delete overlay;

    QElapsedTimer timer;
    timer.start();
    open();
    const double openMs = timer.nsecsElapsed() / 1e6;
    timer.start();
    const double stallMs = runUntil([&] { return allLoaded(*overlay); });
    const double namesMs = timer.nsecsElapsed() / 1e6;

    constexpr int taps = 50;
    qint64 tapNs = 0;
    for (int i = 0; i < taps; ++i) {
        OverlayItemCard *card = overlay->itemCards().at(i % ticketItems);
        timer.start();
        tap(card);
        // The changed card's layout and its repaint.
        QCoreApplication::processEvents();
        tapNs += timer.nsecsElapsed();
    }

    QDialog *dialog = nullptr;
    QObject::connect(overlay, &FocusedOrderOverlay::routingDialogOpened,
                     [&](QWidget *opened) { dialog = qobject_cast<QDialog *>(opened); });
    timer.start();
    overlay->showRoutingCodesDialog();
    runUntil([&] { return dialog != nullptr; });
    if (dialog)
        dialog->repaint();
    const double dialogMs = timer.nsecsElapsed() / 1e6;
    if (dialog)
        dialog->close();
    delete overlay;

    // Openings and closings as a kitchen makes them: each one shows its printers before it closes.
    for (int i = 0; i < 10; ++i) {
        open();
        runUntil([&] { return allLoaded(*overlay); });
        delete overlay;
    }
    QCoreApplication::processEvents();
    const double rssBefore = residentMegabytes();
    for (int i = 0; i < 100; ++i) {
        open();
        runUntil([&] { return allLoaded(*overlay); });
        delete overlay;
    }
    QCoreApplication::processEvents();
    const double rssAfter = residentMegabytes();

    std::printf("opening the overlay until painted: %.1f ms (target < 50)\n", openMs);
    std::printf("every item's printers shown: %.1f ms (target < 300), longest event-loop stall %.1f ms "
                "(target < 16)\n",
                namesMs, stallMs);
    std::printf("an item tap until repainted: %.2f ms (target < 16)\n", tapNs / 1e6 / taps);
    std::printf("routing overview of %d items open: %.1f ms (target < 300)\n", ticketItems, dialogMs);
    std::printf("100 openings and closings: resident memory %+.2f MB (target < 2), %.1f MB in all\n",
                rssAfter - rssBefore, rssAfter);
    return 0;
}
