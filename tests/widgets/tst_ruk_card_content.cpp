/*
 * Applies content models built from sample orders to the card content widget and checks the child
 * widgets, texts, signals and opacities that come of it. Each test makes its own RukCardContent,
 * and most build a model with the model() helper and hand it to apply(); children are then found
 * by object name, so those names are part of what is tested. Qt Test runs init() and cleanup()
 * round each test and each data row, which gives every run a fresh translation state and no
 * language left over from the one before. Several tests apply a second model to the same widget to
 * see which children are updated, kept or added.
 */
#include "l10n/app_localizations.h"
#include "support/card_samples.h"
#include "support/scoped_translation_environment.h"
#include "support/test_main.h"
#include "translation/item_translation_service.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/card/shown_items.h"
#include "widgets/kit/card_icon_button.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/rich_run_text.h"
#include "widgets/order_primary_action_button.h"

#include <QLabel>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Flags not named here keep their defaults. showsTheModel() also reads the invoice id and the
// rounding line, so the rows behind those two have to stay on by default.
RukCardSettings everyRow() {
    RukCardSettings settings;
    settings.showTerminal = settings.showBranch = settings.showCashier = settings.showCustomer = true;
    settings.showOrderTime = settings.labelPrinterEnabled = settings.customerOrderUpdatesEnabled = true;
    return settings;
}

// The order with its ready line's message failed, so the message button shows and pulses.
RukOrder sampleOrder() {
    // The tests look for the message button in block 1, so a change of this index has to be
    // followed there.
    RukOrder order = everyRowOrder();
    order.items[1].customerSmsStatus = u"failed"_s;
    return order;
}

} // namespace

class TestRukCardContent : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shouldHaveDefaultState();
    void showsTheModel();
    void firesEachSignalFromClickAndTap_data();
    void firesEachSignalFromClickAndTap();
    void equalModelTouchesNoWidget();
    void oneToggledItemKeepsTheOthers();
    void messageButtonMadeLaterTakesItsPlace();
    void blinkRepaintsOnlyThePulsingButton();
    void oddInputLaysOut();

private:
    // The primary action is visible and enabled unless a caller says otherwise, so that the signal
    // test can press the button.
    RukCardContentModel model(const RukOrder &order, const RukCardSettings &settings,
                              OrderPrimaryActionState primary = {.visible = true, .enabled = true});

    // Created once for every test; the test deletes it (the device unregisters itself then).
    std::unique_ptr<QPointingDevice> _touchScreen;
    ItemTranslationService _service;
    std::optional<ScopedItemTranslationState> _translations;
};

void TestRukCardContent::initTestCase() {
    _touchScreen.reset(QTest::createTouchDevice());
}

void TestRukCardContent::init() {
    _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty);
}

void TestRukCardContent::cleanup() {
    _translations.reset();
    AppLocalizations::uninstall();
}

RukCardContentModel TestRukCardContent::model(const RukOrder &order, const RukCardSettings &settings,
                                              OrderPrimaryActionState primary) {
    const QList<int> shown = shownItemIndices(order, settings);
    // Starts false for an empty list, so an order without a shown line does not count as ready.
    // Otherwise one unready line is enough: ready, not ready, ready gives false.
    bool allReady = !shown.isEmpty();
    for (const int index : shown)
        allReady = allReady && order.items[index].isReady;
    // The time is the fixed sample time, not the clock, so two calls with the same order and
    // settings can give equal models. equalModelTouchesNoWidget() depends on that.
    const RukCardContentInputs inputs{.order = order,
                                      .shownItems = shown,
                                      .allShownReady = allReady,
                                      .settings = settings,
                                      .printOrderLabelsGiven = true,
                                      .primaryAction = primary,
                                      .sendingSmsItemNumbers = {},
                                      .now = cardSampleNow()};
    return RukCardContentModel::build(inputs, RukCardTranslators(_service), LocalizationHelper());
}

void TestRukCardContent::shouldHaveDefaultState() {
    RukCardContent content;
    QCOMPARE(content.objectName(), u"card_content"_s);
    QVERIFY(content.findChild<QWidget *>(u"card_header"_s));
    QVERIFY(content.findChild<QWidget *>(u"card_items"_s));
    QCOMPARE(content.findChildren<ItemWidget *>().size(), 0);
    // These parts must exist before the first apply() and be hidden themselves. isHidden() tells
    // that; isVisible() would be false for every child here, because the content is never shown.
    for (const QString &name : {u"card_order_time"_s, u"card_summary"_s, u"card_order_id_row"_s,
                                u"card_terminal"_s, u"card_branch"_s, u"card_cashier"_s, u"card_customer"_s,
                                u"card_method"_s, u"card_ready_badge"_s, u"card_restored_badge"_s}) {
        QWidget *part = content.findChild<QWidget *>(name);
        QVERIFY2(part, qPrintable(name));
        QVERIFY2(part->isHidden(), qPrintable(name));
    }
    QVERIFY(content.primaryButton());
    QCOMPARE(content.primaryButton()->objectName(), u"card_primary_button"_s);
    QVERIFY(!content.primaryButton()->isEnabled());
    // isVisibleTo() asks whether the button would show if the content did, so no window has to be
    // opened.
    QVERIFY(!content.primaryButton()->isVisibleTo(&content));
    QCOMPARE(content.blinkValue(), 0.0);
    QCOMPARE(content.model(), RukCardContentModel());
}

void TestRukCardContent::showsTheModel() {
    // Without an installed language the card's texts come out in Hebrew. cleanup() uninstalls this
    // one again.
    AppLocalizations::install(QLocale(u"en_US"_s));
    RukCardContent content;
    content.apply(model(sampleOrder(), everyRow()));
    QCOMPARE(content.findChild<ElidedLabel *>(u"card_invoice_id"_s)->text(), u"INV-20260305-0042"_s);
    // The label and the word for items follow the language, while the terminal's name is order
    // data and stays as it came.
    QCOMPARE(content.findChild<CardLabel *>(u"card_terminal"_s)->plainText(),
             u"Terminal: קופה 3 (3 Items)"_s);
    QCOMPARE(content.findChild<CardLabel *>(u"card_phone_number"_s)->plainText(), u"052-7654321"_s);
    QCOMPARE(content.findChild<CardLabel *>(u"card_method_label"_s)->plainText(), u"Delivery"_s);
    QVERIFY(content.findChild<QWidget *>(u"card_restored_badge"_s)->isVisibleTo(&content));
    QVERIFY(content.findChild<QWidget *>(u"card_source_mark"_s)->isVisibleTo(&content));
    QVERIFY(content.findChild<QWidget *>(u"card_print_button"_s)->isVisibleTo(&content));
    QVERIFY(!content.findChild<QWidget *>(u"card_ready_badge"_s)->isVisibleTo(&content));
    QCOMPARE(content.findChild<CardLabel *>(u"card_rounding"_s)->plainText(), u"Rounding: -0.30"_s);
    // Blocks carry the item's place in the full list.
    ItemWidget *ready = content.itemWidget(1);
    QVERIFY(ready);
    QCOMPARE(ready->objectName(), u"card_item_1"_s);
    QVERIFY(ready->findChild<QWidget *>(u"card_item_printed"_s)->isVisibleTo(ready));
    QVERIFY(ready->findChild<QWidget *>(u"card_item_sms"_s)->isVisibleTo(ready));
    // A line without a message button has no such widget at all, rather than a hidden one.
    QVERIFY(!content.itemWidget(0)->findChild<QWidget *>(u"card_item_sms"_s));
    QCOMPARE(content.itemWidget(0)->findChild<RichRunText *>(u"card_item_name"_s)->plainText(),
             u"חומוס מסבחה x1"_s);
    QCOMPARE(content.itemWidget(2)->findChildren<QWidget *>(u"card_question"_s).size(), 5);
    QVERIFY(content.itemWidget(2)->findChild<QWidget *>(u"card_item_ingredients"_s));
    QVERIFY(content.primaryButton()->isVisibleTo(&content));
    QVERIFY(content.primaryButton()->isEnabled());
}

void TestRukCardContent::firesEachSignalFromClickAndTap_data() {
    QTest::addColumn<QString>("target");
    // The text made by SIGNAL(), with the code digit the macro puts in front. QSignalSpy's string
    // constructor needs that form; a bare signature would leave the spy unconnected.
    QTest::addColumn<QByteArray>("signal");
    // The argument the signal must carry; -1 marks a signal without one.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("touch");

    const struct {
        const char *name;
        QString target;
        QByteArray signal;
        int index;
    } rows[] = {
        {"enlarge", u"card_enlarge_button"_s, SIGNAL(enlargeRequested()), -1},
        {"print all", u"card_print_button"_s, SIGNAL(printAllRequested()), -1},
        {"edit phone", u"card_edit_phone_button"_s, SIGNAL(editPhoneRequested()), -1},
        {"item tap on the block", u"card_item_2"_s, SIGNAL(itemTapped(int)), 2},
        {"item tap on its name", u"card_item_name"_s, SIGNAL(itemTapped(int)), 0},
        {"message button", u"card_item_sms"_s, SIGNAL(itemMessageRequested(int)), 1},
        {"primary button", u"card_primary_button"_s, SIGNAL(primaryPressed()), -1},
    };
    // Seven targets by two kinds of input give 14 rows, tagged for instance "print all, touch".
    for (const auto &row : rows) {
        for (const bool touch : {false, true})
            QTest::addRow("%s, %s", row.name, touch ? "touch" : "mouse")
                << row.target << row.signal << row.index << touch;
    }
}

void TestRukCardContent::firesEachSignalFromClickAndTap() {
    QFETCH(QString, target);
    QFETCH(QByteArray, signal);
    QFETCH(int, index);
    QFETCH(bool, touch);
    RukCardContent content;
    // A touch is aimed by position, so the content must be large enough for each target's centre
    // to lie inside it.
    content.resize(628, 1400);
    content.apply(model(sampleOrder(), everyRow()));
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));

    // Every block may hold parts of the same name. The message button is taken from block 1, to
    // match the expected index; a search from the content for card_item_name finds the block of
    // item 0 first.
    QWidget *widget = target == u"card_item_sms"_s ? content.itemWidget(1)->findChild<QWidget *>(target)
                                                   : content.findChild<QWidget *>(target);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QSignalSpy spy(&content, signal.constData());
    // A second spy on item taps shows whether a press on some other target also counts as a tap on
    // the line around it.
    QSignalSpy taps(&content, SIGNAL(itemTapped(int)));
    const QPoint centre = widget->mapTo(&content, widget->rect().center());
    if (touch) {
        // Each temporary sends its touch point when the statement ends, so the press is delivered
        // before the release. The target is not named: the content has to find it from the mapped
        // centre.
        QTest::touchEvent(&content, _touchScreen.get()).press(0, centre, &content);
        QTest::touchEvent(&content, _touchScreen.get()).release(0, centre, &content);
    } else {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Waits for up to two seconds, since the signal may come through the event loop after the
    // input call has returned.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 2000);
    if (index >= 0)
        QCOMPARE(spy.first().first().toInt(), index);
    // A press on the message button is no item tap.
    if (signal != SIGNAL(itemTapped(int)))
        QCOMPARE(taps.size(), 0);
}

void TestRukCardContent::equalModelTouchesNoWidget() {
    RukCardContent content;
    const RukCardContentModel first = model(sampleOrder(), everyRow());
    content.apply(first);
    const QList<QWidget *> before = content.findChildren<QWidget *>();
    QLabel *terminal = content.findChild<QLabel *>(u"card_terminal"_s);
    // The marker is written behind the content's back. If apply() refreshed the label for an equal
    // model, the marker would be overwritten.
    terminal->setText(u"marker"_s);
    // Built anew, so the content must recognise the model by value and not by address.
    content.apply(model(sampleOrder(), everyRow()));
    QCOMPARE(terminal->text(), u"marker"_s);
    // Compares pointers in order, which also catches a child that was deleted and made again with
    // the same look.
    QCOMPARE(content.findChildren<QWidget *>(), before);
}

void TestRukCardContent::oneToggledItemKeepsTheOthers() {
    RukCardContent content;
    RukOrder order = sampleOrder();
    content.apply(model(order, everyRow()));
    QWidget *questions = content.itemWidget(2)->findChild<QWidget *>(u"card_item_questions"_s);
    QLabel *otherPrice = content.itemWidget(0)->findChild<QLabel *>(u"card_item_price"_s);
    // A marker in block 0 tells whether toggling item 2 refreshes a block whose own line did not
    // change.
    otherPrice->setText(u"marker"_s);
    order.items[2].isReady = true;
    content.apply(model(order, everyRow()));
    QCOMPARE(content.itemWidget(2)->model().ready, true);
    // The toggled block keeps its body; the other blocks are not refreshed.
    QCOMPARE(content.itemWidget(2)->findChild<QWidget *>(u"card_item_questions"_s), questions);
    QCOMPARE(otherPrice->text(), u"marker"_s);
    QVERIFY(content.itemWidget(2)->findChild<RichRunText *>(u"card_item_name"_s)->runs().value(0).strikeOut);
}

// A message button first shown by a later model stands between the printed mark and the price, as it
// does from the start; hidden again, it is kept for the next time.
void TestRukCardContent::messageButtonMadeLaterTakesItsPlace() {
    RukCardSettings settings = everyRow();
    settings.customerOrderUpdatesEnabled = false;
    RukCardContent later;
    later.apply(model(sampleOrder(), settings));
    // This pointer is used after three more calls of apply(), so the block itself must survive
    // each change of its message button.
    ItemWidget *ready = later.itemWidget(1);
    QVERIFY(!ready->findChild<QWidget *>(u"card_item_sms"_s));
    later.apply(model(sampleOrder(), everyRow()));
    // The positions compared below exist once the layout has run, hence the size and the shown
    // window.
    later.resize(420, later.heightForWidth(420));
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QWidget *button = ready->findChild<QWidget *>(u"card_item_sms"_s);
    QVERIFY(button && button->isVisible());
    // geometry() counts from the parent widget, so the comparisons hold as long as these parts of
    // the header line share one parent.
    const auto x = [ready](const QString &name) { return ready->findChild<QWidget *>(name)->geometry().x(); };
    QVERIFY(x(u"card_item_name"_s) < x(u"card_item_printed"_s));
    QVERIFY(x(u"card_item_printed"_s) < button->geometry().x());
    QVERIFY(button->geometry().right() < x(u"card_item_price"_s));
    later.apply(model(sampleOrder(), settings));
    QVERIFY(!button->isVisible());
    later.apply(model(sampleOrder(), everyRow()));
    // The same pointer as before: showing the button again must not create a second one.
    QCOMPARE(ready->findChild<QWidget *>(u"card_item_sms"_s), button);
    QVERIFY(button->isVisible());
}

void TestRukCardContent::blinkRepaintsOnlyThePulsingButton() {
    RukCardContent content;
    content.apply(model(sampleOrder(), everyRow()));
    auto *button = content.itemWidget(1)->findChild<ReadyItemSmsButton *>(u"card_item_sms"_s);
    // The failed button's opacity runs in a straight line from 0.35 at blink value 0 to 1.0 at 1;
    // at 0.5 it is 0.35 + 0.65 * 0.5 = 0.675.
    QCOMPARE(button->currentOpacity(), 0.35);
    const RukCardContentModel before = content.model();
    content.setBlinkValue(1.0);
    QCOMPARE(button->currentOpacity(), 1.0);
    content.setBlinkValue(0.5);
    QCOMPARE(button->currentOpacity(), 0.675);
    // The blink value is no part of the model. If it were, each step of the blink would make the
    // model unequal and apply() would see a change.
    QCOMPARE(content.model(), before);
}

// Font sizes 1 and 200, 200 lines and a comment of 10 000 characters lay out; the invoice id is cut.
void TestRukCardContent::oddInputLaysOut() {
    RukOrder order = sampleOrder();
    order.invoiceId = u"INV-"_s + QString(u'9').repeated(300);
    // One repeat is 24 UTF-16 units, so 500 of them make 12 000, cut to 10 000. The line lands at
    // index 3, behind the three sample lines, where its height is checked below.
    order.items.append(commentItem(u"<b>😀 חריף spicy</b> עם "_s.repeated(500).left(10'000)));
    // Adds 196 lines to the four already there. Every tenth, from i = 0 on, has questions; the
    // others carry markup and an emoji in their names.
    for (int i = 0; order.items.size() < 200; ++i)
        order.items.append(i % 10 ? cardItem(u"item_%1"_s.arg(i), u"פריט <i>%1</i> 🍔"_s.arg(i), i, i)
                                  : questionsItem());
    for (const double size : {1.0, 200.0}) {
        RukCardSettings settings = everyRow();
        settings.fontSize = size;
        // Size 1 takes the list form of the comment and size 200 the paragraph, so both forms meet
        // the long text.
        settings.showCommentsAsList = size < 100;
        RukCardContent content;
        content.resize(628, 800);
        content.apply(model(order, settings));
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content));
        QCOMPARE(content.findChildren<ItemWidget *>().size(), 200);
        auto *invoice = content.findChild<ElidedLabel *>(u"card_invoice_id"_s);
        QVERIFY(invoice->isElided());
        QVERIFY(content.itemWidget(3)->height() > 0);
    }
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included here, after
// the class definition.
KORDAL_TEST_MAIN(TestRukCardContent)
#include "tst_ruk_card_content.moc"
