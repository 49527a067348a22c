// Whole ticket cards in their frames: plain, all ready, restored, late, printed lines, the blink at
// three steps, and the phone dialog in each UI language with its invalid-number message.

#include "l10n/app_localizations.h"
#include "shot_scenario.h"
#include "support/card_samples.h"
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "translation/item_translation_service.h"
#include "widgets/card/phone_field.h"
#include "widgets/card/phone_number_dialog.h"
#include "widgets/card/ruk_card.h"

#include <QApplication>
#include <QGridLayout>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Builds pages of complete RukCard widgets from small variations of one fresh order. The order
// helpers set the flags for each state, shotInputs() adds settings and callbacks that do nothing,
// and cardsPage() prepares the language and lays the cards out in a grid. The phone scenarios
// reuse that page with one card and open the dialog from the event loop. Language, direction,
// theme and translation cache are shared by the whole application, so cardsPage() prepares them
// before it creates a card.
constexpr QSize cellSize{410, 380};

// Finishes at once and drops the order, so a callback that reaches it changes nothing outside the
// card.
QCoro::Task<> saved(RukOrder) {
    co_return;
}

RukCardSettings shotSettings() {
    RukCardSettings settings;
    settings.showCustomer = true;
    settings.showItemNumber = true;
    settings.labelPrinterEnabled = true;
    settings.customerOrderUpdatesEnabled = true;
    settings.redWords = {u"חריף"_s, u"spicy"_s};
    settings.blueWords = {u"בלי"_s};
    return settings;
}

// Expects the language to be prepared already when the inputs are handed to a card; cardsPage()
// sees to that.
RukCardInputs shotInputs(const RukOrder &order) {
    RukCardInputs inputs{.order = order, .settings = shotSettings()};
    inputs.callbacks.onOrderUpdated = saved;
    inputs.callbacks.onReadyForPickup = saved;
    inputs.callbacks.onDelivered = saved;
    inputs.callbacks.onPrintOrderLabels = saved;
    // The action is always visible but enabled only when no line is open: the printed card, with
    // two of three lines ready, gets a disabled one. An order without lines would count as ready,
    // since std::all_of is true for an empty range.
    inputs.callbacks.resolvePrimaryAction = [](const RukOrder &order) {
        const bool allReady = std::all_of(order.items.cbegin(), order.items.cend(),
                                          [](const RukItem &item) { return item.isReady; });
        return OrderPrimaryActionState{.visible = true, .enabled = allReady};
    };
    return inputs;
}

// A two-minute-old order of three open lines.
RukOrder freshOrder(const QString &invoiceId) {
    RukOrder order = everyRowOrder();
    order.invoiceId = invoiceId;
    order.isRestored = false;
    order.source.reset();
    // The time of day in microseconds: 12:32:56 is 45,176 seconds, or 45,176,000,000. The LL
    // suffix makes the product 64 bits wide; a 32-bit int would overflow.
    order.addedAt = *DateTime::fromParts(QDate(2026, 3, 5), (12 * 3600 + 32 * 60 + 56) * 1'000'000LL, false);
    order.items = {cardItem(u"item_1"_s, u"שקשוקה חריף"_s, 48, 1),
                   cardItem(u"item_2"_s, u"סלט בלי בצל"_s, 36, 2),
                   cardItem(u"item_3"_s, u"Lemonade"_s, 14, 3)};
    return order;
}

// Takes the order by value, so the caller's stays open. Only the lines change; the flags of the
// order as a whole are set by waitingOrder().
RukOrder allReady(RukOrder order) {
    for (RukItem &item : order.items)
        item.isReady = true;
    return order;
}

// Ready for pickup since 12:20, so it blinks.
RukOrder waitingOrder(const QString &invoiceId) {
    RukOrder order = allReady(freshOrder(invoiceId));
    order.isReadyForPickup = true;
    order.isCompleted = true;
    order.status = u"waiting_for_pickup"_s;
    // The same sample time serves as addedAt of the late order in states().
    order.completedAt = cardSampleTime();
    return order;
}

void prepareLanguage(const QLocale &locale) {
    AppLocalizations::install(locale);
    QApplication::setLayoutDirection(locale.textDirection());
    AppTheme::apply(AppTheme::themeData(AppThemeKey::hiTech));
    // Translations come from a cache of our own, so no shot depends on translation files.
    ItemTranslationState &state = ItemTranslationService::sharedState();
    // Fills only codes that are absent, so entries put there by an earlier scenario stay as they
    // are.
    for (const QString &code : {u"he"_s, u"en"_s, u"ar"_s}) {
        if (!state.arbCache.contains(code))
            state.arbCache.insert(code, ArbEntries());
    }
}

// The cards in a grid of cells, as the orders grid places them; each card may hold its blink.
std::unique_ptr<QWidget> cardsPage(const QLocale &locale, const QList<std::pair<RukOrder, double>> &cards) {
    prepareLanguage(locale);
    auto *page = new QWidget;
    page->setObjectName(u"card_page"_s);
    page->setLocale(locale);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(12);
    // Fills rows of three: card 4 of the five in states() lands in row 1, column 1. Column 0 is on
    // the right in Hebrew and Arabic.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        auto *card = new RukCard(shotInputs(cards[i].first), page);
        card->setFixedSize(cellSize);
        // A negative value means the blink is left alone, as states() asks with -1. Zero is a real
        // step to hold, so the test must include it.
        if (cards[i].second >= 0)
            card->holdBlinkAt(cards[i].second);
        grid->addWidget(card, int(i / 3), int(i % 3), Qt::AlignTop);
    }
    // The empty row 2 and column 3 take up spare space, which keeps the cards packed at the start.
    // This holds for up to six cards; a seventh would land in the stretched row.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(3, 1);
    return std::unique_ptr<QWidget>(AppTheme::wrapWithBackground(page, AppThemeKey::hiTech));
}

// Plain, all ready, restored, late, and printed lines.
std::unique_ptr<QWidget> states(const QLocale &locale) {
    RukOrder restored = freshOrder(u"INV-1003"_s);
    restored.isRestored = true;
    RukOrder late = freshOrder(u"INV-1004"_s);
    late.addedAt = cardSampleTime();
    RukOrder printed = freshOrder(u"INV-1005"_s);
    printed.items[0].isReady = printed.items[1].isReady = true;
    printed.items[0].rukPrinted = printed.items[1].rukPrinted = true;
    printed.items[1].customerSmsStatus = u"sent"_s;
    return cardsPage(locale, {{freshOrder(u"INV-1001"_s), -1},
                              {allReady(freshOrder(u"INV-1002"_s)), -1},
                              {restored, -1},
                              {late, -1},
                              {printed, -1}});
}

// One row with both ends of the blink and its middle, each held still so the picture does not
// depend on when it is taken.
std::unique_ptr<QWidget> blinks() {
    return cardsPage(QLocale(u"he_IL"_s), {{waitingOrder(u"BLINK-0"_s), 0.0},
                                           {waitingOrder(u"BLINK-05"_s), 0.5},
                                           {waitingOrder(u"BLINK-1"_s), 1.0}});
}

// A card with the phone dialog opened over it once the window shows; invalid presses Save on "+".
std::unique_ptr<QWidget> phoneDialog(const QLocale &locale, bool invalid) {
    RukOrder order = freshOrder(u"INV-2001"_s);
    std::unique_ptr<QWidget> window = cardsPage(locale, {{order, -1}});
    // Stays valid after the return, because moving the unique_ptr hands over ownership without
    // moving the widget.
    QWidget *host = window.get();
    // A zero timer fires only once control is back in the event loop, after this function has
    // returned. With host as context the call is dropped if the page is destroyed first, and the
    // order is captured by copy because the local one is gone by then.
    QTimer::singleShot(0, host, [host, order, invalid] {
        // The host is the dialog's parent and deletes it along with the page.
        auto *dialog = new PhoneNumberDialog(
            order, AppLocalizations::current(), [](const RukOrder &) -> QCoro::Task<> { co_return; }, host);
        dialog->open();
        if (invalid) {
            dialog->field()->setText(u"+"_s);
            // The dialog is passed as a parameter because a coroutine keeps its parameters in its
            // own frame; a capture would die with the temporary lambda at the end of the
            // statement. The text must be set before save() reads the field.
            [](PhoneNumberDialog *d) -> QCoro::Task<> { co_await d->save(); }(dialog);
        }
    });
    return window;
}

// Two scenarios for each of three languages plus two in Hebrew only, the blink and the invalid
// number, make eight.
QList<ShotScenario> cardScenarios() {
    QList<ShotScenario> scenarios;
    for (const QString &language : {u"he_IL"_s, u"en_US"_s, u"ar_SA"_s}) {
        const QString code = language.left(2);
        // The language is captured by value, since the scenario runs after the loop has ended.
        scenarios.append({u"card_states_"_s + code, [language]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                              co_return states(QLocale(language));
                          }});
        scenarios.append(
            {u"card_phone_dialog_"_s + code, [language]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                 co_return phoneDialog(QLocale(language), false);
             }});
    }
    scenarios.append(
        {u"card_blink"_s, []() -> QCoro::Task<std::unique_ptr<QWidget>> { co_return blinks(); }});
    scenarios.append({u"card_phone_invalid"_s, []() -> QCoro::Task<std::unique_ptr<QWidget>> {
                          co_return phoneDialog(QLocale(u"he_IL"_s), true);
                      }});
    return scenarios;
}

// Runs during static initialisation, before main(), so cardScenarios() may only collect names and
// lambdas; orders, theme and widgets wait until a scenario is called.
const bool registered = registerShotScenarios(cardScenarios());

} // namespace
