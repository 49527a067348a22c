/*
 * Checks how a missing Hebrew text gets its key and how it is then written into the items file.
 * The first tests call the pure steps directly: hashing a text, normalising an id, and choosing a
 * key against the keys a document already has. The later ones run whole additions on a real file
 * and compare it byte for byte, covering a missing, a filtered, an unreadable, a wrongly encoded
 * and an unwritable file. Every test gets a new working folder and a console capture from init(),
 * since the additions are given no path and report through log lines as well as results.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/hebrew_item_file_addition.h"
#include "translation/item_translation_service.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

using Outcome = HebrewItemFileAddition::Outcome;

namespace {

// Starts from the fresh document, so the locale entry is there as in a real file. Every key holds
// the same word, and the rows about a text that is there already depend on it: they pass this very
// word as the text to add.
ArbDocument documentWithKeys(const QStringList &keys) {
    ArbDocument document = HebrewItemFileAddition::freshDocument();
    for (const QString &key : keys)
        document.set(key, "טקסט");
    return document;
}

} // namespace

class TestHebrewItemFileAddition : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createsHashFromText_data();
    void createsHashFromText();
    void normalizesIdToKey_data();
    void normalizesIdToKey();
    void choosesKeyToAdd_data();
    void choosesKeyToAdd();
    void reportsKeysItCannotChoose();

    void startsMissingFileFromItsLocale();
    void addsToFilteredFile();
    void leavesUnreadableFileAloneWithoutReplacement();
    void replacesUnreadableFileAfterBackingItUp_data();
    void replacesUnreadableFileAfterBackingItUp();
    void keepsLenientlyDecodedBytesAside();
    void failedWriteLeavesFileAsItWas();

private:
    // This is the process's working folder while a test runs, so the relative path lib/l10n/items
    // ends up in it and not in the source tree.
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ConsoleCapture> _console;
};

// A failed check leaves init() before the capture exists. That does no harm in cleanup(), as
// reset() on an empty pointer does nothing.
void TestHebrewItemFileAddition::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _folder->makeFolder(u"lib/l10n/items"_s);
    _console = std::make_unique<ConsoleCapture>();
}

// Undoes init() in reverse order: the capture ends first, then the folder goes.
void TestHebrewItemFileAddition::cleanup() {
    _console.reset();
    _folder.reset();
}

// The hash starts at 0 and for each UTF-16 unit becomes hash * 31 + unit, written in lower-case
// hex. For "ab" that is 97 * 31 + 98 = 3105, or c21. Only the first twelve digits are kept, and an
// empty text gets a word in place of a number. These values end up in keys of existing files, so a
// change to the hash would make present questions look missing.
void TestHebrewItemFileAddition::createsHashFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hash");
    QTest::newRow("empty text") << QString() << u"empty"_s;
    QTest::newRow("one unit") << u"a"_s << u"61"_s;
    QTest::newRow("two units") << u"ab"_s << u"c21"_s;
    QTest::newRow("Hebrew word") << u"גודל"_s << u"2bbefec"_s;
    QTest::newRow("positive, longer than 12 digits") << u"בחירת לחם"_s << u"4a9acc3f2dfd"_s;
    // The hash wraps past the signed range: its magnitude is taken, not its two's complement bits.
    QTest::newRow("wraps to negative") << u"שתייה קלה גדולה מאוד"_s << u"7e4e9f816968"_s;
    // The pair D83D DE00 gives 55357 * 31 + 56832 = 1772899, which is 1b0d63. Hashing the code
    // point as one number would give 1f600.
    QTest::newRow("surrogate pair counts two units") << u"😀"_s << u"1b0d63"_s;
}

void TestHebrewItemFileAddition::createsHashFromText() {
    QFETCH(QString, text);
    QFETCH(QString, hash);
    QCOMPARE(HebrewItemFileAddition::createHashFromText(text), hash);
}

// The longer suffix has to be tried first: "12_TA" also ends in "TA", and cutting just that would
// leave "12_". One cut is made and no more, so "12TA_TA" keeps its inner "TA".
void TestHebrewItemFileAddition::normalizesIdToKey_data() {
    QTest::addColumn<QString>("cleanId");
    QTest::addColumn<QString>("key");
    QTest::newRow("_TA") << u"12_TA"_s << u"12"_s;
    QTest::newRow("TA") << u"12TA"_s << u"12"_s;
    QTest::newRow("one suffix only") << u"12TA_TA"_s << u"12TA"_s;
    QTest::newRow("lower case stays") << u"12ta"_s << u"12ta"_s;
    QTest::newRow("only the suffix") << u"_TA"_s << u""_s;
    QTest::newRow("empty") << u""_s << u""_s;
}

void TestHebrewItemFileAddition::normalizesIdToKey() {
    QFETCH(QString, cleanId);
    QFETCH(QString, key);
    QCOMPARE(HebrewItemFileAddition::normalizeIdToKey(cleanId), key);
}

// A key is the type followed by the id, as in "item" + "7". Before one is offered, the document is
// searched for other spellings of it too: with an underscore, as a bare id for items, and under
// "modifier" for sub-items. A hit on any of them means the text is not added a second time.
void TestHebrewItemFileAddition::choosesKeyToAdd_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cleanId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key"); // empty: nothing to add

    const QString falafel = u"פלאפל"_s;
    QTest::newRow("new item") << QStringList() << u"item"_s << u"7"_s << falafel << u"item7"_s;
    QTest::newRow("item with suffix") << QStringList() << u"item"_s << u"7_TA"_s << falafel << u"item7"_s;
    QTest::newRow("item present") << QStringList{u"item7"_s} << u"item"_s << u"7"_s << falafel << QString();
    QTest::newRow("item present with _")
        << QStringList{u"item_7"_s} << u"item"_s << u"7"_s << falafel << QString();
    QTest::newRow("item present as bare id")
        << QStringList{u"x7"_s, u"7"_s} << u"item"_s << u"7"_s << falafel << QString();
    QTest::newRow("empty id, bare item present")
        << QStringList{u"item"_s} << u"item"_s << u""_s << falafel << QString();
    QTest::newRow("empty id") << QStringList() << u"item"_s << u""_s << falafel << u"item"_s;
    QTest::newRow("new sub-item") << QStringList{u"item5"_s} << u"subitem"_s << u"5"_s << u"בצל"_s
                                  << u"subitem5"_s;
    QTest::newRow("sub-item present as modifier")
        << QStringList{u"modifier_5"_s} << u"subitem"_s << u"5"_s << u"בצל"_s << QString();
    QTest::newRow("new ingredient") << QStringList{u"item3"_s} << u"ingredient"_s << u"3"_s << u"שום"_s
                                    << u"ingredient3"_s;
    QTest::newRow("ingredient present")
        << QStringList{u"ingredient_3"_s} << u"ingredient"_s << u"3"_s << u"שום"_s << QString();
    // A one-word question's key equals its name: the hash stands in for it.
    QTest::newRow("one-word question")
        << QStringList() << u"question"_s << u"גודל"_s << u"גודל"_s << u"question2bbefec"_s;
    QTest::newRow("one-word question present")
        << QStringList{u"question_2bbefec"_s} << u"question"_s << u"גודל"_s << u"גודל"_s << QString();
    // The Hebrew letters normalise away, and the presence test looks for the key before normalising:
    // every such question lands under "question", replacing the one before.
    QTest::newRow("question with a blank")
        << QStringList{u"question"_s} << u"question"_s << u"גודל_משקה"_s << u"גודל משקה"_s << u"question"_s;
    // A key that normalising changed holding this very text: written already, nothing to add again.
    QTest::newRow("question with a blank, text there already")
        << QStringList{u"question"_s} << u"question"_s << u"גודל_משקה"_s << u"טקסט"_s << QString();
    // The raw key "itema-b" is not in the document, so the presence test alone would let it
    // through. It is the normalised "itema_b", already holding the same text, that stops the
    // addition.
    QTest::newRow("item id normalised, text there already")
        << QStringList{u"itema_b"_s} << u"item"_s << u"a-b"_s << u"טקסט"_s << QString();
    QTest::newRow("item id normalised") << QStringList() << u"item"_s << u"a-b"_s << falafel << u"itema_b"_s;
    QTest::newRow("question with ASCII key")
        << QStringList() << u"question"_s << u"Size_Choice"_s << u"Size Choice"_s << u"questionSize_Choice"_s;
    QTest::newRow("new comment") << QStringList() << u"comment"_s << u"extra_hot"_s << u"extra hot"_s
                                 << u"commentextra_hot"_s;
    QTest::newRow("comment present") << QStringList{u"comment_extra_hot"_s} << u"comment"_s << u"extra_hot"_s
                                     << u"extra hot"_s << QString();
    QTest::newRow("empty comment key") << QStringList() << u"comment"_s << u""_s << u"בצל"_s << u"comment"_s;
}

void TestHebrewItemFileAddition::choosesKeyToAdd() {
    QFETCH(QStringList, present);
    QFETCH(QString, type);
    QFETCH(QString, cleanId);
    QFETCH(QString, text);
    QFETCH(QString, key);
    const MissingHebrewText missing{.type = type, .cleanId = cleanId, .itemId = cleanId, .text = text};
    // An absent key is turned into an empty string, which is how the rows write "nothing to add".
    QCOMPARE(HebrewItemFileAddition::keyToAdd(documentWithKeys(present), missing).value_or(QString()), key);
}

// An unknown type gives no key, just as a text that is present does. The log line is what tells
// the two apart.
void TestHebrewItemFileAddition::reportsKeysItCannotChoose() {
    const MissingHebrewText unknown{.type = u"dish"_s, .cleanId = u"1"_s, .itemId = u"1"_s, .text = u"מנה"_s};
    QCOMPARE(HebrewItemFileAddition::keyToAdd(documentWithKeys({}), unknown), std::nullopt);
    QVERIFY(_console->lines().contains(u"ItemTranslationService: Unknown type for adding to ARB: dish"_s));
}

// The id and the item id differ here on purpose of the check: the key "item7" comes from the type
// and the clean id "7", while "item_7" plays no part in it. The expected bytes also fix the
// layout, with two blanks of indent, the locale first and no line break at the end.
void TestHebrewItemFileAddition::startsMissingFileFromItsLocale() {
    const MissingHebrewText text{
        .type = u"item"_s, .cleanId = u"7"_s, .itemId = u"item_7"_s, .text = u"פלאפל"_s};
    const auto result = awaitOrFail(HebrewItemFileAddition::addItem(text, std::nullopt));
    QVERIFY(result);
    QCOMPARE(result->outcome, Outcome::Added);
    QCOMPARE(result->key, u"item7"_s);
    QCOMPARE(_folder->readFile(hebrewFile),
             QByteArray("{\n  \"@@locale\": \"he\",\n  \"item7\": \"פלאפל\"\n}"));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Added missing item to Hebrew ARB: item7 = פלאפל"_s));
}

void TestHebrewItemFileAddition::addsToFilteredFile() {
    // Keys are normalised on the way through, "@" members and the other entries kept in place.
    _folder->writeFile(hebrewFile,
                       R"({"@@locale": "he", "@x": {"a": 1}, "item 1": "אחד", "item_2": "שניים"})");
    // The text comes first and the comment's key second. Both are strings, so swapping them would
    // still compile.
    const auto result = awaitOrFail(HebrewItemFileAddition::addComment(u"חריף מאוד"_s, u"very_hot"_s));
    QVERIFY(result);
    QCOMPARE(result->key, u"commentvery_hot"_s);
    QCOMPARE(
        _folder->readFile(hebrewFile),
        QByteArray("{\n  \"@@locale\": \"he\",\n  \"@x\": {\n    \"a\": 1\n  },\n  \"item_1\": \"אחד\",\n"
                   "  \"item_2\": \"שניים\",\n  \"commentvery_hot\": \"חריף מאוד\"\n}"));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Added missing comment to Hebrew ARB: commentvery_hot"_s));
    // The file was read without loss, so rewriting it needs no copy of the old bytes.
    QVERIFY(corruptCopies(*_folder).isEmpty());
}

// The JSON breaks off after a comma. With no replacement document to start from, writing would
// throw away whatever the file still holds, so the addition gives back the parse error and touches
// nothing.
void TestHebrewItemFileAddition::leavesUnreadableFileAloneWithoutReplacement() {
    const QByteArray corrupt = R"({"item1": "אחד",)";
    _folder->writeFile(hebrewFile, corrupt);
    const MissingHebrewText text{.type = u"item"_s, .cleanId = u"7"_s, .itemId = u"7"_s, .text = u"פלאפל"_s};
    const auto result = awaitOrFail(HebrewItemFileAddition::addItem(text, std::nullopt));
    QVERIFY(result);
    QCOMPARE(result->outcome, Outcome::Unreadable);
    QVERIFY(result->parseError.startsWith(u"FormatException: "_s));
    QCOMPARE(_folder->readFile(hebrewFile), corrupt);
    QVERIFY(corruptCopies(*_folder).isEmpty());
}

// Both rows start from a damaged file and pass a replacement. The outcome speaks of the text
// alone, not of the file: Skipped still comes with a rewritten file.
void TestHebrewItemFileAddition::replacesUnreadableFileAfterBackingItUp_data() {
    QTest::addColumn<QStringList>("replacementKeys");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("text added to the replacement")
        << QStringList{u"item 9"_s} << Outcome::Added
        << QByteArray("{\n  \"@@locale\": \"he\",\n  \"item_9\": \"טקסט\",\n  \"item7\": \"פלאפל\"\n}");
    // Nothing to add, and still the damaged file must go.
    QTest::newRow("replacement holds the text already")
        << QStringList{u"item7"_s} << Outcome::Skipped
        << QByteArray("{\n  \"@@locale\": \"he\",\n  \"item7\": \"טקסט\"\n}");
}

void TestHebrewItemFileAddition::replacesUnreadableFileAfterBackingItUp() {
    QFETCH(QStringList, replacementKeys);
    QFETCH(Outcome, outcome);
    QFETCH(QByteArray, written);
    // This is well-formed JSON, but its top level is a list. It counts as unreadable all the same,
    // because entries can only be kept in an object.
    const QByteArray corrupt = R"(["not", "an", "object"])";
    _folder->writeFile(hebrewFile, corrupt);
    const MissingHebrewText text{.type = u"item"_s, .cleanId = u"7"_s, .itemId = u"7"_s, .text = u"פלאפל"_s};
    const auto result = awaitOrFail(HebrewItemFileAddition::addItem(text, documentWithKeys(replacementKeys)));
    QVERIFY(result);
    QCOMPARE(result->outcome, outcome);
    QCOMPARE(_folder->readFile(hebrewFile), written);
    const QStringList copies = corruptCopies(*_folder);
    QCOMPARE(copies.size(), 1);
    // The copy lies beside the file and holds the old bytes exactly, so nothing is lost by the
    // replacement.
    QCOMPARE(_folder->readFile(u"lib/l10n/items/"_s + copies[0]), corrupt);
}

void TestHebrewItemFileAddition::keepsLenientlyDecodedBytesAside() {
    // A file that is not UTF-8 is read with U+FFFD in place of its bad bytes, so writing it back would
    // lose them: they are put aside first.
    const QByteArray latin = "{\"@@locale\": \"he\", \"item1\": \"caf\xE9\"}";
    _folder->writeFile(hebrewFile, latin);
    const MissingHebrewText text{.type = u"item"_s, .cleanId = u"7"_s, .itemId = u"7"_s, .text = u"פלאפל"_s};
    QVERIFY(awaitOrFail(HebrewItemFileAddition::addItem(text, std::nullopt)));
    // EF BF BD is U+FFFD in UTF-8: the one bad byte has become three, and the original can no
    // longer be told from the file itself.
    QVERIFY(_folder->readFile(hebrewFile).contains("\"item1\": \"caf\xEF\xBF\xBD\""));
    const QStringList copies = corruptCopies(*_folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(_folder->readFile(u"lib/l10n/items/"_s + copies[0]), latin);
    QVERIFY(_console->contains(
        u"ItemTranslationService: UTF-8 decode failed for Hebrew ARB, trying with allowMalformed: "_s));
}

void TestHebrewItemFileAddition::failedWriteLeavesFileAsItWas() {
    // With the parent folder gone, the file counts as missing and a fresh document is begun, but
    // there is nowhere to write it.
    QVERIFY(QDir(_folder->path(u"lib/l10n"_s)).removeRecursively());
    const MissingHebrewText text{.type = u"item"_s, .cleanId = u"7"_s, .itemId = u"7"_s, .text = u"פלאפל"_s};
    // If the addition does not fail, the text is empty and the check for the message below refuses
    // it.
    const QString failure =
        awaitOrFail(failureOf(HebrewItemFileAddition::addItem(text, std::nullopt))).value_or(QString());
    QVERIFY2(failure.contains(u"Cannot write file"_s), qPrintable(failure));
    // The failed write must not leave a newly made folder behind either.
    QVERIFY(!QDir(_folder->path(u"lib/l10n"_s)).exists());
}

KORDAL_TEST_MAIN(TestHebrewItemFileAddition)
#include "tst_hebrew_item_file_addition.moc"
