// The enlarged ticket in each UI language: over a full grid of ticket cards, item cards with their
// printers, a comment and ingredients, the routing overview with and without printers, and an empty
// ticket.

#include "l10n/app_localizations.h"
#include "shot_scenario.h"
#include "support/card_samples.h"
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "translation/item_translation_service.h"
#include "utils/kordal_error.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/card/shown_items.h"
#include "widgets/focused_order_overlay.h"
#include "widgets/item_card_services.h"
#include "widgets/overlay_item_card.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFrame>
#include <QGridLayout>
#include <QPointer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The printers and the catalogue of the shots' own Documents folder, written once.
QCoro::Task<> seedRouting() {
    static bool seeded = false;
    if (seeded)
        co_return;
    // Set before the first await, so a call that comes in while this one is suspended does not
    // insert the rows again.
    seeded = true;
    const std::shared_ptr<ItemCardServices> services = ItemCardServices::shared();
    const QList<Json> printers{{{"_id", "1"}, {"name", "גריל"}, {"routingList", {"G1", "K1"}}},
                               {{"_id", "2"}, {"name", "בר"}, {"routingList", {"B1"}}},
                               {{"_id", "3"}, {"name", "מטבח קר"}, {"routingList", {"C1"}}}};
    co_await services->printers.batchInsertPrinters(printers);
    // Routing codes tie an item to its printers: item_3 has G1 and C1, so it matches printers 1
    // and 3. P9 of item_501 belongs to no printer in the list above, which covers a code without a
    // match.
    const QList<Json> catalogue{{{"itemId", "item_3"}, {"routingList", {"G1", "C1"}}},
                                {{"itemId", "item_12"}, {"routingList", {"B1"}}},
                                {{"itemId", "item_501"}, {"routingList", {"G1", "K1", "P9"}}},
                                {{"itemId", "item_777"}, {"routingList", {"C1"}}}};
    co_await services->catalogue.batchInsertItems(catalogue);
}

// Gives each UI language an empty set of entries where the shared cache has none, so a lookup
// finds the language present but without translations. Entries already there are left alone.
void untranslated() {
    ItemTranslationState &state = ItemTranslationService::sharedState();
    for (const QString &code : {u"he"_s, u"en"_s, u"ar"_s}) {
        if (!state.arbCache.contains(code))
            state.arbCache.insert(code, ArbEntries());
    }
}

// A ticket card's content in a card frame, for the grid below the overlay.
QWidget *gridCard(const RukOrder &order, QWidget *parent) {
    // One service serves all the grid's cards and lives until the program ends, so it outlasts the
    // translators built on it.
    static ItemTranslationService service;
    RukCardSettings settings;
    settings.showTerminal = settings.showCustomer = true;
    // The indices belong to this order under these settings; the model below must be given the
    // same two.
    const QList<int> shown = shownItemIndices(order, settings);
    const RukCardContentInputs inputs{.order = order,
                                      .shownItems = shown,
                                      .settings = settings,
                                      .primaryAction = {.visible = true},
                                      .now = cardSampleNow()};
    auto *frame = new QFrame(parent);
    frame->setProperty("kordalRole", u"card"_s);
    frame->setAttribute(Qt::WA_StyledBackground);
    auto *content = new RukCardContent(frame);
    content->setContentsMargins(10, 10, 10, 10);
    content->apply(RukCardContentModel::build(inputs, RukCardTranslators(service), LocalizationHelper()));
    auto *layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

QWidget *fullGrid(QWidget *parent) {
    auto *grid = new QWidget(parent);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    // Two rows of four. For i = 5 the card is INV-106 in row 1, column 1; the numbers are the only
    // difference between the cards.
    for (int i = 0; i < 8; ++i) {
        RukOrder order = everyRowOrder();
        order.invoiceId = u"INV-%1"_s.arg(101 + i);
        order.isRestored = false;
        layout->addWidget(gridCard(order, grid), i / 4, i % 4);
    }
    return grid;
}

// The focused ticket: items with printers, a comment, questions and ingredients, one ready.
RukOrder focusedOrder() {
    RukOrder order = everyRowOrder();
    order.isRestored = false;
    RukItem comment = commentItem(u"פטה בצד, זיתים\nחריף, בלי כוסברה"_s);
    // One ingredient is marked as included and the other keeps the field's default, so both kinds
    // are in the picture.
    comment.ingredients = {Ingredient{.id = u"i1"_s, .name = u"עגבניה"_s, .included = true},
                           Ingredient{.id = u"i2"_s, .name = u"בצל"_s}};
    // The list on the right is complete before the assignment replaces the items, so both indices
    // still read the sample's own. The sample must have at least two items, and they end up in
    // reverse order.
    order.items = {comment, questionsItem(), order.items[1], order.items[0]};
    return order;
}

// What one shot shows: by default the overlay alone, with no grid beneath it and no routing
// overview on top.
struct OverlayShot {
    RukOrder order;
    bool withGrid = false;
    bool openRouting = false;
};

// Waits for every item card to show its printers.
QCoro::Task<> printersShown(FocusedOrderOverlay *overlay) {
    for (OverlayItemCard *card : overlay->itemCards()) {
        // The check comes first because a signal that has already fired would never resume the
        // wait. While one card is awaited, later ones may finish, and they are then skipped. A
        // ticket without items has no cards and returns at once.
        if (card->isLoading())
            co_await qCoro(card, &OverlayItemCard::printersLoaded);
    }
}

// The parameters are taken by value because the coroutine suspends: references could outlive what
// they refer to. Language, direction, theme and translations are set before any widget is built,
// as widgets may read them during construction.
QCoro::Task<std::unique_ptr<QWidget>> overlayPage(QLocale locale, OverlayShot shot) {
    AppLocalizations::install(locale);
    QApplication::setLayoutDirection(locale.textDirection());
    AppTheme::apply(AppTheme::themeData(AppThemeKey::hiTech));
    untranslated();
    // The printers and catalogue must be stored before the overlay gets its inputs, since its item
    // cards look up their printers from then on.
    co_await seedRouting();
    auto *page = new QWidget;
    page->setObjectName(u"overlay_page"_s);
    page->setLocale(locale);
    page->resize(shotSize);
    // From here the window owns the page and all that is added to it, so an exception in a later
    // step frees everything.
    std::unique_ptr<QWidget> window(AppTheme::wrapWithBackground(page, AppThemeKey::hiTech));
    window->resize(shotSize);
    // The grid is created before the overlay because later siblings are stacked on top. Neither is
    // in a layout, so both get their geometry by hand.
    if (shot.withGrid)
        fullGrid(page)->setGeometry(QRect(QPoint(), shotSize));
    auto *overlay = new FocusedOrderOverlay(page);
    overlay->setGeometry(QRect(QPoint(), shotSize));
    overlay->setInputs({.order = shot.order, .resolvePrimaryAction = [](const RukOrder &) {
                            return OrderPrimaryActionState{.visible = true, .enabled = true};
                        }});
    // Turns null if the overlay is deleted during the await below, which a raw pointer would not
    // reveal.
    const QPointer<FocusedOrderOverlay> guard(overlay);
    co_await printersShown(overlay);
    if (shot.openRouting && guard) {
        // The overview opens only over an overlay on screen.
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            throw KordalError(u"the window was never exposed"_s);
        co_await guard->showRoutingCodesDialog();
    }
    co_return window;
}

QList<ShotScenario> overlayScenarios() {
    RukOrder items = focusedOrder();
    // Clearing these optional fields leaves a shorter header, so this shot is mostly about the
    // item cards.
    items.posName = items.branchName = std::nullopt;
    items.worker = std::nullopt;
    items.source = std::nullopt;
    RukOrder unrouted = focusedOrder();
    // The prefix takes the ids out of the seeded catalogue: item_3 becomes x_item_3, for which
    // seedRouting() stores no routing codes. The overview then opens with no printers to show.
    for (RukItem &item : unrouted.items)
        item.id = u"x_"_s + item.id;
    RukOrder empty = focusedOrder();
    // Only the items go; the header fields stay, so the shot shows a ticket with details but
    // nothing to prepare.
    empty.items.clear();
    // The two flags are withGrid and openRouting, in that order. With three languages for each
    // entry, the table yields fifteen scenarios.
    const QList<std::pair<QString, OverlayShot>> shots{
        {u"over_grid"_s, {focusedOrder(), true, false}},
        {u"items"_s, {items, false, false}},
        {u"routing"_s, {focusedOrder(), true, true}},
        {u"routing_none"_s, {unrouted, false, true}},
        {u"empty"_s, {empty, true, false}},
    };
    QList<ShotScenario> scenarios;
    for (const auto &[name, shot] : shots) {
        for (const QString &language : {u"he_IL"_s, u"en_US"_s, u"ar_SA"_s}) {
            // The lambda only passes copies on to overlayPage(), whose own parameters then live in
            // the coroutine, so the task does not depend on the lambda after it has started. A
            // name comes out as, for example, overlay_routing_none_ar.
            scenarios.append({u"overlay_%1_%2"_s.arg(name, language.left(2)),
                              [language, shot]() { return overlayPage(QLocale(language), shot); }});
        }
    }
    return scenarios;
}

// Runs before main(), so the sample orders are built that early and must stay plain data; windows
// and database access wait until a scenario is run.
const bool registered = registerShotScenarios(overlayScenarios());

} // namespace
