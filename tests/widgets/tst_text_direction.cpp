/*
 * Checks that texts in a fixed language are drawn in the same character order whether the UI is
 * Hebrew, English or Arabic. Each data row pairs a locale with a Shown value and the order
 * expected on screen. The test installs the locale and layout direction, drawnText() builds the
 * widget that carries the text and reads the text back, and drawnOrder() shapes it again with that
 * widget's direction and font. Locale, direction and translation state outlive a single widget, so
 * init() and cleanup() set them up and take them down around every row.
 */
#include "l10n/app_localizations.h"
#include "services/routing/item_printer_names.h"
#include "support/card_samples.h"
#include "support/scoped_translation_environment.h"
#include "support/test_main.h"
#include "support/translation_work.h"
#include "translation/item_translation_service.h"
#include "widgets/app_fonts.h"
#include "widgets/card/card_text_lines.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/card/shown_items.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/rich_run_text.h"
#include "widgets/overlay/overlay_item_card.h"
#include "widgets/toast_host.h"

#include <QApplication>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The characters of a text in the order they are drawn, left to right, as Qt shapes the text in a
// paragraph of the given direction; the invisible direction marks and isolates are left out.
QString drawnOrder(const QString &text, Qt::LayoutDirection direction, const QFont &font) {
    // Only one line is created, so the width is far larger than any text here; a character wrapped
    // past it would have no glyph position. Where the line starts does not matter, since only the
    // order of the positions is used.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QList<std::pair<qreal, qsizetype>> placed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The expected strings hold no such marks, so keeping them would fail the comparison
        // although nothing visible differs.
        if (text[i].category() == QChar::Other_Format)
            continue;
        // A character may be drawn with several glyphs, and its leftmost one decides its place.
        // One without glyphs keeps the maximum and sorts to the right end, so it still shows up in
        // a failed comparison.
        qreal left = std::numeric_limits<qreal>::max();
        for (const QGlyphRun &run : line.glyphRuns(int(i), 1)) {
            for (const QPointF &position : run.positions())
                left = std::min(left, position.x());
        }
        placed.append({left, i});
    }
    // Characters at the same position keep their order in the text, which makes the result
    // repeatable.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QString drawn;
    for (const auto &[left, index] : placed)
        drawn += text[index];
    return drawn;
}

QString drawnOrder(const QString &text, const QWidget *widget) {
    return drawnOrder(text, widget->layoutDirection(), widget->font());
}

// A card with the shown cases: the age 21 minutes 59 seconds (added at 12:12:57), a Latin item name with its
// number, and an answer of 6 shekels.
RukOrder directionOrder() {
    RukItem latin = cardItem(u"item_7"_s, u"Falafel plate"_s, 42, 7);
    latin.optional = {
        Question{.name = u"תוספת"_s,
                 .alignedItems = {SubItem{.id = u"s1"_s, .name = u"פטה"_s, .price = 6, .included = true}}}};
    // The time of day is given in microseconds: 12:12:57 is 43,977 seconds after midnight. An age
    // of 21:59 therefore needs cardSampleNow() to stand at 12:34:56 on the same day.
    return RukOrder{
        .invoiceId = u"INV-7"_s,
        .orderId = u"ord-7"_s,
        .items = {latin},
        .addedAt = *DateTime::fromParts(QDate(2026, 3, 5), (12 * 3600 + 12 * 60 + 57) * 1'000'000LL, false)};
}

// Each value names one text under test and selects the branch of drawnText() that produces it.
enum class Shown {
    age,
    answerPrice,
    numberedName,
    overlayPriceLine,
    overlayCommentHeading,
    overlayQuestionTitle,
    settingsLoadFailure,
    phoneSaveFailure
};

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Shown)

// Texts whose language is fixed read in their own order in each of the three UI languages: the
// characters as drawn, left to right, are the same whatever the UI's direction.
class TestTextDirection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::install(); }
    void init() { _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty); }
    void cleanup();
    void readsInItsOwnOrder_data();
    void readsInItsOwnOrder();

private:
    // The text as the widget lays it out, in the widget's direction, in drawn order.
    QString drawnText(Shown shown, QWidget *window);

    ItemTranslationService _service;
    // Optional so that every row gets a newly built state, which cleanup() can end before the test
    // object itself goes.
    std::optional<ScopedItemTranslationState> _translations;
};

// The order matters: running look-ups and translations are waited for first, so that none is still
// at work when the state they were started under is taken away. The layout direction belongs to
// the whole application and would otherwise carry over into the next row.
void TestTextDirection::cleanup() {
    QTRY_COMPARE_WITH_TIMEOUT(ItemPrinterNames::runningLookUps(), 0, 10000);
    QVERIFY(waitForTranslationWork());
    _translations.reset();
    AppLocalizations::uninstall();
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// Makes 24 rows, eight texts in three locales. The expected order is stored once per text and not
// per locale, which is the very rule being tested.
void TestTextDirection::readsInItsOwnOrder_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Shown>("shown");
    // Left to right as drawn: a Hebrew word shows reversed here, as the eye meets its letters.
    QTest::addColumn<QString>("drawn");
    // In the price line the Hebrew heading is read first and so stands at the right, with its
    // colon to its left and the price further left, while the digits of 60.00 keep their own
    // order. In the age, 21 is rightmost for the same reason.
    const QList<std::tuple<const char *, Shown, QString>> cases{
        {"the Hebrew age", Shown::age, u"נש59 קד21"_s},
        {"an answer's price", Shown::answerPrice, u"+6.00 ₪"_s},
        {"a Latin name with its number", Shown::numberedName, u"7. Falafel plate x1"_s},
        {"the enlarged ticket's price line", Shown::overlayPriceLine, u"60.00 ₪ :ריחמ"_s},
        {"the enlarged ticket's comment heading", Shown::overlayCommentHeading, u":תורעה"_s},
        {"the enlarged ticket's question title", Shown::overlayQuestionTitle, u":ףסונ בטור"_s},
        {"the settings page's load failure", Shown::settingsLoadFailure,
         u"Exception: Loading settings timed out after 1 seconds :תורדגהה תניעטב האיגש"_s},
        {"the phone dialog's failed save", Shown::phoneSaveFailure, u"Exception: disk full :הרימשב האיגש"_s},
    };
    for (const QString &locale : {u"he_IL"_s, u"en_US"_s, u"ar_SA"_s}) {
        for (const auto &[name, shown, drawn] : cases)
            QTest::addRow("%s, %s", name, qPrintable(locale)) << locale << shown << drawn;
    }
}

void TestTextDirection::readsInItsOwnOrder() {
    QFETCH(QString, locale);
    QFETCH(Shown, shown);
    QFETCH(QString, drawn);
    // Locale and direction are set before any widget exists, because drawnText() builds its
    // widgets under them and measures with the direction they end up with.
    AppLocalizations::install(QLocale(locale));
    // As the shell lays every page out for its language.
    QApplication::setLayoutDirection(locale == u"en_US"_s ? Qt::LeftToRight : Qt::RightToLeft);
    // Owns the card widgets that drawnText() creates, so they go away with it at the end of the
    // row.
    QWidget window;
    window.resize(800, 600);
    QCOMPARE(drawnText(shown, &window), drawn);
}

// Takes one of three routes: a toast, an enlarged ticket or an ordinary card. The text is read
// back from the widget instead of being repeated here, so whatever the widget does to its order
// counts.
QString TestTextDirection::drawnText(Shown shown, QWidget *window) {
    if (shown == Shown::settingsLoadFailure || shown == Shown::phoneSaveFailure) {
        ToastHost *toast = ToastHost::of(window);
        // The message goes straight to the toast, without the settings page or phone dialog, so
        // these rows cover how a Hebrew lead and an English remainder are ordered there.
        toast->showMessage(
            shown == Shown::settingsLoadFailure
                ? u"שגיאה בטעינת ההגדרות: Exception: Loading settings timed out after 1 seconds"_s
                : u"שגיאה בשמירה: Exception: disk full"_s,
            ToastHost::Variant::failure);
        return drawnOrder(toast->text(), toast);
    }
    if (shown == Shown::overlayPriceLine || shown == Shown::overlayCommentHeading ||
        shown == Shown::overlayQuestionTitle) {
        RukItem item = cardItem(u"item_60"_s, u"חומוס"_s, 60, 1);
        if (shown == Shown::overlayCommentHeading)
            item.comment = u"בלי בצל"_s;
        item.optional = {
            Question{.name = u"רוטב נוסף"_s,
                     .alignedItems = {SubItem{.id = u"s2"_s, .name = u"טחינה"_s, .included = true}}}};
        auto *card = new OverlayItemCard({item, 0, false, u"ord-60"_s}, window);
        // The question is drawn by a CardTextLines, which has a font for each row, so it cannot
        // share the label path below. Row 0 is its title.
        if (shown == Shown::overlayQuestionTitle) {
            auto *question = card->findChild<CardTextLines *>(u"card_question"_s);
            return drawnOrder(question->shownText(0), question->layoutDirection(), question->textFont(0));
        }
        const QString name =
            shown == Shown::overlayPriceLine ? u"overlay_item_price"_s : u"overlay_comment_heading"_s;
        auto *label = card->findChild<CardLabel *>(name);
        return drawnOrder(label->text(), label);
    }
    const RukOrder order = directionOrder();
    RukCardSettings settings;
    settings.showActiveTime = settings.showItemNumber = true;
    const RukCardContentInputs inputs{.order = order,
                                      .shownItems = shownItemIndices(order, settings),
                                      .allShownReady = false,
                                      .settings = settings,
                                      .printOrderLabelsGiven = false,
                                      .primaryAction = {},
                                      .sendingSmsItemNumbers = {},
                                      .now = cardSampleNow()};
    auto *content = new RukCardContent(window);
    content->apply(RukCardContentModel::build(inputs, RukCardTranslators(_service), LocalizationHelper()));
    if (shown == Shown::age) {
        auto *age = content->findChild<ElidedLabel *>(u"card_active_time"_s);
        // No layout has sized the label yet; at its size hint it has the room it asks for, so the
        // age is not cut short.
        age->resize(age->sizeHint());
        return drawnOrder(age->shownLines().value(0), age);
    }
    if (shown == Shown::numberedName) {
        auto *name = content->findChild<RichRunText *>(u"card_item_name"_s);
        return drawnOrder(name->shownText(), name);
    }
    // The answer's price is found by its plain text, but what gets measured is shownPrice(), the
    // form the widget draws.
    for (CardTextLines *lines : content->findChildren<CardTextLines *>()) {
        for (qsizetype row = 0; row < lines->rows().size(); ++row) {
            const std::optional<CardTextLine> &price = lines->rows()[row].price;
            if (price && price->text == u"+6.00 ₪"_s)
                return drawnOrder(lines->shownPrice(row), lines->layoutDirection(), lines->textFont(row));
        }
    }
    // Reached when no row carries the price. Every expected text is non-empty, so the comparison
    // then fails instead of passing unnoticed.
    return QString();
}

KORDAL_TEST_MAIN(TestTextDirection)
#include "tst_text_direction.moc"
