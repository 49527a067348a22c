// The ticket card's content at card size, in each UI language: every header row, item states and the
// three message states, questions in their colours, and a comment as a list and as a paragraph.

#include "l10n/app_localizations.h"
#include "shot_scenario.h"
#include "support/card_samples.h"
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "translation/item_translation_service.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/card/shown_items.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns pairs of card descriptions into pages for the shot runner. A maker function returns two
// CardShot values, page() switches the application's language, direction and theme, and
// cardFrame() builds a content widget for each value from a model, without the card that would
// normally surround it. Registration stores only names and lambdas; orders and widgets are made
// when a scenario runs.
struct CardShot {
    RukOrder order;
    RukCardSettings settings;
    QSet<qint64> sending{};
    double blink = 0;
};

// Leaves showIngredients and showCommentsAsList at their defaults; the makers below change them
// where a picture needs it. The coloured words occur in the sample texts: "Shakshuka extra spicy"
// holds an orange and a red one.
RukCardSettings everyRowOn() {
    RukCardSettings settings;
    settings.showTerminal = settings.showBranch = settings.showCashier = settings.showCustomer = true;
    settings.showOrderTime = settings.showItemNumber = settings.labelPrinterEnabled = true;
    settings.customerOrderUpdatesEnabled = true;
    settings.fontSize = 16;
    settings.redWords = {u"חריף"_s, u"spicy"_s};
    settings.greenWords = {u"טבעוני"_s};
    settings.blueWords = {u"בלי"_s, u"no "_s};
    settings.orangeWords = {u"extra"_s};
    return settings;
}

QWidget *cardFrame(const CardShot &shot, QWidget *parent) {
    // Translations are looked up in a cache of our own, so no shot depends on translation files.
    ItemTranslationState &state = ItemTranslationService::sharedState();
    // A code already present keeps its entries, so the second frame of a page inserts nothing.
    for (const QString &code : {u"he"_s, u"en"_s, u"ar"_s}) {
        if (!state.arbCache.contains(code))
            state.arbCache.insert(code, ArbEntries());
    }
    // Constructed on the first call, after the cache has its entries, then shared by all later
    // frames until the program ends.
    static ItemTranslationService service;
    const QList<int> shown = shownItemIndices(shot.order, shot.settings);
    // std::all_of is true for an empty range, so the isEmpty() test keeps a card without shown
    // lines from counting as ready. Lines left out of the shown indices have no say; a single open
    // shown line disables the primary action below.
    const bool allReady = !shown.isEmpty() && std::all_of(shown.cbegin(), shown.cend(), [&](int index) {
        return shot.order.items[index].isReady;
    });
    const RukCardContentInputs inputs{.order = shot.order,
                                      .shownItems = shown,
                                      .allShownReady = allReady,
                                      .settings = shot.settings,
                                      .printOrderLabelsGiven = true,
                                      .primaryAction = {.visible = true, .enabled = allReady},
                                      .sendingSmsItemNumbers = shot.sending,
                                      .now = cardSampleNow()};
    auto *frame = new QFrame(parent);
    frame->setProperty("kordalRole", u"card"_s);
    frame->setAttribute(Qt::WA_StyledBackground);
    // Two such frames need a page 1280 pixels wide: 8 + 628 + 8 + 628 + 8, with the margins and
    // spacing set in page().
    frame->setFixedWidth(628);
    auto *scroll = new QScrollArea(frame);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new RukCardContent;
    content->setContentsMargins(12, 12, 12, 12);
    content->apply(RukCardContentModel::build(inputs, RukCardTranslators(service), LocalizationHelper()));
    content->setBlinkValue(shot.blink);
    // The content has no parent until here; from now on the scroll area owns it.
    scroll->setWidget(content);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return frame;
}

std::unique_ptr<QWidget> page(const QLocale &locale, const CardShot &start, const CardShot &end) {
    // These three calls change the state of the whole application, so they come before any widget
    // is built and are repeated for each scenario.
    AppLocalizations::install(locale);
    QApplication::setLayoutDirection(locale.textDirection());
    AppTheme::apply(AppTheme::themeData(AppThemeKey::hiTech));
    auto *page = new QWidget;
    page->setObjectName(u"card_content_page"_s);
    page->setLocale(locale);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // A horizontal layout follows the layout direction: the start card stands on the right in
    // Hebrew and Arabic, on the left in English.
    row->addWidget(cardFrame(start, page));
    row->addWidget(cardFrame(end, page));
    return std::unique_ptr<QWidget>(AppTheme::wrapWithBackground(page, AppThemeKey::hiTech));
}

// Every header row; beside it the same order with every shown line ready.
std::pair<CardShot, CardShot> everyRow() {
    CardShot open{everyRowOrder(), everyRowOn()};
    // A copy, so the changes below leave the open order alone. Besides its ready lines, this half
    // differs in the restored flag, the method and the ingredients setting.
    CardShot ready = open;
    for (RukItem &item : ready.order.items)
        item.isReady = true;
    ready.order.isRestored = false;
    ready.order.method = u"TakeAway"_s;
    ready.settings.showIngredients = false;
    return {open, ready};
}

// A ready line, the three message states (sent, failed while blinking, being sent); beside it the
// questions in their five colours.
std::pair<CardShot, CardShot> itemStates() {
    RukOrder order = everyRowOrder();
    order.isRestored = false;
    order.items = {cardItem(u"item_1"_s, u"Shakshuka extra spicy"_s, 48, 11),
                   cardItem(u"item_2"_s, u"סלט טבעוני בלי בצל"_s, 36, 12),
                   cardItem(u"item_3"_s, u"שניצל בצלחת"_s, 54, 13),
                   cardItem(u"item_4"_s, u"Lemonade"_s, 14, 14)};
    const QStringList statuses{u"sent"_s, u"failed"_s, u"pending"_s, QString()};
    // The statuses run parallel to the items and need an entry for each, or the index goes out of
    // range. Item 0 becomes ready and sent, 1 ready and failed, 2 ready and pending, while 3 stays
    // open and its status is not touched.
    for (qsizetype i = 0; i < order.items.size(); ++i) {
        order.items[i].isReady = i < 3;
        if (!statuses[i].isEmpty())
            order.items[i].customerSmsStatus = statuses[i];
    }
    order.items[0].rukPrinted = true;
    // 13 is the last argument of the third cardItem() call, the line with the pending status. The
    // blink of 0.8 goes to the content as a whole; the questions card keeps the defaults, an empty
    // set and 0.
    CardShot states{order, everyRowOn(), {13}, 0.8};
    RukOrder questions = everyRowOrder();
    questions.isRestored = false;
    questions.items = {questionsItem()};
    return {states, CardShot{questions, everyRowOn()}};
}

// The same comment as a list with its questions woven in, and as a paragraph.
std::pair<CardShot, CardShot> comments() {
    RukOrder order = everyRowOrder();
    order.isRestored = false;
    order.items = {commentItem(u"פטה בצד, זיתים\nחריף, בלי כוסברה, extra לחם"_s)};
    CardShot list{order, everyRowOn()};
    list.settings.showCommentsAsList = true;
    // Relies on showCommentsAsList being off by default; if that changed, both halves would show
    // the list.
    CardShot paragraph{order, everyRowOn()};
    return {list, paragraph};
}

// Three makers in three languages give nine scenarios, named like card_content_every_row_he. The
// lambdas capture by value because they run long after the loop variables are gone.
QList<ShotScenario> cardContentScenarios() {
    const QList<std::pair<QString, std::function<std::pair<CardShot, CardShot>()>>> shots{
        {u"every_row"_s, everyRow}, {u"items"_s, itemStates}, {u"comments"_s, comments}};
    QList<ShotScenario> scenarios;
    for (const auto &[name, make] : shots) {
        for (const QString &language : {u"he_IL"_s, u"en_US"_s, u"ar_SA"_s}) {
            scenarios.append({u"card_content_%1_%2"_s.arg(name, language.left(2)),
                              [language, make]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                                  const auto [start, end] = make();
                                  co_return page(QLocale(language), start, end);
                              }});
        }
    }
    return scenarios;
}

// Initialised before main(), when no QApplication exists yet, so building the list must not create
// widgets.
const bool registered = registerShotScenarios(cardContentScenarios());

} // namespace
