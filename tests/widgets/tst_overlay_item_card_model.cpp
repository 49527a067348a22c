/*
 * Checks the model behind the enlarged item card: texts, colours and sizes worked out from an
 * order item, without a widget. Data rows hold an item and what it should give; build() makes the
 * model, and lines(), blocks() and commentRows() flatten it into strings so a mismatch can be read
 * at once. An item without a comment lists its questions by themselves, while a comment takes them
 * in among its parts. The translation state is shared between service objects, so init() and
 * cleanup() renew it around each test function and data row.
 */
#include "l10n/app_localizations.h"
#include "support/card_samples.h"
#include "support/scoped_translation_environment.h"
#include "support/test_main.h"
#include "support/translation_work.h"
#include "translation/item_translation_service.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/overlay_item_card_model.h"

#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(RukItem)

namespace {

// QColor made from a plain RGB number ignores the alpha byte, so these are opaque and equal to
// colours the model builds the same way.
const QColor grey(0x9E9E9E);
const QColor orange(0xFF9800);
const QColor red(0xF44336);
const QColor blue(0x2196F3);
const QColor teal(0x009688);
const QColor purple(0x9C27B0);

// A chosen answer by default; passing false for included makes one that was offered but not
// chosen. The id is "s-" plus the name, so answers with different names have different ids.
SubItem answer(const QString &name, double price = 0, qint64 quantity = 1, bool included = true) {
    return SubItem{
        .id = u"s-"_s + name, .name = name, .quantity = quantity, .price = price, .included = included};
}

// Each line as "text|price|colour|size"; parts as "part: text".
QStringList lines(const QList<AnswerLineModel> &answers) {
    QStringList texts;
    // "-" stands for a line that sets no colour of its own. The three texts go into one arg()
    // call, so a percent sign inside a name is not taken for a placeholder; the size then fills
    // the one that is left.
    for (const AnswerLineModel &line : answers)
        texts.append(
            u"%1|%2|%3|%4"_s.arg(line.text, line.price, line.color.isValid() ? line.color.name() : u"-"_s)
                .arg(line.pixelSize));
    return texts;
}

// One title row per question, followed directly by its answers, so the result also fixes which
// answer belongs to which question.
QStringList blocks(const QList<QuestionBlockModel> &questions) {
    QStringList texts;
    for (const QuestionBlockModel &block : questions) {
        texts.append(u"title: %1|%2|%3"_s.arg(block.title, block.color.name()).arg(block.titlePixelSize));
        texts.append(lines(block.answers));
    }
    return texts;
}

// Rows come in the order parts, then questions that no part took. Each text run gives a row of its
// own, ending in weight and italic, so "500|1" is medium weight in italics. Answers placed under a
// part follow its runs.
QStringList commentRows(const CommentViewModel &view) {
    QStringList texts;
    for (const CommentPartModel &part : view.parts) {
        for (const TextRun &run : part.runs)
            texts.append(
                u"part: %1|%2|%3|%4"_s.arg(run.text, run.color.name()).arg(run.weight).arg(run.italic));
        texts.append(lines(part.answers));
    }
    texts.append(blocks(view.unmatched));
    return texts;
}

} // namespace

class TestOverlayItemCardModel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsNamePriceAndBadgeAsReceived_data();
    void showsNamePriceAndBadgeAsReceived();
    void listsQuestionsInRedOrBlue();
    void weavesQuestionsIntoCommentParts_data();
    void weavesQuestionsIntoCommentParts();
    void coloursUnmatchedQuestionsByFiveRules_data();
    void coloursUnmatchedQuestionsByFiveRules();
    void showsEveryIngredientAsReceived_data();
    void showsEveryIngredientAsReceived();
    void translatesOnlyAnswersAndComment();

private:
    OverlayItemCardModel build(const RukItem &item, bool showIngredients = true,
                               const QStringList &printers = {});

    // Serves items and answers in all builds. What it finds comes from the shared state, which is
    // renewed for each test, so keeping the object does not carry words over.
    ItemTranslationService _service;
    // Optional so that its lifetime can end in cleanup() and not only with the test object.
    std::optional<ScopedItemTranslationState> _translations;
};

void TestOverlayItemCardModel::init() {
    // If a failed wait in cleanup() left the previous state in place, emplace() destroys it before
    // making the new one.
    _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty);
}

void TestOverlayItemCardModel::cleanup() {
    // The Hebrew misses of the builds start additions to the Hebrew item file; they end first.
    QVERIFY(waitForTranslationWork());
    // Comes after the wait because work still running uses the state that is ended here.
    _translations.reset();
    AppLocalizations::uninstall();
}

OverlayItemCardModel TestOverlayItemCardModel::build(const RukItem &item, bool showIngredients,
                                                     const QStringList &printers) {
    // Comments get a service of their own, as a second set of translators. It ends with this call,
    // which is fine because the model is returned by value and the tests read only its finished
    // texts.
    ItemTranslationService commentService;
    return OverlayItemCardModel::build(item, showIngredients, printers, RukCardTranslators(_service),
                                       RukCardTranslators(commentService));
}

void TestOverlayItemCardModel::showsNamePriceAndBadgeAsReceived_data() {
    QTest::addColumn<RukItem>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QColor>("badgeColor");

    // Quantity 3 is set below, so the price line must show 3 × 38 = 114.00, the total and not the
    // price of one.
    RukItem plain = cardItem(u"item_1"_s, u"חומוס"_s, 38, 5);
    plain.quantity = 3;
    QTest::newRow("open, quantity 3") << plain << u"חומוס"_s << u"מחיר: 114.00 ₪"_s << u"בהכנה"_s << orange;
    RukItem ready = plain;
    ready.isReady = true;
    QTest::newRow("ready") << ready << u"חומוס"_s << u"מחיר: 114.00 ₪"_s << u"מוכן"_s << QColor(0x4CAF50);
    // Here the chosen answers add to the price of the item itself.
    QTest::newRow("answers in the total")
        << questionsItem() << u"המבורגר 250 גרם"_s << u"מחיר: 75.00 ₪"_s << u"בהכנה"_s << orange;
    // A discount keeps its minus sign in front of the number, with the currency sign still after
    // it.
    QTest::newRow("negative price") << cardItem(u"d"_s, u"הנחה"_s, -5, 1) << u"הנחה"_s << u"מחיר: -5.00 ₪"_s
                                    << u"בהכנה"_s << orange;
}

void TestOverlayItemCardModel::showsNamePriceAndBadgeAsReceived() {
    QFETCH(RukItem, item);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, badge);
    QFETCH(QColor, badgeColor);
    const OverlayItemCardModel model = build(item);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(model.name, (CardTextLine{name, {}, 18, 700}));
    QCOMPARE(model.price, (CardTextLine{price, {}, 14}));
    QCOMPARE(model.readyBadge.text, badge);
    QCOMPARE(model.readyColor, badgeColor);
    QCOMPARE(model.ready, item.isReady);
}

void TestOverlayItemCardModel::listsQuestionsInRedOrBlue() {
    const OverlayItemCardModel model = build(questionsItem());
    QVERIFY(!model.comment);
    // Titles as received with the fixed mark; questions without a chosen answer are left out.
    QCOMPARE(blocks(model.questions), (QStringList{
                                          u"title: [חובה] מידת עשייה:|#f44336|14"_s,
                                          u"  • M||-|13"_s,
                                          u"title: סוג גבינה:|#2196f3|14"_s,
                                          u"  • צ'דר x2|+8.00 ₪|-|13"_s,
                                          u"title: האם תרצה תוספת?:|#2196f3|14"_s,
                                          u"  • ביצת עין|+5.00 ₪|-|13"_s,
                                          u"  • בצל מטוגן||-|13"_s,
                                          u"title: הוראות הכנה - רוטב:|#2196f3|14"_s,
                                          u"  • בצד||-|13"_s,
                                          u"title: שתייה:|#2196f3|14"_s,
                                          u"  • קולה||-|13"_s,
                                      }));
}

void TestOverlayItemCardModel::weavesQuestionsIntoCommentParts_data() {
    QTest::addColumn<RukItem>("item");
    QTest::addColumn<QStringList>("rows");

    // The comment is cut at commas and line breaks into four parts. The first three each take the
    // answers of one question, indented and at 12 px; the fourth takes none. The two questions
    // that no part took follow at the end with their titles, the mandatory one in red.
    QTest::newRow("parts take questions by turn, preparation and name")
        << commentItem(u"פטה בצד, זיתים\nחריף, בלי כוסברה"_s)
        << QStringList{u"part:   • פטה בצד|#ff9800|500|1"_s,
                       u"    - פטה|+6.00 ₪|#9e9e9e|12"_s,
                       u"part:   • זיתים|#ff9800|500|1"_s,
                       u"    - זיתים x2|+6.00 ₪|#9e9e9e|12"_s,
                       u"part:   • חריף|#ff9800|500|1"_s,
                       u"    - חריף מאוד|+2.00 ₪|#009688|12"_s,
                       u"part:   • בלי כוסברה|#ff9800|500|1"_s,
                       u"title: [חובה] לחם:|#f44336|14"_s,
                       u"  • לחם מחמצת||#9e9e9e|13"_s,
                       u"title: רוטב נוסף:|#2196f3|14"_s,
                       u"  • טחינה||#9e9e9e|13"_s};

    // The question is named just "+", which matches no words of the comment; its answer goes under
    // the first part and the name is not shown.
    RukItem plus = cardItem(u"p"_s, u"סלט"_s, 30, 1);
    plus.comment = u"בלי בצל, רוטב בצד"_s;
    plus.mandatory = {Question{.name = u"+"_s, .mandatory = true, .alignedItems = {answer(u"טחינה"_s)}}};
    QTest::newRow("a mandatory \"+\" goes to part 0 without a title")
        << plus
        << QStringList{u"part:   • בלי בצל|#ff9800|500|1"_s, u"    - טחינה||#9e9e9e|12"_s,
                       u"part:   • רוטב בצד|#ff9800|500|1"_s};

    // The name appears in the second part, so the question would match; it is left out only
    // because its single answer was not chosen. It must not come back among the unmatched ones
    // either.
    RukItem unchosen = plus;
    unchosen.mandatory = {
        Question{.name = u"רוטב"_s, .mandatory = true, .alignedItems = {answer(u"טחינה"_s, 0, 1, false)}}};
    QTest::newRow("a question without a chosen answer is nowhere")
        << unchosen
        << QStringList{u"part:   • בלי בצל|#ff9800|500|1"_s, u"part:   • רוטב בצד|#ff9800|500|1"_s};

    RukItem blankLines = plus;
    blankLines.comment = u" ,\n\n , "_s;
    // Emptied because the "+" question copied from plus would otherwise still have an answer to
    // show.
    blankLines.mandatory = {};
    // No part is left after trimming, yet the test below still requires the comment to be present:
    // it is an empty list, not a missing comment.
    QTest::newRow("a comment of blanks and commas") << blankLines << QStringList();
}

void TestOverlayItemCardModel::weavesQuestionsIntoCommentParts() {
    QFETCH(RukItem, item);
    QFETCH(QStringList, rows);
    const OverlayItemCardModel model = build(item);
    // Stops the test here if there is no comment, before the lines below dereference it.
    QVERIFY(model.comment);
    QVERIFY(model.comment->asList);
    // With a comment the questions are shown inside it, so the separate list must be empty or they
    // would appear twice.
    QVERIFY(model.questions.isEmpty());
    QCOMPARE(commentRows(*model.comment), rows);
}

void TestOverlayItemCardModel::coloursUnmatchedQuestionsByFiveRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QColor>("color");

    QTest::newRow("mandatory") << u"סוג לחם"_s << true << red;
    // The same name as in the row above, so the pair shows that being mandatory is tested before
    // the name is looked at.
    QTest::newRow("kind") << u"סוג לחם"_s << false << purple;
    QTest::newRow("would you like") << u"האם תרצה רוטב"_s << false << blue;
    QTest::newRow("preparation") << u"הוראות הכנה"_s << false << teal;
    QTest::newRow("any other") << u"תוספות"_s << false << blue;
}

void TestOverlayItemCardModel::coloursUnmatchedQuestionsByFiveRules() {
    QFETCH(QString, name);
    QFETCH(bool, mandatory);
    QFETCH(QColor, color);
    RukItem item = cardItem(u"c"_s, u"טוסט"_s, 20, 1);
    // One part that matches none of the names in the data rows, so the question ends up among the
    // unmatched ones, the only place where these colours are used.
    item.comment = u"חם מאוד"_s;
    // Goes into the mandatory or the optional list below; the flag inside the question is set to
    // agree with the list.
    const Question question{.name = name, .mandatory = mandatory, .alignedItems = {answer(u"א"_s)}};
    (mandatory ? item.mandatory : item.optional) = {question};
    const OverlayItemCardModel model = build(item);
    QCOMPARE(model.comment->unmatched.size(), 1);
    QCOMPARE(model.comment->unmatched.first().color, color);
    // The mark stands before the name for mandatory questions only, and the colon is added in both
    // cases.
    QCOMPARE(model.comment->unmatched.first().title, (mandatory ? u"[חובה] "_s : QString()) + name + u":"_s);
}

void TestOverlayItemCardModel::showsEveryIngredientAsReceived_data() {
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("withComment");
    QTest::addColumn<QStringList>("ingredients");

    const QStringList all{u"חסה"_s, u"עגבניה"_s, u"בצל"_s};
    // Ingredients appear in the order received, whether included or not: this list tells what the
    // dish contains, not what was chosen.
    QTest::newRow("shown, also those not included") << true << false << all;
    QTest::newRow("shown after a comment") << true << true << all;
    // The item still has its ingredients; the setting alone empties the list.
    QTest::newRow("setting off") << false << false << QStringList();
}

void TestOverlayItemCardModel::showsEveryIngredientAsReceived() {
    QFETCH(bool, show);
    QFETCH(bool, withComment);
    QFETCH(QStringList, ingredients);
    RukItem item = questionsItem();
    if (withComment)
        item.comment = u"בלי רוטב"_s;
    const OverlayItemCardModel model = build(item, show);
    QCOMPARE(model.ingredients, ingredients);
    QCOMPARE(model.comment.has_value(), withComment);
}

void TestOverlayItemCardModel::translatesOnlyAnswersAndComment() {
    AppLocalizations::install(QLocale(u"en_US"_s));
    // Fills the shared cache directly. Both services in build() read it, including the one for
    // comments that is made anew on each call.
    ArbEntries &english = ItemTranslationService::sharedState().arbCache[u"en"_s];
    // Name, question title and ingredient have entries on purpose: if the model translated them,
    // the checks below would see the English words, so keeping the received text is a rule and not
    // just a missing entry.
    english.set(u"item501"_s, u"Burger"_s);
    english.set(u"itemמידת_עשייה"_s, u"Doneness"_s);
    english.set(u"s-M"_s, u"Medium"_s);
    english.set(u"ingredienti1"_s, u"Lettuce"_s);
    // The key is built with the service's own normalizing function, so that it matches the key the
    // lookup makes from the same comment.
    english.set(u"comment"_s + ItemTranslationService::normalizeCommentKey(u"בלי רוטב"_s), u"No sauce"_s);

    RukItem item = questionsItem();
    OverlayItemCardModel model = build(item);
    QCOMPARE(model.name.text, item.name);
    // The mark stays in Hebrew as well, although the English catalogue is installed.
    QCOMPARE(model.questions.first().title, u"[חובה] מידת עשייה:"_s);
    QCOMPARE(model.questions.first().answers.first().text, u"  • Medium"_s);
    QCOMPARE(model.ingredients.first(), u"חסה"_s);

    item.comment = u"בלי רוטב"_s;
    // Built again because the model is a finished copy of the texts; changing the item afterwards
    // does not reach it.
    model = build(item);
    QCOMPARE(model.comment->parts.first().runs.first().text, u"  • No sauce"_s);
}

KORDAL_TEST_MAIN(TestOverlayItemCardModel)
#include "tst_overlay_item_card_model.moc"
