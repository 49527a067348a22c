/*
 * Checks which text the look-ups for items, ingredients, sub-items, questions and comments show,
 * and how the language files behind them get loaded. Most tests write small ARB files into a
 * temporary working directory, let the service load them into the shared arbCache, and then
 * compare look-up results, captured console lines or the files on disk. Two table-driven tests
 * fill arbCache directly instead, to control exactly which key holds which text. Loads run as jobs
 * of TranslationFileStore and are installed in a later turn of the event loop, so a test has to
 * await initialize(), wait for the store or poll before it sees their effect.
 */
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_work.h"
#include "translation/hebrew_item_file_addition.h"
#include "translation/item_translation_service.h"
#include "translation/translation_file_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Of these 22 members 20 count as translations: "@@locale" and the number under "n" do not, and
// initializeLoadsOnce expects exactly that figure. The entries "item", "item_", "", "comment" and
// "comment_" are bait: a look-up that built a key from an empty identifier, name or comment would
// show their text instead of the caller's own. Adding or removing an entry changes the expected
// count.
const QByteArray englishFileText = R"({
  "@@locale": "en",
  "item123": "One two three",
  "item_5": "Five",
  "12": "Twelve",
  "itemDA": "Da",
  "itemItem5": "Item five",
  "item": "bare item",
  "item_": "bare item_",
  "": "bare",
  "item9": "",
  "item_9": "Nine",
  "item55": "By identifier",
  "subitemבצל": "Onion",
  "subitem_extra_cheese": "Extra cheese",
  "modifiercoke_0_5l": "Coke half litre",
  "Raw Name": "By raw name",
  "item_Size_Choice": "Size",
  "questionגודל": "Size in Hebrew",
  "comment_extra_hot": "EXTRA HOT",
  "comment_": "no onion",
  "comment": "one Hebrew word",
  "n": 3
})";

// The comment entry has no underscore after "comment" here, while the English file has one, so the
// two files together cover both spellings of the key. Four entries count as translations, a number
// that two tests compare with the console.
const QByteArray hebrewFileText = R"({
  "@@locale": "he",
  "item7": "פלאפל",
  "item8": "פלאפל גדול",
  "commentextra_hot": "extra hot",
  "comment_": "no onion"
})";

// Gives the digest as 40 lower-case hex digits over the UTF-8 bytes, the form in which the
// expected comment keys carry it.
QString sha1(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Waits for every load the store was handed before this call to be installed: the store runs its jobs
// in order and hands their results back in that order.
void waitForStoreWork() {
    // The job is empty because only its place at the end of the queue matters.
    runCoroutine([]() -> QCoro::Task<> { co_await TranslationFileStore::instance().run([] {}); });
}

} // namespace

// Qt Test runs all test functions on one object, so _service lives through the whole run, while
// the folder and the translation state are renewed for each test function and each data row.
// Whatever a test must find fresh therefore belongs in what init() builds.
class TestItemTranslationService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void looksUpNormalizedIdentifiers_data();
    void looksUpNormalizedIdentifiers();
    void writesSuffixLineOncePerIdentifier();
    void equalTextIsMiss();
    void looksUpSubItems_data();
    void looksUpSubItems();
    void looksUpQuestions_data();
    void looksUpQuestions();
    void looksUpTheKeysTextsAreWrittenUnder_data();
    void looksUpTheKeysTextsAreWrittenUnder();
    void lookUpsFollowChangesOfTheEntries_data();
    void lookUpsFollowChangesOfTheEntries();
    void commentKeys_data();
    void commentKeys();
    void looksUpComments_data();
    void looksUpComments();
    void commentNeverShowsAnotherCommentsText();

    void answersUntranslatedBeforeFirstLoad();
    void reloadsAfterClearCache();
    void commentLookUpStartsNoLoad();
    void initializeLoadsOnce();
    void createsMissingItemFiles();
    void missingItemsFolderIsNotCreated();
    void missingTranslationFolderLoadsNothing();
    void unreadableFileKeepsLanguage();

private:
    void writeFiles();
    void initialize();

    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    // An optional, so that init() and cleanup() decide when the scope begins and ends, not the
    // lifetime of the test object.
    std::optional<ScopedItemTranslationState> _translations;
    ItemTranslationService _service;
};

// The folder comes first, so that the translation state starts when the temporary directory is
// already in place. QVERIFY returns from init() on failure, and the state is then not set up.
void TestItemTranslationService::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _translations.emplace();
}

// Waits while the state and the folder still exist, because work that is still running may use
// both.
void TestItemTranslationService::cleanup() {
    // The additions that misses started end here, not in the next test.
    QVERIFY(waitForTranslationWork());
    // Taken down in the reverse order of init(), so the folder outlasts the state.
    _translations.reset();
    _folder.reset();
}

// The Arabic file holds nothing but its locale. It is written all the same because a load creates
// a missing language file and reports that on the console.
void TestItemTranslationService::writeFiles() {
    _folder->writeFile(u"lib/l10n/items/app_en.arb"_s, englishFileText);
    _folder->writeFile(u"lib/l10n/items/app_he.arb"_s, hebrewFileText);
    _folder->writeFile(u"lib/l10n/items/app_ar.arb"_s, R"({"@@locale": "ar"})");
}

// Returns once the load is complete. The load's console lines end with the local capture, so a
// test that compares lines starts its own capture afterwards and sees just what its look-ups
// write.
void TestItemTranslationService::initialize() {
    ConsoleCapture capture;
    runCoroutine([this]() -> QCoro::Task<> { co_await _service.initialize(); });
}

// Each row leads to another spelling of the key. "item_123_TA" loses prefix and suffix and is
// found as "item123"; "item5" becomes "5", for which there is no "item5" but an "item_5"; "12TA"
// becomes "12" and is found under the bare number; "DATA" shrinks to "DA" and is found as
// "itemDA".
void TestItemTranslationService::looksUpNormalizedIdentifiers_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix and _TA") << u"item_123_TA"_s << u"One two three"_s;
    QTest::newRow("prefix without underscore") << u"item5"_s << u"Five"_s;
    QTest::newRow("TA") << u"12TA"_s << u"Twelve"_s;
    QTest::newRow("TA inside a word") << u"DATA"_s << u"Da"_s;
    // The prefix is matched by case: "Item5" keeps its capital word, so the key is "itemItem5" and
    // not "item5".
    QTest::newRow("capital Item stays") << u"Item5"_s << u"Item five"_s;
    // Stripping "item" leaves an empty identifier. The name must come back, although the file has
    // texts under "item", "item_" and "".
    QTest::newRow("nothing left builds no key") << u"item"_s << u"name"_s;
    QTest::newRow("empty identifier") << u""_s << u"name"_s;
    // "item9" exists with an empty text, which must not end the search; "item_9" is tried next and
    // gives "Nine".
    QTest::newRow("empty text skipped") << u"9"_s << u"Nine"_s;
    QTest::newRow("unknown") << u"404"_s << u"name"_s;
}

void TestItemTranslationService::looksUpNormalizedIdentifiers() {
    QFETCH(QString, id);
    QFETCH(QString, expected);
    writeFiles();
    initialize();
    ConsoleCapture capture;
    // Items and ingredients are held to the same result, since the file has no "ingredient" keys
    // and an ingredient has to be found through the item keys.
    QCOMPARE(_service.getItemTranslation(id, u"name"_s, u"en"_s), expected);
    QCOMPARE(_service.getIngredientTranslation(id, u"name"_s, u"en"_s), expected);
}

// Six look-ups with two identifiers may write two lines in all. Both identifiers have a text in
// the English file, because a miss would add a line of its own to the exact comparison. Earlier
// rows look up the same identifiers on the same service object, so the memory of lines already
// written must not outlast a test.
void TestItemTranslationService::writesSuffixLineOncePerIdentifier() {
    writeFiles();
    initialize();
    ConsoleCapture capture;
    for (int i = 0; i < 3; ++i) {
        _service.getItemTranslation(u"item_123_TA"_s, u"x"_s, u"en"_s);
        _service.getSubItemTranslation(u"12TA"_s, u"x"_s, u"en"_s);
    }
    QCOMPARE(capture.lines(),
             (QStringList{u"ItemTranslationService: Removed \"_TA\" suffix from itemId: item_123_TA -> 123"_s,
                          u"ItemTranslationService: Removed \"TA\" suffix from itemId: 12TA -> 12"_s}));
}

// Item 7 has a Hebrew text equal to the name passed in, and the caller gets that name. Item 8 has
// a longer text, which replaces the name. French is not among the loaded languages, so the name
// comes back there too.
void TestItemTranslationService::equalTextIsMiss() {
    writeFiles();
    initialize();
    QCOMPARE(_service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"he"_s), u"פלאפל"_s);
    QCOMPARE(_service.getItemTranslation(u"8"_s, u"פלאפל"_s, u"he"_s), u"פלאפל גדול"_s);
    QCOMPARE(_service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"fr"_s), u"פלאפל"_s);
}

// "x1" has no entry, so those rows fall through to the name. "+Extra Cheese" loses its plus, goes
// to lower case and gets an underscore for the blank, which gives "subitem_extra_cheese"; "Coke
// 0.5L" becomes "coke_0_5l" and is found under "modifier". The word for "without" is cut off with
// or without its colon, leaving the onion of "subitemבצל".
void TestItemTranslationService::looksUpSubItems_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Identifier and name both have a text here, and the one under the identifier, "item55", must
    // win.
    QTest::newRow("identifier first") << u"item_55"_s << u"ללא: בצל"_s << u"By identifier"_s;
    QTest::newRow("without prefix") << u""_s << u"ללא: בצל"_s << u"Onion"_s;
    QTest::newRow("without prefix, no colon") << u"x1"_s << u" ללא בצל"_s << u"Onion"_s;
    QTest::newRow("plus") << u"x1"_s << u"+Extra Cheese"_s << u"Extra cheese"_s;
    QTest::newRow("dot and size") << u"x1"_s << u"Coke 0.5L"_s << u"Coke half litre"_s;
    QTest::newRow("raw name") << u"x1"_s << u"Raw Name"_s << u"By raw name"_s;
    QTest::newRow("nothing") << u"x1"_s << u"מלח"_s << u"מלח"_s;
    // An empty name stays empty and does not pick up the text stored under the empty key.
    QTest::newRow("empty") << u"x1"_s << u""_s << u""_s;
}

void TestItemTranslationService::looksUpSubItems() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    writeFiles();
    initialize();
    QCOMPARE(_service.getSubItemTranslation(id, name, u"en"_s), expected);
}

// Both "Size: Choice" and "[Size]:_Choice" come down to "Size_Choice" with the capitals kept,
// unlike sub-item names, and are found as "item_Size_Choice".
void TestItemTranslationService::looksUpQuestions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks and colon") << u"Size: Choice"_s << u"Size"_s;
    QTest::newRow("brackets") << u"[Size]:_Choice"_s << u"Size"_s;
    // The English file does have "questionגודל", but this look-up must not show it.
    QTest::newRow("written under question, looked up under item") << u"גודל"_s << u"גודל"_s;
    QTest::newRow("empty builds no key") << u""_s << u""_s;
}

void TestItemTranslationService::looksUpQuestions() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    writeFiles();
    initialize();
    QCOMPARE(_service.getQuestionTranslation(name, u"en"_s), expected);
}

// The key column says where the English text is put, and the Hebrew column what the Hebrew map
// holds under the same key. A null QString means no Hebrew entry at all, which is not the same as
// an empty text.
void TestItemTranslationService::looksUpTheKeysTextsAreWrittenUnder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // The Hebrew file's text under the key; none: no Hebrew entry.
    QTest::addColumn<QString>("hebrew");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ingredient harvested")
        << u"ingredient"_s << u"ing3"_s << u"חסה"_s << u"ingredienting3"_s << u"חסה"_s << u"Lettuce"_s;
    QTest::newRow("ingredient detected, identifier with prefix and _ta")
        << u"ingredient"_s << u"item_t1_ta"_s << u"עגבניה"_s << u"ingredientt1"_s << QString() << u"Tomato"_s;
    QTest::newRow("answer harvested")
        << u"subitem"_s << u"answer1"_s << u"תוספת"_s << u"subitemanswer1"_s << u"תוספת"_s << u"Extra"_s;
    QTest::newRow("answer without identifier, detected by its name")
        << u"subitem"_s << QString() << u"עם בצל"_s << u"subitemבצל"_s << QString() << u"Onion"_s;
    // Hebrew letters drop out of the normalised key, so "בחירה 3" leaves only "_3". Other Hebrew
    // names ending in 3 share that key, so the Hebrew text under it has to equal the name before
    // the English text may be shown.
    QTest::newRow("question harvested under its normalised key")
        << u"question"_s << QString() << u"בחירה 3"_s << u"question_3"_s << u"בחירה 3"_s << u"Choice 3"_s;
    // The same key, but the Hebrew map says it belongs to "גודל 3". Its English text would be the
    // wrong question's, so the name is expected.
    QTest::newRow("a normalised key holding another question")
        << u"question"_s << QString() << u"בחירה 3"_s << u"question_3"_s << u"גודל 3"_s << u"בחירה 3"_s;
    QTest::newRow("question named by one word, harvested under its hash")
        << u"question"_s << QString() << u"גודל"_s
        << u"question"_s + HebrewItemFileAddition::createHashFromText(u"גודל"_s) << u"גודל"_s << u"Size"_s;
}

// After their own keys the look-ups try the keys harvesting and the new-text detection write a text
// under, so a text translated there shows.
void TestItemTranslationService::looksUpTheKeysTextsAreWrittenUnder() {
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, hebrew);
    QFETCH(QString, expected);
    // The maps are filled by hand, with no files and no load.
    ItemTranslationState &state = ItemTranslationService::sharedState();
    // A row that expects the name back still needs a wrong text to reject. For "a normalised key
    // holding another question" the expected text equals the name, so "Choice 3" is stored and
    // must not appear.
    state.arbCache[u"en"_s].set(key, expected == name ? u"Choice 3"_s : expected);
    // Indexing creates an empty map, so Hebrew is present even in rows that have no Hebrew entry.
    state.arbCache[u"he"_s];
    if (!hebrew.isNull())
        state.arbCache[u"he"_s].set(key, hebrew);
    ConsoleCapture capture;
    // A kind other than "ingredient" or "subitem" goes to the question look-up, which takes no
    // identifier.
    const QString shown = kind == u"ingredient"_s ? _service.getIngredientTranslation(id, name, u"en"_s)
                          : kind == u"subitem"_s  ? _service.getSubItemTranslation(id, name, u"en"_s)
                                                  : _service.getQuestionTranslation(name, u"en"_s);
    QCOMPARE(shown, expected);
}

// A null Hebrew column means that the English entry alone is enough. The last row needs both maps,
// so a change of the Hebrew map has to be noticed as well.
void TestItemTranslationService::lookUpsFollowChangesOfTheEntries_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hebrew");
    QTest::newRow("item") << u"item"_s << u"5"_s << u"פלאפל"_s << u"item5"_s << QString();
    QTest::newRow("ingredient") << u"ingredient"_s << u"ing3"_s << u"חסה"_s << u"ingredienting3"_s
                                << QString();
    QTest::newRow("answer") << u"subitem"_s << u"answer1"_s << u"תוספת"_s << u"subitemanswer1"_s << QString();
    QTest::newRow("question") << u"question"_s << QString() << u"Size"_s << u"itemSize"_s << QString();
    QTest::newRow("question under a normalised key the Hebrew file holds it under")
        << u"question"_s << QString() << u"בחירה 3"_s << u"question_3"_s << u"בחירה 3"_s;
}

// What a look-up found is remembered while the maps are unchanged; a change of either map in place, a
// map replaced or removed shows at the next look-up.
void TestItemTranslationService::lookUpsFollowChangesOfTheEntries() {
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, hebrew);
    ItemTranslationState &state = ItemTranslationService::sharedState();
    // Both languages start with empty maps, so the first look-ups miss for want of an entry and
    // not for want of a language.
    state.arbCache[u"en"_s];
    state.arbCache[u"he"_s];
    ConsoleCapture capture;
    const auto shown = [&] {
        return kind == u"item"_s         ? _service.getItemTranslation(id, name, u"en"_s)
               : kind == u"ingredient"_s ? _service.getIngredientTranslation(id, name, u"en"_s)
               : kind == u"subitem"_s    ? _service.getSubItemTranslation(id, name, u"en"_s)
                                         : _service.getQuestionTranslation(name, u"en"_s);
    };
    // Asked twice, so that the second answer can come from what was remembered about the miss. The
    // text set next must still replace it.
    QCOMPARE(shown(), name);
    QCOMPARE(shown(), name);
    state.arbCache[u"en"_s].set(key, u"Translated"_s);
    if (!hebrew.isNull()) {
        // The English text is there, but nothing in the Hebrew map confirms the key yet, so the
        // name is still shown. This miss is remembered too and must give way once the Hebrew entry
        // arrives.
        QCOMPARE(shown(), name);
        state.arbCache[u"he"_s].set(key, hebrew);
    }
    QCOMPARE(shown(), u"Translated"_s);
    QCOMPARE(shown(), u"Translated"_s);
    // Replaces the whole map instead of changing an entry, so a remembered "Translated" would now
    // be stale.
    state.arbCache.insert(u"en"_s, ArbEntries());
    QCOMPARE(shown(), name);
    ArbEntries translated;
    translated.set(key, u"Again"_s);
    state.arbCache.insert(u"en"_s, translated);
    QCOMPARE(shown(), u"Again"_s);
    // With the language gone altogether, "Again" must not live on in what was remembered.
    state.arbCache.remove(u"en"_s);
    QCOMPARE(shown(), name);
}

// A comment is trimmed, put in lower case, and each run of blanks becomes one underscore. If that
// loses nothing and fits in 20 units, it is the key. Otherwise an underscore and the digest of the
// trimmed comment, with its capitals, follow the first 20 units of the readable part.
void TestItemTranslationService::commentKeys_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("key");
    QTest::newRow("blank runs") << u"  Extra \t Hot "_s << u"extra_hot"_s;
    QTest::newRow("twenty units") << u"abcdefghij abcdefghi"_s << u"abcdefghij_abcdefghi"_s;
    // The readable form "abcdefghij_abcdefghij_x" has 23 units and is cut to 20,
    // "abcdefghij_abcdefghi", before the digest is added.
    QTest::newRow("longer than twenty")
        << u"abcdefghij abcdefghij x"_s << u"abcdefghij_abcdefghi_"_s + sha1(u"abcdefghij abcdefghij x"_s);
    QTest::newRow("dropped character") << u" No onion! "_s << u"no_onion_"_s + sha1(u"No onion!"_s);
    // One underscore stands for the blank between the words and the other separates the digest. A
    // single word has no blank and so gets one underscore.
    QTest::newRow("two Hebrew words") << u"בלי בצל"_s << u"__"_s + sha1(u"בלי בצל"_s);
    QTest::newRow("one Hebrew word") << u"חריף"_s << u"_"_s + sha1(u"חריף"_s);
    // A blank comment gives an empty key and no digest.
    QTest::newRow("blank") << u" \n "_s << u""_s;
}

void TestItemTranslationService::commentKeys() {
    QFETCH(QString, comment);
    QFETCH(QString, key);
    const QString normalized = ItemTranslationService::normalizeCommentKey(comment);
    QCOMPARE(normalized, key);
}

// "Extra  hot" becomes "extra_hot" and is found as "comment_extra_hot" in English and
// "commentextra_hot" in Hebrew. Empty and blank comments come back unchanged, blanks included,
// although the English file has texts under "comment" and "comment_".
void TestItemTranslationService::looksUpComments_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("found") << u"Extra  hot"_s << u"en"_s << u"EXTRA HOT"_s;
    QTest::newRow("equal text is shown") << u"extra hot"_s << u"he"_s << u"extra hot"_s;
    QTest::newRow("unknown") << u"Well done"_s << u"en"_s << u"Well done"_s;
    QTest::newRow("language not loaded") << u"Extra hot"_s << u"fr"_s << u"Extra hot"_s;
    QTest::newRow("empty") << u""_s << u"en"_s << u""_s;
    QTest::newRow("blank") << u"  "_s << u"en"_s << u"  "_s;
}

void TestItemTranslationService::looksUpComments() {
    QFETCH(QString, comment);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    writeFiles();
    initialize();
    QCOMPARE(_service.getCommentTranslation(comment, language), expected);
}

void TestItemTranslationService::commentNeverShowsAnotherCommentsText() {
    writeFiles();
    initialize();
    // Hebrew comments keep none of their letters in the readable part of their key, so without the digest
    // every two-word one would show "comment_" and every one-word one "comment".
    QCOMPARE(_service.getCommentTranslation(u"בלי גלוטן"_s, u"he"_s), u"בלי גלוטן"_s);
    QCOMPARE(_service.getCommentTranslation(u"בלי גלוטן"_s, u"en"_s), u"בלי גלוטן"_s);
    QCOMPARE(_service.getCommentTranslation(u"חריף"_s, u"en"_s), u"חריף"_s);
    // Both comments have two Hebrew words and so the same readable part, which leaves the digest
    // as the difference between their keys.
    QVERIFY(ItemTranslationService::normalizeCommentKey(u"בלי גלוטן"_s) !=
            ItemTranslationService::normalizeCommentKey(u"בלי בצל"_s));
}

// A look-up never waits: it answers with the name at once and leaves a load running. QTRY_COMPARE
// repeats the call while the event loop runs, until the load is installed.
void TestItemTranslationService::answersUntranslatedBeforeFirstLoad() {
    writeFiles();
    ConsoleCapture capture;
    QCOMPARE(_service.getItemTranslation(u"5"_s, u"name"_s, u"en"_s), u"name"_s);
    // The load it started is installed in a later turn.
    QCOMPARE(_service.getItemTranslation(u"5"_s, u"name"_s, u"en"_s), u"name"_s);
    QTRY_COMPARE(_service.getItemTranslation(u"5"_s, u"name"_s, u"en"_s), u"Five"_s);
    // A look-up in one language loads all three.
    QCOMPARE(ItemTranslationService::sharedState().arbCache.size(), 3);
}

// clearCache() drops the loaded texts, so the next look-up answers untranslated and starts a load
// again. The queue of pending translations is not part of what it drops: the one entry added here
// must still be there.
void TestItemTranslationService::reloadsAfterClearCache() {
    writeFiles();
    initialize();
    QCOMPARE(_service.getQuestionTranslation(u"Size Choice"_s, u"en"_s), u"Size"_s);
    ItemTranslationService::sharedState().pendingTranslations.append(
        {{u"key"_s, u"k"_s}, {u"text"_s, u"t"_s}});
    ItemTranslationService::clearCache();
    QCOMPARE(ItemTranslationService::sharedState().pendingTranslations.size(), 1);
    ConsoleCapture capture;
    QCOMPARE(_service.getQuestionTranslation(u"Size Choice"_s, u"en"_s), u"Size Choice"_s);
    QTRY_COMPARE(_service.getQuestionTranslation(u"Size Choice"_s, u"en"_s), u"Size"_s);
}

void TestItemTranslationService::commentLookUpStartsNoLoad() {
    writeFiles();
    ConsoleCapture capture;
    QCOMPARE(_service.getCommentTranslation(u"Extra hot"_s, u"en"_s), u"Extra hot"_s);
    // Gives a load, had one been started, time to finish. Without the wait the two checks below
    // would pass too early to prove anything.
    waitForStoreWork();
    QVERIFY(ItemTranslationService::sharedState().arbCache.isEmpty());
    QVERIFY(capture.lines().isEmpty());
}

// Three calls of initialize() and a look-up must together read each file once. The second call
// joins the running load from another service object, which shows that the load belongs to the
// shared state, and the third finds it finished.
void TestItemTranslationService::initializeLoadsOnce() {
    writeFiles();
    ConsoleCapture capture;
    runCoroutine([this]() -> QCoro::Task<> {
        // A QCoro task starts running when it is called, not when it is awaited, so the load is
        // already under way for the next two statements.
        QCoro::Task<> first = _service.initialize();
        // Look-ups while the load runs start no other load.
        CO_COMPARE(_service.getItemTranslation(u"5"_s, u"name"_s, u"en"_s), u"name"_s);
        // The temporary service is destroyed at the end of this statement while its task may still
        // be waiting, so initialize() must not use members of its object after it suspends.
        QCoro::Task<> second = ItemTranslationService().initialize();
        co_await first;
        co_await second;
        co_await _service.initialize();
    });
    QCOMPARE(capture.lines().count(u"ItemTranslationService: Loaded 20 translations for en"_s), 1);
    QCOMPARE(capture.lines().count(u"ItemTranslationService: Loaded 4 translations for he"_s), 1);
    // The flag has to be cleared when the load ends, or it would hold back later loads.
    QVERIFY(!ItemTranslationService::sharedState().loading);
    QCOMPARE(_service.getItemTranslation(u"5"_s, u"name"_s, u"en"_s), u"Five"_s);
}

void TestItemTranslationService::createsMissingItemFiles() {
    _folder->writeFile(u"lib/l10n/items/app_he.arb"_s, hebrewFileText);
    ConsoleCapture capture;
    runCoroutine([this]() -> QCoro::Task<> { co_await _service.initialize(); });
    // Compared byte for byte: two blanks of indent and no line break at the end.
    QCOMPARE(_folder->readFile(u"lib/l10n/items/app_en.arb"_s), QByteArray("{\n  \"@@locale\": \"en\"\n}"));
    QCOMPARE(_folder->readFile(u"lib/l10n/items/app_ar.arb"_s), QByteArray("{\n  \"@@locale\": \"ar\"\n}"));
    // The list also fixes the order in which the languages are handled: Hebrew, English, Arabic.
    QCOMPARE(capture.lines(),
             (QStringList{u"ItemTranslationService: Loaded 4 translations for he"_s,
                          u"ItemTranslationService: ARB file not found for en, creating empty file"_s,
                          u"ItemTranslationService: Created empty ARB file for en"_s,
                          u"ItemTranslationService: ARB file not found for ar, creating empty file"_s,
                          u"ItemTranslationService: Created empty ARB file for ar"_s}));
    // A language whose file was just created counts as loaded, with no entries.
    QCOMPARE(ItemTranslationService::sharedState().arbCache.size(), 3);
}

// lib/l10n exists but its items folder does not. Creating each of the three files fails with an
// error line, no language is entered in the cache, and the load does not make the folder itself.
void TestItemTranslationService::missingItemsFolderIsNotCreated() {
    _folder->makeFolder(u"lib/l10n"_s);
    ConsoleCapture capture;
    runCoroutine([this]() -> QCoro::Task<> { co_await _service.initialize(); });
    const QString error = u"ItemTranslationService: Error creating ARB file for "_s;
    QCOMPARE(capture.lines().filter(error).size(), 3);
    QVERIFY(ItemTranslationService::sharedState().arbCache.isEmpty());
    QVERIFY(!QDir(_folder->path(u"lib/l10n/items"_s)).exists());
}

// Here lib/l10n itself is missing, which stops the load before it looks at a single language, so
// there is one line and not one per language.
void TestItemTranslationService::missingTranslationFolderLoadsNothing() {
    ConsoleCapture capture;
    runCoroutine([this]() -> QCoro::Task<> { co_await _service.initialize(); });
    const QString line = u"ItemTranslationService: ARB directory not found: "_s +
                         QDir::toNativeSeparators(_folder->path(u"lib/l10n"_s));
    QCOMPARE(capture.lines(), QStringList{line});
    QVERIFY(!QDir(_folder->path(u"lib"_s)).exists());
    // While the folder stays missing every redraw starts another load, but the look-ups made while one
    // runs (a card makes dozens) start none of their own.
    for (int lookUp = 0; lookUp < 20; ++lookUp)
        _service.getItemTranslation(u"1"_s, u"a"_s, u"en"_s);
    // Lets the load started by the look-ups finish, so its line is there when the lines are read.
    waitForStoreWork();
    QStringList lines = capture.lines();
    const QString miss = u"ItemTranslationService: Missing translation for item: a (ID: 1, Language: en)"_s;
    QCOMPARE(lines.removeAll(miss), 20);
    // One line comes from initialize() and one from the single load that the twenty look-ups
    // shared.
    QCOMPARE(lines, (QStringList{line, line}));
}

// A file that cannot be parsed costs its own language alone: English stays out of the cache while
// Hebrew and Arabic load. The broken file must keep its bytes; it is not replaced by an empty one
// as a missing file would be, so its texts can still be rescued by hand.
void TestItemTranslationService::unreadableFileKeepsLanguage() {
    writeFiles();
    _folder->writeFile(u"lib/l10n/items/app_en.arb"_s, "{not json");
    ConsoleCapture capture;
    runCoroutine([this]() -> QCoro::Task<> { co_await _service.initialize(); });
    QVERIFY(capture.contains(u"ItemTranslationService: Error loading ARB file for en: FormatException: "_s));
    const ItemTranslationState &state = ItemTranslationService::sharedState();
    QVERIFY(!state.arbCache.contains(u"en"_s));
    QVERIFY(state.arbCache.contains(u"he"_s) && state.arbCache.contains(u"ar"_s));
    QCOMPARE(_service.getItemTranslation(u"5"_s, u"name"_s, u"en"_s), u"name"_s);
    QCOMPARE(_folder->readFile(u"lib/l10n/items/app_en.arb"_s), QByteArray("{not json"));
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc file has to be
// included after the class.
KORDAL_TEST_MAIN(TestItemTranslationService)
#include "tst_item_translation_service.moc"
