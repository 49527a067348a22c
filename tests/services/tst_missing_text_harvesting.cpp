/*
 * Looks up item, ingredient, sub-item, question and comment texts that have no translation, and
 * checks what each miss leaves behind: the log entry, the new entry in the Hebrew item file, the
 * queued translation and the marks in the state that look-ups share. init() gives each test its
 * own folder, preferences, clock and caches, and cleanup() waits for background work before taking
 * them down. A look-up returns before its addition is done, so the tests poll the shared state or
 * console, or wait for the file store, before they read the file. Several tests start from a
 * damaged Hebrew file and count the requests made to a local reference server. The last one lets
 * the translation queue run against a fake language model.
 */
#include "services/logs/log_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_preference_store.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "support/translation_work.h"
#include "translation/arb_key_validator.h"
#include "translation/hebrew_item_file_addition.h"
#include "translation/item_translation_service.h"
#include "translation/translation_file_store.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// Stored as the credential in the last test, which then searches the console, the log file and the
// language files for it. The text is unusual enough that a match cannot be chance.
const QString harvestSecret = u"sk-harvest-5ecret"_s;
// Ends after a comma with no closing brace, so parsing fails. Tests that compare the whole file
// afterwards also show that item1 is not carried over from the damaged text.
const QByteArray corruptFile = R"({"@@locale": "he", "item1": "אחד",)";
// item_root occurs in this copy alone, so finding it in the Hebrew file tells a downloaded copy
// from a file started afresh.
const QByteArray referenceHebrew = R"({"@@locale": "he", "item_root": "מהענן"})";

// Returns a reference, so each poll of a QTRY macro sees the sets and lists as they are at that
// moment.
ItemTranslationState &state() {
    return ItemTranslationService::sharedState();
}

// Waits for every job handed to the translation file store so far.
void waitForStore() {
    // An empty job is queued and its end awaited. Work that an earlier job leads to may be queued
    // behind this one, so tests that must rule out a late effect call this twice. A failed QVERIFY
    // returns from this helper only: the test is marked as failed, but the caller runs on.
    QVERIFY(awaitOrFail(TranslationFileStore::instance().run([] {})));
}

// The Hebrew item file's entries; empty when it cannot be read.
ArbEntries hebrewEntries(const TemporaryWorkingDirectory &folder) {
    try {
        return ArbDocumentCodec::textEntries(ArbDocumentCodec::parse(folder.readFile(hebrewFile)));
    } catch (const std::exception &) {
        // The caller's comparison then fails and shows both values, where an exception leaving the
        // test would cut the run short.
        return {};
    }
}

// A key that is absent gives a null string, which compares equal to an empty text. Where the
// difference matters, check entries.contains() or the size as well.
QString textOf(const ArbEntries &entries, const QString &key) {
    const QString *text = entries.find(key);
    return text ? *text : QString();
}

} // namespace

// Qt Test runs the private slots: initTestCase() once, init() and cleanup() around each test and
// each data row. A slot whose name ends in _data supplies the rows for the test of the same name.
class TestMissingTextHarvesting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logsMisses_data();
    void logsMisses();
    void twoQuickMissesStartOneAddition();
    void fiftyMissesInOneTurnAllReachTheFile();
    void presentTextIsNotAddedAgain();
    void failedAdditionLetsALaterMissRetry();
    void questionsGoUnderTheirKeys();
    void textWrittenUnderNormalisedKeyIsNotAddedAgain();

    void corruptFileIsRepairedFromTheReferenceCopy();
    void repairThatAddsNothingIsWritten();
    void corruptFileMetTwiceDownloadsOnce_data();
    void corruptFileMetTwiceDownloadsOnce();
    void fileMendedDuringTheDownloadIsKept();
    void commentMeetingCorruptFileStartsAfresh();

    void missInEnglishShowsTranslationAfterTheRun();

private:
    void useReference(QList<Answer> script = {});
    void advanceClock(std::chrono::seconds by);

    // Generated once in initTestCase() and kept for the whole run, unlike the fixtures below,
    // which init() builds anew.
    TestCertificates _certificates;
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<FakeSmsGateway> _reference;
    std::unique_ptr<ConsoleCapture> _console;
    // The test's clock. The environment's now function holds its own copy of this pointer, so both
    // see the same time and a change made here takes effect at once.
    std::shared_ptr<QDateTime> _now;
    // An optional, so that the scope lasts for one test: init() opens it with emplace() and
    // cleanup() closes it with reset().
    std::optional<ScopedItemTranslationState> _translations;
    // One service object serves all the tests. The caches and marks they look at are in the shared
    // state, so it is that state which has to be set up afresh, not this object.
    ItemTranslationService _service;
};

void TestMissingTextHarvesting::initTestCase() {
    // Qt Test skips the test functions when initTestCase() fails, so the generator's own error
    // text is the message to show.
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

void TestMissingTextHarvesting::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    // The three language files hold a locale and no entries, so a first look-up finds nothing to
    // show.
    _folder->writeFile(hebrewFile, R"({"@@locale": "he"})");
    _folder->writeFile(u"lib/l10n/items/app_en.arb"_s, R"({"@@locale": "en"})");
    _folder->writeFile(u"lib/l10n/items/app_ar.arb"_s, R"({"@@locale": "ar"})");
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    // An hour is far beyond the 5 and 10 second timeouts used here, so queued texts stay in
    // pendingTranslations, where the tests count them.
    _environment->environment().queueDelay = 1h; // the queue runs only where a test lets it
    _now = std::make_shared<QDateTime>(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    _environment->environment().now = [now = _now] { return *now; };
    // The caches as a finished load leaves them, so each test starts from its own files.
    _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty);
    // Capturing starts last, so that lines written during set-up do not enter the counts.
    _console = std::make_unique<ConsoleCapture>();
}

void TestMissingTextHarvesting::cleanup() {
    // Each test waited for the additions it looks at; the others end here, not in the next test.
    QVERIFY(waitForTranslationWork());
    // Taken down in the reverse of the order they were built in, with the folder last, because the
    // other fixtures may still refer to files in it.
    _console.reset();
    _translations.reset();
    _reference.reset();
    _environment.reset();
    _preferences.reset();
    _folder.reset();
}

// Starts the local server that plays the reference copy and points the environment at it. Needs
// the environment from init(). Scripted answers are used up first, one for each request; after
// that the server gives the default answer, which a test may replace after this call.
void TestMissingTextHarvesting::useReference(QList<Answer> script) {
    _reference = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
    QVERIFY(_reference->listen());
    _reference->setDefaultAnswer(Answer::respond(200, referenceHebrew));
    _reference->setScript(std::move(script));
    _environment->useReference(_reference->baseUrl());
    _environment->trust(_certificates.authorityA());
}

// Changes the time that the pointer refers to, not the pointer, so the environment's now function
// sees the new time. No real time passes.
void TestMissingTextHarvesting::advanceClock(std::chrono::seconds by) {
    *_now = _now->addSecs(by.count());
}

// Each row gives a look-up and the log entry expected from it. The id column is left empty for
// questions and comments, whose look-ups take no id. The details are compared as text, so the
// order of the JSON fields counts too.
void TestMissingTextHarvesting::logsMisses_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message"); // empty: no entry
    QTest::addColumn<QString>("details");

    // cleanId keeps just the number of item_7_TA, while itemId and the message keep the id as it
    // was passed.
    QTest::newRow("item in English")
        << u"item"_s << u"item_7_TA"_s << u"פלאפל"_s << u"en"_s
        << u"Missing translation for item: פלאפל (ID: item_7_TA, Language: en)"_s
        << uR"({"type":"item","itemId":"item_7_TA","cleanId":"7","itemName":"פלאפל","languageCode":"en"})"_s;
    QTest::newRow("ingredient in Arabic")
        << u"ingredient"_s << u"3"_s << u"Garlic"_s << u"ar"_s
        << u"Missing translation for ingredient: Garlic (ID: 3, Language: ar)"_s
        << uR"({"type":"ingredient","itemId":"3","cleanId":"3","itemName":"Garlic","languageCode":"ar"})"_s;
    // Here normalizedName holds the word after the colon alone. The item and ingredient rows have
    // no such field.
    QTest::newRow("sub-item with normalised name")
        << u"subitem"_s << u"m1"_s << u"ללא: בצל"_s << u"en"_s
        << u"Missing translation for subitem: ללא: בצל (ID: m1, Language: en)"_s
        << uR"({"type":"subitem","itemId":"m1","cleanId":"m1","itemName":"ללא: בצל","languageCode":"en","normalizedName":"בצל"})"_s;
    // Nothing of "!!" survives normalising, yet the field is still written, with an empty value.
    QTest::newRow("sub-item with empty normalised name")
        << u"subitem"_s << u"m2"_s << u"!!"_s << u"en"_s
        << u"Missing translation for subitem: !! (ID: m2, Language: en)"_s
        << uR"({"type":"subitem","itemId":"m2","cleanId":"m2","itemName":"!!","languageCode":"en","normalizedName":""})"_s;
    // The id is made from the text: the colon at the end goes and the blank becomes an underscore.
    // The same value fills itemId, cleanId and normalizedName.
    QTest::newRow("question")
        << u"question"_s << QString() << u"מידת עשייה:"_s << u"en"_s
        << u"Missing translation for question: מידת עשייה: (ID: מידת_עשייה, Language: en)"_s
        << uR"({"type":"question","itemId":"מידת_עשייה","cleanId":"מידת_עשייה","itemName":"מידת עשייה:","languageCode":"en","normalizedName":"מידת_עשייה"})"_s;
    // A Hebrew item shown in Hebrew is no miss worth logging, but the text is still harvested: the
    // test expects one queued translation for this row as well.
    QTest::newRow("item in Hebrew") << u"item"_s << u"7"_s << u"פלאפל"_s << u"he"_s << QString() << QString();
    const QString comment = u"בלי בצל"_s;
    // Unlike an item, a comment is logged in Hebrew too. Its message names no ID; the key appears
    // in the details only.
    QTest::newRow("comment in Hebrew")
        << u"comment"_s << QString() << comment << u"he"_s
        << u"Missing translation for comment: בלי בצל (Language: he)"_s
        << uR"({"type":"comment","commentKey":"%1","comment":"בלי בצל","languageCode":"he"})"_s.arg(
               ItemTranslationService::normalizeCommentKey(comment));
    // The message shows the first 50 characters followed by three dots, while the details keep all
    // 60.
    const QString sixty = QString(u'א').repeated(60);
    QTest::newRow("comment of 60 characters")
        << u"comment"_s << QString() << sixty << u"en"_s
        << u"Missing translation for comment: "_s + sixty.left(50) + u"... (Language: en)"_s
        << uR"({"type":"comment","commentKey":"%1","comment":"%2","languageCode":"en"})"_s.arg(
               ItemTranslationService::normalizeCommentKey(sixty), sixty);
}

void TestMissingTextHarvesting::logsMisses() {
    QFETCH(QString, kind);
    QFETCH(QString, id);
    QFETCH(QString, text);
    QFETCH(QString, language);
    QFETCH(QString, message);
    QFETCH(QString, details);
    QString shown;
    if (kind == u"item"_s)
        shown = _service.getItemTranslation(id, text, language);
    else if (kind == u"ingredient"_s)
        shown = _service.getIngredientTranslation(id, text, language);
    else if (kind == u"subitem"_s)
        shown = _service.getSubItemTranslation(id, text, language);
    else if (kind == u"question"_s)
        shown = _service.getQuestionTranslation(text, language);
    else
        shown = _service.getCommentTranslation(text, language);
    // With no translation to show, the look-up gives back the text it was asked about.
    QCOMPARE(shown, text);
    // Every Hebrew text goes into the Hebrew file, whatever the UI language.
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), ArbKeyValidator::holdsHebrew(text) ? 1 : 0,
                              5000);
    const QList<LogEntry> entries = LogService().getLogsBySource(u"translation"_s);
    if (message.isEmpty()) {
        // Returning here also keeps the checks below from indexing an empty list.
        QVERIFY(entries.isEmpty());
        QVERIFY(!_console->contains(u"Missing translation"_s));
        return;
    }
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].level, u"warning"_s);
    QCOMPARE(entries[0].message, message);
    // Details that are absent compare as an empty text, so the failure shows what was expected
    // instead of throwing.
    QCOMPARE(entries[0].details.value_or(QString()), details);
    // contains() on the list of lines asks for a whole line that is equal, so the prefix and the
    // message must match to the last character.
    QVERIFY(_console->lines().contains(u"ItemTranslationService: "_s + message));
}

// Both look-ups come before the first addition can finish, so it is the mark in pendingAdditions,
// not the file, that holds the second one back.
void TestMissingTextHarvesting::twoQuickMissesStartOneAddition() {
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 1, 5000);
    waitForStore();
    QCOMPARE(
        _console->lines().count(u"ItemTranslationService: Added missing item to Hebrew ARB: item7 = פלאפל"_s),
        1);
    QCOMPARE(state().pendingTranslations[0].value(u"key"_s), u"item7"_s);
    QCOMPARE(state().pendingTranslations[0].value(u"text"_s), u"פלאפל"_s);
    // Each look-up still logs its miss.
    QCOMPARE(LogService().getLogsBySource(u"translation"_s).size(), 2);
    // The reload has put the Hebrew file back into the cache.
    QCOMPARE(textOf(state().arbCache.value(u"he"_s), u"item7"_s), u"פלאפל"_s);

    // An addition that fails shows how many were started: one for both misses.
    QVERIFY(QDir(_folder->path(u"lib/l10n/items"_s)).removeRecursively());
    // With the folder gone the addition cannot write its file and ends in an error line. Counting
    // those lines counts the additions that were started.
    _service.getItemTranslation(u"8"_s, u"חומוס"_s, u"en"_s);
    _service.getItemTranslation(u"8"_s, u"חומוס"_s, u"en"_s);
    // Item 8 is marked while its addition runs, and the failure takes the mark away again, which
    // brings the set back to one.
    QTRY_VERIFY_WITH_TIMEOUT(state().pendingAdditions.size() == 1, 5000); // item7 stays marked
    // Waiting twice gives a second addition, had one been started, time to write its error line
    // before the count.
    waitForStore();
    waitForStore();
    QCOMPARE(_console->lines().filter(u"ItemTranslationService: Error adding missing item to ARB: "_s).size(),
             1);
}

// All fifty additions read, change and write the same file. If two of them overlapped, the later
// write would drop the other's entry, so finding all 50 shows that they take turns.
void TestMissingTextHarvesting::fiftyMissesInOneTurnAllReachTheFile() {
    for (int i = 0; i < 50; ++i)
        _service.getItemTranslation(QString::number(i), u"מנה "_s + QString::number(i), u"he"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 50, 10000);
    const ArbEntries entries = hebrewEntries(*_folder);
    QCOMPARE(entries.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(textOf(entries, u"item"_s + QString::number(i)), u"מנה "_s + QString::number(i));
    // The reload must have caught up with the last addition as well, or the cache would hold fewer
    // entries than the file.
    QCOMPARE(state().arbCache.value(u"he"_s).size(), 50);
}

void TestMissingTextHarvesting::presentTextIsNotAddedAgain() {
    // Written after init() left the caches loaded and empty, so the look-up misses although the
    // file has the text. The entry is under item_7, not the item7 an addition would write, and
    // must still be recognised.
    _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item_7": "פלאפל"})");
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"he"_s);
    waitForStore();
    QCOMPARE(hebrewEntries(*_folder).size(), 1);
    QVERIFY(!_console->contains(u"Added missing"_s));
    QVERIFY(state().pendingTranslations.isEmpty());
    // The text stays marked, so later misses start no addition either.
    QVERIFY(state().pendingAdditions.contains(u"item:7:פלאפל"_s));
}

void TestMissingTextHarvesting::failedAdditionLetsALaterMissRetry() {
    // Without its folder the Hebrew file can be neither read nor written, so both additions below
    // must fail.
    QVERIFY(QDir(_folder->path(u"lib/l10n/items"_s)).removeRecursively());
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        _console->contains(u"ItemTranslationService: Error adding missing item to ARB: "_s), 5000);
    QVERIFY(_console->contains(u"ItemTranslationService: Error adding missing item to Hebrew ARB: "_s));
    // A mark that stayed would hold back each later look-up of this text, as
    // twoQuickMissesStartOneAddition() shows. Clearing it on failure is what makes a retry
    // possible.
    QVERIFY(state().pendingAdditions.isEmpty());
    // Comments are added by a path with its own error message, so the release of the mark is
    // checked for it separately.
    _service.getCommentTranslation(u"בלי בצל"_s, u"en"_s);
    QTRY_VERIFY_WITH_TIMEOUT(
        _console->contains(u"ItemTranslationService: Error adding missing comment to ARB: "_s), 5000);
    QVERIFY(state().pendingAdditions.isEmpty());
    // The card that asked got its text at once, and the folder was not created.
    QVERIFY(!QDir(_folder->path(u"lib/l10n/items"_s)).exists());
}

void TestMissingTextHarvesting::questionsGoUnderTheirKeys() {
    _service.getQuestionTranslation(u"גודל"_s, u"en"_s);
    _service.getQuestionTranslation(u"גודל משקה"_s, u"en"_s);
    _service.getQuestionTranslation(u"סוג לחם"_s, u"en"_s);
    // Three texts are queued but the file ends with two entries, because the queue counts
    // additions while the file holds one text for each key.
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 3, 5000);
    const ArbEntries entries = hebrewEntries(*_folder);
    // A name without a blank gets a key with a hash of its text, so it does not meet the others
    // under "question".
    QCOMPARE(textOf(entries, u"question"_s + HebrewItemFileAddition::createHashFromText(u"גודל"_s)),
             u"גודל"_s);
    // Both names with a blank normalise to "question"; the later one replaced the earlier.
    QCOMPARE(textOf(entries, u"question"_s), u"סוג לחם"_s);
    QCOMPARE(entries.size(), 2);
}

void TestMissingTextHarvesting::textWrittenUnderNormalisedKeyIsNotAddedAgain() {
    // The writer of translated files empties the caches after every batch, which lets every miss start
    // its addition again. Hebrew question names with a blank all normalise to the key "question", which
    // no presence test finds: were they written again, the two would take turns in it and go round the
    // translation queue for as long as the card is shown.
    const QString size = u"גודל משקה"_s;
    const QString bread = u"סוג לחם"_s;
    _service.getQuestionTranslation(size, u"en"_s);
    _service.getQuestionTranslation(bread, u"en"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 2, 5000);
    // Each round empties the caches and asks for both names again, as a card that stays on show
    // would do.
    for (int round = 0; round < 2; ++round) {
        ItemTranslationService::clearCache();
        _service.getQuestionTranslation(size, u"en"_s);
        _service.getQuestionTranslation(bread, u"en"_s);
        // Shows that the addition did start again. Without this check the counts below could hold
        // just because nothing ran.
        QVERIFY(state().pendingAdditions.contains(u"question:גודל_משקה:גודל משקה"_s));
        waitForStore();
        waitForStore();
    }
    // Both lines come from the first pair of look-ups; the four look-ups in the rounds add none.
    QCOMPARE(_console->lines().filter(u"ItemTranslationService: Added missing question"_s).size(), 2);
    QCOMPARE(state().pendingTranslations.size(), 2);
    // The bread question was added second and keeps the shared key. A rewrite during the rounds
    // could have swapped the two.
    QCOMPARE(textOf(hebrewEntries(*_folder), u"question"_s), bread);
}

// Follows the full repair by an item addition: the file fails to parse, its bytes are put aside,
// the reference copy is downloaded, and the missed text is added to that copy.
void TestMissingTextHarvesting::corruptFileIsRepairedFromTheReferenceCopy() {
    useReference();
    _folder->writeFile(hebrewFile, corruptFile);
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 1, 5000);
    const QStringList lines = _console->lines();
    QVERIFY(_console->contains(
        u"ItemTranslationService: JSON decode failed for Hebrew ARB: FormatException: "_s));
    for (const QString &line :
         {u"ItemTranslationService: File may be corrupted. Attempting to fix or download from S3..."_s,
          u"ItemTranslationService: Successfully fixed Hebrew ARB by downloading from S3"_s})
        QVERIFY2(lines.contains(line), qPrintable(line));
    // One download makes three requests. The tests below rely on this number when they count
    // downloads.
    QCOMPARE(_reference->requests().size(), 3);
    const ArbEntries entries = hebrewEntries(*_folder);
    // Finding both entries shows that the new text was added to the downloaded copy and did not
    // replace it.
    QCOMPARE(textOf(entries, u"item_root"_s), u"מהענן"_s);
    QCOMPARE(textOf(entries, u"item7"_s), u"פלאפל"_s);
    const QStringList copies = corruptCopies(*_folder);
    QCOMPARE(copies.size(), 1);
    // The copy put aside must match byte for byte, so that whatever the damaged file held can
    // still be recovered by hand.
    QCOMPARE(_folder->readFile(u"lib/l10n/items/"_s + copies[0]), corruptFile);
}

// The reference copy holds the missed text already: the repaired file is still written (after its
// backup), so later misses find a sound file and download nothing.
void TestMissingTextHarvesting::repairThatAddsNothingIsWritten() {
    const QByteArray reference = R"({"@@locale":"he","item7":"פלאפל"})";
    useReference();
    // Replaces the default set by useReference() with a body that already has item7.
    _reference->setDefaultAnswer(Answer::respond(200, reference));
    _folder->writeFile(hebrewFile, "{oops");
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    // Nothing is added, so no translation is queued to wait for; the console line is the sign that
    // the file was written.
    QTRY_VERIFY_WITH_TIMEOUT(_console->contains(u"ItemTranslationService: Wrote the repaired Hebrew ARB"_s),
                             5000);
    QCOMPARE(pairsOf(hebrewEntries(*_folder)), QStringList{u"item7=פלאפל"_s});
    const QStringList copies = corruptCopies(*_folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(_folder->readFile(u"lib/l10n/items/"_s + copies[0]), QByteArray("{oops"));

    // A minute is past the 30 seconds in which a second download is refused. Were the file still
    // damaged, the next miss would download again and the request count would rise above 3.
    advanceClock(std::chrono::seconds(60));
    _service.getItemTranslation(u"8"_s, u"חומוס"_s, u"en"_s);
    // The one queued text is item8; item7 came with the reference copy and was never queued.
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 1, 5000);
    QCOMPARE(_reference->requests().size(), 3);
    QCOMPARE(pairsOf(hebrewEntries(*_folder)), (QStringList{u"item7=פלאפל"_s, u"item8=חומוס"_s}));
}

// The rows test the edge of the waiting time: at exactly 30 seconds a new download is still
// refused, and at 31 it is allowed.
void TestMissingTextHarvesting::corruptFileMetTwiceDownloadsOnce_data() {
    QTest::addColumn<int>("secondAfter");
    QTest::addColumn<int>("downloads");
    QTest::newRow("10 s later") << 10 << 1;
    QTest::newRow("30 whole seconds later") << 30 << 1;
    QTest::newRow("31 s later") << 31 << 2;
}

void TestMissingTextHarvesting::corruptFileMetTwiceDownloadsOnce() {
    QFETCH(int, secondAfter);
    QFETCH(int, downloads);
    // The reference copy of the Hebrew file is unusable: each download ends in a new file.
    useReference({Answer::respond(200, "{}")});
    // The scripted empty object answers just the first request. The others, including those of a
    // second download, get a 404.
    _reference->setDefaultAnswer(Answer::respond(404, "no"));
    _folder->writeFile(hebrewFile, corruptFile);
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 1, 5000);
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Failed to download from S3 or file is empty, creating new ARB file"_s));

    // Damages the file again, which also throws away the item7 entry that the first addition
    // wrote.
    _folder->writeFile(hebrewFile, corruptFile);
    advanceClock(std::chrono::seconds(secondAfter));
    // Asks for another item, because item 7 is still marked and would start no addition.
    _service.getItemTranslation(u"8"_s, u"חומוס"_s, u"en"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 2, 5000);
    // Three requests when the second download is refused, six when it is allowed.
    QCOMPARE(_reference->requests().size(), 3 * downloads);
    // The refusal is logged once in the rows with one download and not at all in the row with two.
    QCOMPARE(_console->lines().count(
                 u"ItemTranslationService: S3 download attempted too recently, creating new ARB file"_s),
             2 - downloads);
    QCOMPARE(pairsOf(hebrewEntries(*_folder)), QStringList{u"item8=חומוס"_s});
    // Both times the same bytes were put aside: one copy.
    QCOMPARE(corruptCopies(*_folder).size(), 1);
}

void TestMissingTextHarvesting::fileMendedDuringTheDownloadIsKept() {
    // While the reference download of an item addition is under way, a comment addition starts the
    // file afresh; the item addition then adds to that file rather than to the downloaded copy.
    useReference();
    // The delay of 300 ms on each answer leaves the comment addition time to finish while the
    // download is under way.
    _reference->setDefaultAnswer(
        Answer{.kind = Answer::Kind::Respond, .status = 200, .body = referenceHebrew, .delay = 300ms});
    _folder->writeFile(hebrewFile, corruptFile);
    _service.getItemTranslation(u"7"_s, u"פלאפל"_s, u"en"_s);
    // This line marks the moment the test needs: the item addition has found the damage, and the
    // download has yet to finish.
    QTRY_VERIFY_WITH_TIMEOUT(_console->contains(u"File may be corrupted"_s), 5000);
    _service.getCommentTranslation(u"בלי בצל"_s, u"en"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 2, 5000);
    const ArbEntries entries = hebrewEntries(*_folder);
    QCOMPARE(textOf(entries, u"item7"_s), u"פלאפל"_s);
    QCOMPARE(textOf(entries, u"comment"_s + ItemTranslationService::normalizeCommentKey(u"בלי בצל"_s)),
             u"בלי בצל"_s);
    // Had the downloaded copy been written over the mended file, item_root would be here and the
    // comment would be lost.
    QVERIFY(!entries.contains(u"item_root"_s));
    QCOMPARE(corruptCopies(*_folder).size(), 1);
}

// A comment addition repairs without the reference copy: it puts the damaged file aside and starts
// a new one, although a working reference server is at hand.
void TestMissingTextHarvesting::commentMeetingCorruptFileStartsAfresh() {
    useReference();
    _folder->writeFile(hebrewFile, corruptFile);
    const QString comment = u"בלי בצל"_s;
    _service.getCommentTranslation(comment, u"he"_s);
    QTRY_COMPARE_WITH_TIMEOUT(state().pendingTranslations.size(), 1, 5000);
    QVERIFY(_console->contains(
        u"ItemTranslationService: JSON decode failed for Hebrew ARB when adding comment: "_s));
    // No request at all, where an item addition would have made three.
    QCOMPARE(_reference->requests().size(), 0);
    const QString key = u"comment"_s + ItemTranslationService::normalizeCommentKey(comment);
    QCOMPARE(pairsOf(hebrewEntries(*_folder)), QStringList{key + u'=' + comment});
    QVERIFY(
        _console->lines().contains(u"ItemTranslationService: Added missing comment to Hebrew ARB: "_s + key));
    const QStringList copies = corruptCopies(*_folder);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(_folder->readFile(u"lib/l10n/items/"_s + copies[0]), corruptFile);
}

void TestMissingTextHarvesting::missInEnglishShowsTranslationAfterTheRun() {
    // Lives in this test alone. The environment is given its address below, before the look-up
    // that starts the run.
    FakeLanguageModel model(_certificates.serverConfiguration());
    QVERIFY(model.listen());
    model.setEchoMode(true);
    _environment->useLanguageModel(model.baseUrl());
    _environment->trust(_certificates.authorityA());
    // Lets the queue run without delay, in place of the hour set by init(). The credential is
    // stored before the first look-up, since the run may start straight after it.
    _environment->environment().queueDelay = 0ms;
    QVERIFY(awaitOrFail(_preferences->store().setCredential(u"openai_api_key"_s, harvestSecret)));

    // The first look-up still shows the Hebrew text; the translation can appear only after the
    // run.
    QCOMPARE(_service.getItemTranslation(u"item_7"_s, u"פלאפל"_s, u"en"_s), u"פלאפל"_s);
    QTRY_VERIFY_WITH_TIMEOUT(_console->contains(u"Auto-translation completed: 1 items processed"_s), 5000);
    // The writer emptied the caches; the next look-up starts the reload that brings the translation.
    _service.getItemTranslation(u"item_7"_s, u"פלאפל"_s, u"en"_s);
    // The macro repeats the look-up until the reload has finished and the translated text comes
    // back.
    QTRY_COMPARE_WITH_TIMEOUT(_service.getItemTranslation(u"item_7"_s, u"פלאפל"_s, u"en"_s), u"EN:item7"_s,
                              5000);
    // Compared without waiting, so the Arabic text must already be in the cache once the English
    // one is.
    QCOMPARE(_service.getItemTranslation(u"item_7"_s, u"פלאפל"_s, u"ar"_s), u"ترجمة item7"_s);
    // One text in two target languages takes two requests. The repeated look-ups above must not
    // add to that.
    QCOMPARE(model.requests().size(), 2);
    QCOMPARE(model.secretLeak(harvestSecret, _console->lines()), QString());
    // The files are searched as raw bytes, so the credential is converted to UTF-8 first.
    QVERIFY(!_preferences->fileContent(u"app_logs.json"_s).contains(harvestSecret.toUtf8()));
    for (const QString &file : {hebrewFile, u"lib/l10n/items/app_en.arb"_s, u"lib/l10n/items/app_ar.arb"_s})
        QVERIFY(!_folder->readFile(file).contains(harvestSecret.toUtf8()));
}

// The test class is declared in a .cpp file, so the code that moc generates for it is included
// below, after the class.
KORDAL_TEST_MAIN(TestMissingTextHarvesting)
#include "tst_missing_text_harvesting.moc"
