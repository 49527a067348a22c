#include "support/await_or_fail.h"
#include "support/card_samples.h"
#include "support/coro_test.h"
#include "support/scoped_translation_environment.h"
#include "support/test_main.h"
#include "support/translation_work.h"
#include "translation/item_translation_service.h"
#include "widgets/card/card_label.h"
#include "widgets/focused_order_overlay.h"
#include "widgets/item_card_services.h"
#include "widgets/item_printer_names.h"
#include "widgets/order_primary_action_button.h"
#include "widgets/overlay_chip.h"
#include "widgets/overlay_item_card.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the grid below the overlay and for the screen around it: counts every press, touch
// and wheel turn that reaches it.
class InputRecorder : public QWidget {
public:
    explicit InputRecorder(QWidget *parent = nullptr)
        : QWidget(parent) {
        setAttribute(Qt::WA_AcceptTouchEvents);
    }
    int received = 0;

protected:
    bool event(QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Wheel:
            ++received;
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};

// A window with the grid stand-in under the overlay, both filling it.
struct Screen {
    InputRecorder window;
    InputRecorder *grid = new InputRecorder(&window);
    FocusedOrderOverlay *overlay = new FocusedOrderOverlay(&window);

    Screen() {
        window.resize(1280, 800);
        grid->setGeometry(0, 0, 1280, 800);
        overlay->setGeometry(0, 0, 1280, 800);
    }
};

RukOrder threeItemTicket() {
    RukOrder order = everyRowOrder();
    // The middle item is one the ticket card would hide: a negative price.
    order.items[1] = cardItem(u"disc"_s, u"הנחה"_s, -10, 8);
    return order;
}

template<typename T> T *child(QWidget *parent, const QString &name) {
    T *found = parent->findChild<T *>(name);
    if (!found)
        qWarning("no child %s", qPrintable(name));
    return found;
}

} // namespace

class TestFocusedOrderOverlay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildsFrameHeaderAndBody();
    void swallowsEveryPressTouchAndWheel_data();
    void swallowsEveryPressTouchAndWheel();
    void itemTapsGiveTheFullListIndex_data();
    void itemTapsGiveTheFullListIndex();
    void twoTapsToggleAndSaveTwice();
    void closeRunsAfterThePress();
    void deliveredButtonFollowsTheState();
    void routingDialogListsEveryItem();
    void routingDialogForAnEmptyTicket();
    void noDialogOnceTheOverlayHasGone();
    void cardThatLeftIsNotUpdated();
    void twoHundredItemsAllLoad();

private:
    std::unique_ptr<QPointingDevice> _touchScreen;
    std::optional<ScopedItemTranslationState> _translations;
};

void TestFocusedOrderOverlay::initTestCase() {
    _touchScreen.reset(QTest::createTouchDevice());
    runCoroutine([]() -> QCoro::Task<> {
        const std::shared_ptr<ItemCardServices> services = ItemCardServices::shared();
        const QList<Json> printers{{{"_id", "1"}, {"name", "Grill"}, {"routingList", {"G1", "K1"}}},
                                   {{"_id", "2"}, {"name", "Bar"}, {"routingList", {"B1"}}}};
        co_await services->printers.batchInsertPrinters(printers);
        const QList<Json> catalogue{{{"itemId", "item_3"}, {"routingList", {"G1", "K1"}}},
                                    {{"itemId", "item_501"}, {"routingList", {"B1", "X7"}}}};
        co_await services->catalogue.batchInsertItems(catalogue);
    });
}

void TestFocusedOrderOverlay::init() {
    _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty);
}

void TestFocusedOrderOverlay::cleanup() {
    // Look-ups of cards that have gone still run on, and the cards they reach start additions to the
    // Hebrew item file for their Hebrew misses; all of it ends before the test does.
    QTRY_COMPARE_WITH_TIMEOUT(ItemPrinterNames::runningLookUps(), 0, 10000);
    QVERIFY(waitForTranslationWork());
    _translations.reset();
}

void TestFocusedOrderOverlay::buildsFrameHeaderAndBody() {
    Screen screen;
    screen.overlay->setInputs({.order = threeItemTicket()});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));

    FocusedOrderOverlay *overlay = screen.overlay;
    QCOMPARE(overlay->panelGeometry(), QRect(64, 60, 1152, 680));
    QCOMPARE(child<CardLabel>(overlay, u"overlay_title"_s)->plainText(), u"קוז #INV-20260305-0042"_s);
    QCOMPARE(child<QWidget>(overlay, u"overlay_routing"_s)->toolTip(), u"הצג קודי ניתוב"_s);
    QCOMPARE(child<QWidget>(overlay, u"overlay_close"_s)->toolTip(), u"סגור"_s);
    for (const QString &row :
         {u"terminal"_s, u"branch"_s, u"cashier"_s, u"customer"_s, u"phone"_s, u"source"_s})
        QVERIFY2(child<QWidget>(overlay, u"overlay_info_"_s + row), qPrintable(row));
    QCOMPARE(child<OverlayChip>(overlay, u"overlay_method_chip"_s)->text(), u"משלוח"_s);
    QCOMPARE(child<CardLabel>(overlay, u"overlay_items_heading"_s)->plainText(), u"פריטים:"_s);
    // Every item, the one the ticket card would hide too, in ticket order.
    QCOMPARE(overlay->itemCards().size(), 3);
    for (int i = 0; i < 3; ++i) {
        OverlayItemCard *card = child<OverlayItemCard>(overlay, u"overlay_item_%1"_s.arg(i));
        QVERIFY(card);
        QCOMPARE(card->inputs().index, i);
        QCOMPARE(card->inputs().ticketKey, u"ord-42"_s);
    }
    // Without a resolver nothing is visible: the body ends with the last item card.
    QVERIFY(!child<QWidget>(overlay, u"overlay_primary_row"_s)->isVisible());
}

void TestFocusedOrderOverlay::swallowsEveryPressTouchAndWheel_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("input");

    for (const char *target : {"dark layer", "overlay_panel", "overlay_title", "overlay_item_0"}) {
        for (const char *input : {"mouse", "touch", "wheel"})
            QTest::addRow("%s, %s", target, input)
                << QString::fromLatin1(target) << QString::fromLatin1(input);
    }
}

void TestFocusedOrderOverlay::swallowsEveryPressTouchAndWheel() {
    QFETCH(QString, target);
    QFETCH(QString, input);
    Screen screen;
    int taps = 0;
    screen.overlay->setInputs({.order = threeItemTicket(), .onToggleItem = [&](int) { ++taps; }});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));

    QPoint point(20, 20);
    if (target != u"dark layer"_s) {
        QWidget *widget = child<QWidget>(screen.overlay, target);
        QVERIFY(widget);
        point = widget->mapTo(&screen.window, QPoint(10, 10));
    }
    if (input == u"mouse"_s) {
        QTest::mouseClick(screen.window.windowHandle(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(screen.window.windowHandle(), Qt::LeftButton, {}, point);
    } else if (input == u"touch"_s) {
        QTest::touchEvent(&screen.window, _touchScreen.get()).press(0, point, &screen.window);
        QTest::touchEvent(&screen.window, _touchScreen.get()).move(0, point + QPoint(1, 0), &screen.window);
        QTest::touchEvent(&screen.window, _touchScreen.get())
            .release(0, point + QPoint(1, 0), &screen.window);
    } else {
        QWheelEvent wheel(point, screen.window.mapToGlobal(point), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(screen.window.childAt(point), &wheel);
    }
    // Presses inside the scrolling body reach the card after the scroller's press delay; the rest
    // are delivered at once.
    if (target == u"overlay_item_0"_s && input != u"wheel"_s)
        QTRY_VERIFY_WITH_TIMEOUT(taps >= 1, 2000);
    else
        QCOMPARE(taps, 0);
    QCOMPARE(screen.grid->received, 0);
    QCOMPARE(screen.window.received, 0);
}

void TestFocusedOrderOverlay::itemTapsGiveTheFullListIndex_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("touch");

    // Touch rows first and each at its own place: a press synthesised where the last click was, within
    // the double-click time, would be taken for a double click.
    for (const bool touch : {true, false}) {
        for (const int index : {0, 1, 2})
            QTest::addRow("item %d, %s", index, touch ? "touch" : "mouse") << index << touch;
    }
}

void TestFocusedOrderOverlay::itemTapsGiveTheFullListIndex() {
    QFETCH(int, index);
    QFETCH(bool, touch);
    Screen screen;
    QList<int> tapped;
    screen.overlay->setInputs({.order = threeItemTicket(), .onToggleItem = [&](int i) { tapped.append(i); }});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));

    OverlayItemCard *card = screen.overlay->itemCards().at(index);
    QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 2000);
    // Each item at another place, far from the one before.
    const QPoint point = card->mapTo(&screen.window, QPoint(card->width() * (index + 1) / 4, 12));
    if (touch) {
        QTest::touchEvent(&screen.window, _touchScreen.get()).press(0, point, &screen.window);
        QTest::touchEvent(&screen.window, _touchScreen.get()).release(0, point, &screen.window);
    } else {
        QTest::mouseClick(screen.window.windowHandle(), Qt::LeftButton, {}, point);
    }
    QTRY_COMPARE_WITH_TIMEOUT(tapped, QList<int>{index}, 2000);
}

void TestFocusedOrderOverlay::twoTapsToggleAndSaveTwice() {
    Screen screen;
    FocusedOrderOverlay *overlay = screen.overlay;
    // What the main screen does with a tap: a copy with the item's flag inverted becomes the focused
    // ticket, the overlay is redrawn from it, and the copy is saved.
    RukOrder focused = threeItemTicket();
    QList<RukOrder> saved;
    std::function<void(int)> toggle;
    const auto inputs = [&] { return FocusedOrderOverlayInputs{.order = focused, .onToggleItem = toggle}; };
    toggle = [&](int index) {
        QList<RukItem> items = focused.items;
        items[index] = items[index].copyWith({.isReady = !items[index].isReady});
        focused = focused.copyWith({.items = items});
        overlay->setInputs(inputs());
        saved.append(focused);
    };
    overlay->setInputs(inputs());
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));

    OverlayItemCard *card = overlay->itemCards().at(2);
    const auto ready = [&] { return card->model().readyBadge.text; };
    QCOMPARE(ready(), u"בהכנה"_s);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
    QCOMPARE(saved.size(), 1);
    QVERIFY(saved.last().items[2].isReady);
    QCOMPARE(ready(), u"מוכן"_s);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 12));
    QCOMPARE(saved.size(), 2);
    QVERIFY(!saved.last().items[2].isReady);
    QCOMPARE(ready(), u"בהכנה"_s);
    // The card is the same one, redrawn.
    QCOMPARE(overlay->itemCards().at(2), card);
}

void TestFocusedOrderOverlay::closeRunsAfterThePress() {
    Screen screen;
    QPointer<FocusedOrderOverlay> overlay = screen.overlay;
    int closes = 0;
    // The main screen takes the overlay away when the focus is cleared.
    overlay->setInputs({.order = threeItemTicket(), .onClose = [&] {
                            ++closes;
                            delete overlay.data();
                        }});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    QTest::mouseClick(child<QWidget>(overlay, u"overlay_close"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(closes, 1, 2000);
    QVERIFY(!overlay);
}

void TestFocusedOrderOverlay::deliveredButtonFollowsTheState() {
    Screen screen;
    int delivered = 0;
    OrderPrimaryActionState state{.visible = true, .enabled = true};
    const auto inputs = [&] {
        return FocusedOrderOverlayInputs{.order = threeItemTicket(),
                                         .onDelivered = [&]() -> QCoro::Task<> {
                                             ++delivered;
                                             co_return;
                                         },
                                         .resolvePrimaryAction = [&](const RukOrder &) { return state; }};
    };
    screen.overlay->setInputs(inputs());
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    auto *button = child<OrderPrimaryActionButton>(screen.overlay, u"overlay_primary_button"_s);
    QVERIFY(button->isVisible());
    QCOMPARE(button->fontSize(), 18.0);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(delivered, 1);

    state.enabled = false;
    screen.overlay->setInputs(inputs());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(delivered, 1);

    state.visible = false;
    screen.overlay->setInputs(inputs());
    QVERIFY(!child<QWidget>(screen.overlay, u"overlay_primary_row"_s)->isVisible());
}

void TestFocusedOrderOverlay::routingDialogListsEveryItem() {
    Screen screen;
    RukOrder order = threeItemTicket();
    order.items = {order.items[0], cardItem(u"999"_s, u"לא ידוע"_s, 5, 9), questionsItem()};
    screen.overlay->setInputs({.order = order});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));

    QSignalSpy opened(screen.overlay, &FocusedOrderOverlay::routingDialogOpened);
    QTest::mouseClick(child<QWidget>(screen.overlay, u"overlay_routing"_s), Qt::LeftButton);
    QVERIFY(opened.wait(5000));
    QPointer<QDialog> dialog = screen.window.findChild<QDialog *>(u"routing_dialog"_s);
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), &screen.window);
    QVERIFY(dialog->isVisible());

    const auto badge = [&](int i) {
        return child<OverlayChip>(child<QWidget>(dialog, u"routing_dialog_item_%1"_s.arg(i)),
                                  u"routing_dialog_badge"_s)
            ->text();
    };
    const auto chips = [&](int i) {
        QStringList texts;
        for (OverlayChip *chip : child<QWidget>(dialog, u"routing_dialog_item_%1"_s.arg(i))
                                     ->findChildren<OverlayChip *>(u"routing_dialog_chip"_s))
            texts.append(chip->text());
        return texts;
    };
    QCOMPARE(
        child<CardLabel>(child<QWidget>(dialog, u"routing_dialog_item_0"_s), u"routing_dialog_item_name"_s)
            ->plainText(),
        u"חומוס מסבחה"_s);
    // Names are counted, not printers: two codes on one printer count twice.
    QCOMPARE(badge(0), u"2 מדפסות"_s);
    QCOMPARE(chips(0), (QStringList{u"Grill"_s, u"Grill"_s}));
    QCOMPARE(badge(1), u"אין מדפסות"_s);
    QCOMPARE(
        child<CardLabel>(child<QWidget>(dialog, u"routing_dialog_item_1"_s), u"routing_dialog_no_printers"_s)
            ->plainText(),
        u"לפריט זה אין מדפסות מוגדרות"_s);
    // A code no printer lists shows as itself.
    QCOMPARE(chips(2), (QStringList{u"Bar"_s, u"X7"_s}));

    QTest::mouseClick(child<QPushButton>(dialog, u"routing_dialog_close"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 2000);
}

void TestFocusedOrderOverlay::routingDialogForAnEmptyTicket() {
    Screen screen;
    RukOrder order = threeItemTicket();
    order.items.clear();
    screen.overlay->setInputs({.order = order});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    QVERIFY(screen.overlay->itemCards().isEmpty());

    awaitOrFail(screen.overlay->showRoutingCodesDialog());
    auto *dialog = screen.window.findChild<QDialog *>(u"routing_dialog"_s);
    QVERIFY(dialog);
    QCOMPARE(child<CardLabel>(dialog, u"routing_dialog_empty"_s)->plainText(), u"אין פריטים להצגה"_s);
    dialog->close();
}

void TestFocusedOrderOverlay::noDialogOnceTheOverlayHasGone() {
    Screen screen;
    screen.overlay->setInputs({.order = threeItemTicket()});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));

    QCoro::Task<> lookUps = screen.overlay->showRoutingCodesDialog();
    delete screen.overlay;
    awaitOrFail(std::move(lookUps));
    QVERIFY(screen.window.findChildren<QDialog *>().isEmpty());
}

void TestFocusedOrderOverlay::cardThatLeftIsNotUpdated() {
    // Its look-up is still on the worker when the card goes; the later card's load finishes after it.
    delete new OverlayItemCard({cardItem(u"item_3"_s, u"חומוס"_s, 38, 1), 0, true, u"ord-1"_s});
    OverlayItemCard later({cardItem(u"item_3"_s, u"חומוס"_s, 38, 1), 0, true, u"ord-1"_s});
    QSignalSpy loaded(&later, &OverlayItemCard::printersLoaded);
    QVERIFY(later.isLoading());
    QVERIFY(loaded.wait(5000));
    QVERIFY(!later.isLoading());
    QCOMPARE(later.model().printerNames, (QStringList{u"Grill"_s, u"Grill"_s}));

    // Redrawn with a changed ticket, the card keeps what it loaded and loads nothing again.
    later.setInputs({cardItem(u"item_501"_s, u"המבורגר"_s, 60, 2), 0, true, u"ord-1"_s});
    QCOMPARE(later.model().printerNames, (QStringList{u"Grill"_s, u"Grill"_s}));
    QVERIFY(!later.isLoading());
    QCOMPARE(loaded.size(), 1);
}

void TestFocusedOrderOverlay::twoHundredItemsAllLoad() {
    Screen screen;
    RukOrder order = threeItemTicket();
    order.items.clear();
    for (int i = 0; i < 200; ++i) {
        RukItem item = i % 2 ? questionsItem() : commentItem(u"בלי בצל, חריף"_s);
        item.id = i % 3 ? u"item_3"_s : u"unknown_%1"_s.arg(i);
        order.items.append(item);
    }
    screen.overlay->setInputs({.order = order});
    screen.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
    // The first cards at once, the rest over later turns.
    QVERIFY(screen.overlay->itemCards().size() < 200);
    QTRY_COMPARE_WITH_TIMEOUT(screen.overlay->itemCards().size(), 200, 30000);
    const QList<OverlayItemCard *> &cards = screen.overlay->itemCards();
    QTRY_VERIFY_WITH_TIMEOUT(
        std::none_of(cards.cbegin(), cards.cend(), [](OverlayItemCard *card) { return card->isLoading(); }),
        30000);
    QCOMPARE(cards.at(1)->model().printerNames, (QStringList{u"Grill"_s, u"Grill"_s}));
    QVERIFY(cards.at(0)->model().printerNames.isEmpty());
}

KORDAL_TEST_MAIN(TestFocusedOrderOverlay)
#include "tst_focused_order_overlay.moc"
