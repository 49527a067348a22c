/*
 * Runs the detection of new Hebrew texts in an order against a real translation file in a
 * temporary folder. Each data row gives the file's content and an order as JSON; detect() passes
 * the order to a new service, and the test then compares the returned count, the bytes on disk and
 * the captured console lines. The folder and the console capture are made anew for each row, so no
 * file or line carries over. The last test hands the written file to ItemTranslationService, to
 * show that both sides agree on comment keys.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"
#include "translation/item_translation_service.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString detected = u"AiTranslationService: Detected new "_s;

// One stored item of the order's JSON form.
QString itemJson(const QString &code, const QString &name, const QString &metadata = u"null"_s) {
    // metadata goes in unquoted, so a row can pass an object, null or a broken value. The
    // three-argument arg() replaces in a single pass, so a "%1" inside an argument survives for a
    // later arg() call.
    return uR"({"item_code": "%1", "name": "%2", "metadata": %3})"_s.arg(code, name, metadata);
}

QString orderJson(const QStringList &items) {
    return uR"({"id": "o1", "items": [%1]})"_s.arg(items.join(u", "_s));
}

// The expected key comes from the same normalizeCommentKey() that the look-ups rely on. The rows
// therefore check that the keys agree, not how a normalized key is spelled.
QString commentKey(const QString &comment) {
    return u"comment"_s + ItemTranslationService::normalizeCommentKey(comment);
}

} // namespace

class TestOrderTextDetection : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addsNewHebrewTexts_data();
    void addsNewHebrewTexts();
    void failsWithoutChangingTheFile_data();
    void failsWithoutChangingTheFile();
    void startsMissingFileAndWritesItIndented();
    void commentIsFoundByTheLookUpsAfterwards();

private:
    // Gives -1 when no result arrives. That differs from 0, the count for a failure the service
    // handled itself, and it can't equal the size of an expected list.
    int detect(const QString &order) const {
        return awaitOrFail(AiTranslationService::create(nullptr, nullptr)
                               ->detectAndAddNewItemsFromOrder(parseJson(order)))
            .value_or(-1);
    }

    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ConsoleCapture> _console;
};

void TestOrderTextDetection::init() {
    // QtTest calls init() before each data row, so a row can't find entries that an earlier row
    // added.
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    // Only the folder is made, not the Hebrew file; the test for a missing file depends on that.
    _folder->makeFolder(u"lib/l10n/items"_s);
    _console = std::make_unique<ConsoleCapture>();
}

void TestOrderTextDetection::cleanup() {
    _console.reset();
    _folder.reset();
}

void TestOrderTextDetection::addsNewHebrewTexts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("added"); // "key=text" after the file's own entries
    // Console lines that must appear among those printed. An empty list leaves the console
    // unchecked; it does not demand silence.
    QTest::addColumn<QStringList>("lines");

    const QString burger = u"המבורגר"_s;
    const QString file = uR"({"@@locale": "he"})"_s;
    // Longer than the 50 characters the console shows, so the cut is visible.
    const QString longComment = QString(60, QChar(u'ב'));

    QTest::newRow("order without items") << file << u"{\"id\": \"o1\"}"_s << QStringList() << QStringList();
    QTest::newRow("items without Hebrew")
        << file << orderJson({itemJson(u"A1"_s, u"Burger"_s, uR"({"comment": "no onion"})"_s)})
        << QStringList() << QStringList();
    // The code's own "item_" is not doubled: item_A7 gives the key itemA7, not itemitem_A7.
    QTest::newRow("item_A7 under itemA7")
        << file << orderJson({itemJson(u"item_A7"_s, burger)}) << QStringList{u"itemA7="_s + burger}
        << QStringList{detected + u"item from order: itemA7 = המבורגר"_s,
                       u"AiTranslationService: Added 1 new items to Hebrew ARB from order"_s};
    QTest::newRow("item present bare as A7")
        << uR"({"A7": "x"})"_s << orderJson({itemJson(u"item_A7"_s, burger)}) << QStringList()
        << QStringList();
    QTest::newRow("item present as itemA7")
        << uR"({"itemA7": "x"})"_s << orderJson({itemJson(u"item_A7"_s, burger)}) << QStringList()
        << QStringList();
    // The file has item_A7 and the order A7_TA. They count as the same item, so the "_TA" ending
    // must not make a new entry.
    QTest::newRow("item present as item_A7")
        << uR"({"item_A7": "x"})"_s << orderJson({itemJson(u"A7_TA"_s, burger)}) << QStringList()
        << QStringList();
    // A Latin item name does not stop the search in its metadata. The order of the expected
    // entries matters, since the lists are compared as wholes: question, then its answer, then the
    // ingredient.
    QTest::newRow("Latin item name, its Hebrew question, answer and ingredient added")
        << file
        << orderJson({itemJson(
               u"A1"_s, u"Burger"_s,
               uR"({"optional_questions": [{"name": "רוטב", "aligned_items": [{"_id": "5", "name": "חריף"}]}],
                              "ingredients": [{"_id": "i1", "name": "מלח"}]})"_s)})
        // The question's key is checked, and its Hebrew letters do not survive the check.
        << QStringList{u"question=רוטב"_s, u"subitem5=חריף"_s, u"ingredienti1=מלח"_s}
        << QStringList{detected + u"question from order: question = רוטב"_s,
                       detected + u"sub-item from order: subitem5 = חריף"_s,
                       detected + u"ingredient from order: ingredienti1 = מלח"_s};
    // The answer is Hebrew and new, yet nothing is added: answers are only reached through a
    // question with a Hebrew name.
    QTest::newRow("Latin question skips its Hebrew answers")
        << file
        << orderJson({itemJson(
               u"A1"_s, u"Burger"_s,
               uR"({"mandatory_questions": [{"name": "Sauce", "aligned_items": [{"_id": "5", "name": "חריף"}]}]})"_s)})
        << QStringList() << QStringList();
    // The question is already in the file, which doesn't stop its answers from being examined. The
    // answer " עם רוטב " loses its first word in the key, while the stored text is only trimmed.
    QTest::newRow("answer without id keyed by its stripped name, valued by its full name")
        << uR"({"questionתוספות": "x"})"_s
        << orderJson({itemJson(
               u"A1"_s, u"Burger"_s,
               uR"({"mandatory_questions": [{"name": "תוספות", "aligned_items": [{"name": " עם רוטב "}]}]})"_s)})
        << QStringList{u"subitemרוטב=עם רוטב"_s}
        << QStringList{detected + u"sub-item from order: subitemרוטב = עם רוטב"_s};
    // The id is a number here and a string in other rows. Both forms must lead to the same key,
    // and an entry under the modifier_ prefix counts as present.
    QTest::newRow("answer present as modifier_5")
        << uR"({"questionתוספות": "x", "modifier_5": "y"})"_s
        << orderJson({itemJson(
               u"A1"_s, u"Burger"_s,
               uR"({"mandatory_questions": [{"name": "תוספות", "aligned_items": [{"_id": 5, "name": "חריף"}]}]})"_s)})
        << QStringList() << QStringList();
    QTest::newRow("comment from the stored metadata")
        << file << orderJson({itemJson(u"A1"_s, u"Burger"_s, uR"({"comment": "בלי בצל"})"_s)})
        << QStringList{commentKey(u"בלי בצל"_s) + u"=בלי בצל"_s}
        << QStringList{detected + u"comment from order: "_s + commentKey(u"בלי בצל"_s) + u" = בלי בצל"_s};
    // Both comments are Hebrew and new, but only the item's own is stored; the metadata's is a
    // fallback.
    QTest::newRow("the item's own comment before the metadata's")
        << file
        << orderJson(
               {uR"({"item_code": "A1", "name": "Burger", "comment": "עם בצל", "metadata": {"comment": "בלי בצל"}})"_s})
        << QStringList{commentKey(u"עם בצל"_s) + u"=עם בצל"_s} << QStringList();
    // The two keys must differ. If they were equal, the second comment would pass for a repeat of
    // the first and be lost.
    QTest::newRow("two different two-word Hebrew comments both added")
        << file
        << orderJson({itemJson(u"A1"_s, u"Burger"_s, uR"({"comment": "בלי בצל"})"_s),
                      itemJson(u"A2"_s, u"Fries"_s, uR"({"comment": "הרבה מלח"})"_s)})
        << QStringList{commentKey(u"בלי בצל"_s) + u"=בלי בצל"_s, commentKey(u"הרבה מלח"_s) + u"=הרבה מלח"_s}
        << QStringList();
    QTest::newRow("long comment shown cut, stored whole")
        << file << orderJson({itemJson(u"A1"_s, u"Burger"_s, uR"({"comment": "%1"})"_s.arg(longComment))})
        << QStringList{commentKey(longComment) + u'=' + longComment}
        << QStringList{detected + u"comment from order: "_s + commentKey(longComment) + u" = "_s +
                       longComment.left(50) + u"..."_s};
    // The second item finds the key added by the first, so the count is 1 although the file on
    // disk had neither.
    QTest::newRow("one new name twice in an order added once")
        << file << orderJson({itemJson(u"A7"_s, burger), itemJson(u"A7"_s, burger)})
        << QStringList{u"itemA7="_s + burger}
        << QStringList{u"AiTranslationService: Added 1 new items to Hebrew ARB from order"_s};
    // The number 17 becomes item17, and itemId stands in where item_code is absent. The entries 5
    // and "x" are not objects and are passed over without failing the order.
    QTest::newRow("codes and names of other types taken as text and trimmed")
        << file
        << uR"({"items": [{"item_code": 17, "name": " המבורגר "}, 5, "x", {"itemId": " B2 ", "name": "צ'יפס"}]})"_s
        << QStringList{u"item17=המבורגר"_s, u"itemB2=צ'יפס"_s} << QStringList();
}

void TestOrderTextDetection::addsNewHebrewTexts() {
    QFETCH(QString, file);
    QFETCH(QString, order);
    QFETCH(QStringList, added);
    QFETCH(QStringList, lines);
    const QByteArray before = file.toUtf8();
    _folder->writeFile(hebrewFile, before);
    QCOMPARE(detect(order), added.size());
    const QByteArray after = _folder->readFile(hebrewFile);
    // With nothing to add the file must stay the same byte for byte. Rewriting it would already
    // show, because a written file is indented and these are on one line.
    if (added.isEmpty()) {
        QCOMPARE(after, before);
        return;
    }
    const QStringList pairs = pairsOf(ArbDocumentCodec::textEntries(ArbDocumentCodec::parse(after)));
    // New entries belong at the end, in the order found, so only the tail is compared. With one
    // entry of the file's own and one added, mid(1) leaves just the new one.
    QCOMPARE(pairs.mid(pairs.size() - added.size()), added);
    for (const QString &line : std::as_const(lines))
        QVERIFY2(_console->lines().contains(line),
                 qPrintable(line + u"\n\n"_s + _console->lines().join(u'\n')));
}

void TestOrderTextDetection::failsWithoutChangingTheFile_data() {
    // Bytes rather than QString, because one row holds invalid UTF-8 that a QString could not
    // carry unchanged.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("failure");
    const QByteArray file = R"({"@@locale": "he"})";
    // The metadata is left as "%1" for each row to fill. The Hebrew name alone would be added, so
    // an unchanged file shows that a failure discards the whole order, not just its broken part.
    const QString burger = itemJson(u"A1"_s, u"המבורגר"_s, u"%1"_s);
    QTest::newRow("order not an object")
        << file << u"[]"_s << u"FormatException: The order is not a JSON object"_s;
    QTest::newRow("items not a list")
        << file << uR"({"items": {"a": 1}})"_s << u"FormatException: \"items\" is not a list"_s;
    QTest::newRow("metadata not a map") << file << orderJson({burger.arg(u"\"text\""_s)})
                                        << u"FormatException: An item's \"metadata\" is not a map"_s;
    QTest::newRow("questions not a list")
        << file << orderJson({burger.arg(uR"({"optional_questions": "x"})"_s)})
        << u"FormatException: \"optional_questions\" is not a list"_s;
    QTest::newRow("answers not a list")
        << file
        << orderJson({burger.arg(uR"({"mandatory_questions": [{"name": "רוטב", "aligned_items": 3}]})"_s)})
        << u"FormatException: \"aligned_items\" is not a list"_s;
    // A null list is an error here, whereas null for the whole metadata is accepted, as itemJson()
    // uses it by default.
    QTest::newRow("ingredients not a list") << file << orderJson({burger.arg(uR"({"ingredients": null})"_s)})
                                            << u"FormatException: \"ingredients\" is not a list"_s;
    // The byte d7 opens a two-byte sequence, and the quote after it can't complete one.
    QTest::newRow("file not UTF-8") << QByteArray("{\"item1\": \"\xd7\"}")
                                    << orderJson({burger.arg(u"null"_s)})
                                    << u"FormatException: Invalid UTF-8"_s;
    QTest::newRow("file not an object")
        << QByteArray("[]") << orderJson({burger.arg(u"null"_s)})
        << u"FormatException: The translation file does not hold a JSON object"_s;
}

void TestOrderTextDetection::failsWithoutChangingTheFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, order);
    QFETCH(QString, failure);
    _folder->writeFile(hebrewFile, file);
    // The service catches the failure, prints it and reports 0 added, so the caller sees no
    // exception.
    QCOMPARE(detect(order), 0);
    QCOMPARE(_folder->readFile(hebrewFile), file);
    const QString prefix = u"AiTranslationService: Error detecting new items from order: "_s;
    QVERIFY2(_console->contains(prefix + failure), qPrintable(_console->lines().join(u'\n')));
}

void TestOrderTextDetection::startsMissingFileAndWritesItIndented() {
    // No file is written first. The comparison below fixes the whole layout: the locale entry in
    // front, two spaces of indentation and no line break at the end.
    QCOMPARE(detect(orderJson({itemJson(u"A1"_s, u"המבורגר"_s)})), 1);
    QCOMPARE(_folder->readFile(hebrewFile),
             QByteArray("{\n  \"@@locale\": \"he\",\n  \"itemA1\": \"המבורגר\"\n}"));
}

// The look-ups key comments as the detection does, so a detected comment is found, not harvested again.
void TestOrderTextDetection::commentIsFoundByTheLookUpsAfterwards() {
    const QString comment = u"בלי בצל בכלל"_s;
    QCOMPARE(detect(orderJson({itemJson(u"A1"_s, u"Burger"_s, uR"({"comment": "%1"})"_s.arg(comment))})), 1);
    const QString key = commentKey(comment);
    // The English text is filed under the key that detection uses. If the look-ups normalized the
    // comment differently, they would not find it.
    _folder->writeFile(u"lib/l10n/items/app_en.arb"_s,
                       uR"({"@@locale": "en", "%1": "No onion at all"})"_s.arg(key).toUtf8());
    // Declared before lookUps and therefore destroyed after it. Both translation files are on disk
    // before initialize() runs.
    const ScopedItemTranslationState fresh;
    ItemTranslationService lookUps;
    QVERIFY(awaitOrFail(lookUps.initialize()));
    QCOMPARE(lookUps.getCommentTranslation(comment, u"en"_s), u"No onion at all"_s);
    QCOMPARE(lookUps.getCommentTranslation(comment, u"he"_s), comment);
}

KORDAL_TEST_MAIN(TestOrderTextDetection)
#include "tst_order_text_detection.moc"
