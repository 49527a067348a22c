/*
 * Tests how the translation service reads, merges and writes the Hebrew, English and Arabic ARB
 * files, with a local HTTPS peer answering for the language model. init() gives every test a new
 * working folder, environment, peer and console capture; the test then writes its input files,
 * awaits a service call and compares files, returned entries, received requests and console lines.
 * Two paths are covered: updateArbFilesFromHebrew() merges entries handed to it, while
 * translateExistingHebrewArbKeys() finds the missing keys, asks the model for them in batches and
 * writes the files.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"
#include "translation/item_translation_service.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// One constant is both the key handed to the service and the text the leak checks search for, so a
// test that passes another key would make those checks pass without proving anything.
const QString filesSecret = u"sk-files-5ecret"_s;

// Answers each batch by echo, except the requests whose numbers (from 1) are listed, which get 500.
FakeSmsGateway::Responder echoFailing(QList<int> failing) {
    // The counter sits behind a shared_ptr because a responder may be copied: copies then go on
    // counting the same requests. The increment comes before the lookup, so the first request is
    // number 1.
    auto count = std::make_shared<int>(0);
    return [count, failing](const FakeSmsRequest &request) -> std::optional<Answer> {
        if (failing.contains(++*count))
            return Answer::respond(500, "overloaded");
        return FakeLanguageModel::echoAnswer(request);
    };
}

} // namespace

class TestAiTranslationFiles : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: initTestCase() runs once before the tests, init() and
    // cleanup() run around each test function and again around each data row.
    void initTestCase();
    void init();
    void cleanup();

    void mergesIntoGoldenFiles();
    void startsMissingFilesFromTheirLocale();
    // Qt Test pairs this with the slot of the same name without "_data" and runs that slot once
    // per row; renaming one without the other breaks the link.
    void keepsWhatWasWrittenBeforeAFailure_data();
    void keepsWhatWasWrittenBeforeAFailure();

    void translatesOnlyMissingHebrewKeys();
    void cutsBatchesOfHundredAndSkipsFailedOnes();
    void storesOnlyTheBatchsKeys();
    void rewritesBothFilesWhenNothingIsMissing();
    void refusesEmptyKeyBeforeReading();

private:
    // Each call creates a service of its own. When the result is used as a temporary inside
    // awaitOrFail(...), it lives until the end of the full expression, so the service outlasts the
    // call being awaited.
    std::shared_ptr<AiTranslationService> service() const {
        return AiTranslationService::create(nullptr, nullptr);
    }
    void verifyKeyStaysInItsHeader() const;

    TestCertificates _certificates;
    // Held by pointer so that init() can replace them for each test; they are declared in the
    // order in which init() builds them.
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<FakeLanguageModel> _model;
    std::unique_ptr<ConsoleCapture> _console;
};

// The certificates are generated once and shared by the tests. If this fails, Qt Test skips the
// test functions instead of letting each fail for the same reason.
void TestAiTranslationFiles::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

// The order matters: the peer is built from the certificates and must be listening before its
// address goes to the environment. Trusting authority A is what lets the service complete the TLS
// handshake with the peer. The capture starts last, so the tests see only lines written after the
// setup.
void TestAiTranslationFiles::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _folder->makeFolder(u"lib/l10n/items"_s);
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    _model = std::make_unique<FakeLanguageModel>(_certificates.serverConfiguration());
    QVERIFY(_model->listen());
    _environment->useLanguageModel(_model->baseUrl());
    _environment->trust(_certificates.authorityA());
    _console = std::make_unique<ConsoleCapture>();
}

// Releases in the reverse order of init(). Resetting an empty pointer does nothing, so this also
// works when init() stopped halfway.
void TestAiTranslationFiles::cleanup() {
    _console.reset();
    _model.reset();
    _environment.reset();
    _folder.reset();
}

// secretLeak() is expected to return an empty text when it finds nothing. A failing macro in a
// helper leaves only the helper, not the calling test, which is why the tests call this as their
// last step.
void TestAiTranslationFiles::verifyKeyStaysInItsHeader() const {
    QCOMPARE(_model->secretLeak(filesSecret, _console->lines()), QString());
    for (const QString &file : {hebrewFile, englishFile, arabicFile})
        QVERIFY(!_folder->readFile(file).contains(filesSecret.toUtf8()));
}

// Compares whole files byte by byte, so key order, indentation and untouched entries count as much
// as the new values. The Arabic entries are the first argument and the English ones the second;
// swapping them would still compile.
void TestAiTranslationFiles::mergesIntoGoldenFiles() {
    _folder->writeFile(englishFile, goldenFile(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/merge/") +
                                               u"en_before.arb"_s));
    _folder->writeFile(arabicFile, goldenFile(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/merge/") +
                                              u"ar_before.arb"_s));
    // An old cache entry is planted so that the empty cache at the end proves the update cleared
    // it, and not merely that nothing was ever cached.
    ItemTranslationService::sharedState().arbCache.insert(u"en"_s, entriesOf({{u"item1"_s, u"old"_s}}));
    // The two lists differ on purpose: item1 and "item 7" are in both, the others in one only.
    // subitem_2 gives the "1 sub-items" of the English line; ingredient_9 and comment_a give the
    // "1 ingredients" and "1 comments" of the Arabic one.
    const ArbEntries english = entriesOf({{u"item1"_s, u"Hamburger"_s},
                                          {u"item 7"_s, u"Seven"_s},
                                          {u"subitem_2"_s, u"Extra cheese"_s},
                                          {u"item2"_s, u"Chips"_s}});
    const ArbEntries arabic = entriesOf({{u"item1"_s, u"همبرغر"_s},
                                         {u"item 7"_s, u"سبعة"_s},
                                         {u"comment_a"_s, u"بدون بصل"_s},
                                         {u"ingredient_9"_s, u"ملح"_s}});
    QVERIFY(awaitOrFail(service()->updateArbFilesFromHebrew(arabic, english)));
    QCOMPARE(_folder->readFile(englishFile),
             goldenFile(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/merge/") + u"en_after.arb"_s));
    QCOMPARE(_folder->readFile(arabicFile),
             goldenFile(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/merge/") + u"ar_after.arb"_s));
    QVERIFY(ItemTranslationService::sharedState().arbCache.isEmpty());
    const QString writer = u"AiTranslationService: "_s;
    for (const QString &line :
         {u"Added to English ARB: 1 sub-items, 0 ingredients, 0 modifiers"_s,
          u"Added to Arabic ARB: 0 sub-items, 1 ingredients, 0 modifiers, 1 comments"_s,
          u"Verified Arabic ARB file encoding - 6 entries"_s, u"Sample Arabic value from file: همبرغر"_s,
          u"Added 7 translations to English and Arabic ARB files"_s})
        QVERIFY2(_console->lines().contains(writer + line), qPrintable(line));
}

// With no files on disk, each file begins with an "@@locale" of its own language, followed by the
// new entry, with two-space indentation and no newline at the end.
void TestAiTranslationFiles::startsMissingFilesFromTheirLocale() {
    QVERIFY(awaitOrFail(service()->updateArbFilesFromHebrew(entriesOf({{u"item1"_s, u"Burger"_s}}),
                                                            entriesOf({{u"item1"_s, u"Burger"_s}}))));
    QCOMPARE(_folder->readFile(englishFile),
             QByteArray("{\n  \"@@locale\": \"en\",\n  \"item1\": \"Burger\"\n}"));
    QCOMPARE(_folder->readFile(arabicFile),
             QByteArray("{\n  \"@@locale\": \"ar\",\n  \"item1\": \"Burger\"\n}"));
    // The Arabic text here is the Latin "Burger". That only causes a warning: the call has
    // succeeded and the file has been written.
    QVERIFY(_console->lines().contains(
        u"AiTranslationService: Warning - no Arabic characters found in saved file"_s));
}

// The English file is read and written before the Arabic one. A bad Arabic file therefore leaves
// the English update in place, while a bad English file stops the call before anything is written.
void TestAiTranslationFiles::keepsWhatWasWrittenBeforeAFailure_data() {
    QTest::addColumn<QByteArray>("englishBytes");
    QTest::addColumn<QByteArray>("arabicBytes");
    QTest::addColumn<bool>("englishWritten");
    QTest::addColumn<QString>("failure");
    const QByteArray sound = "{\"@@locale\": \"xx\"}";
    // The byte D8 opens a two-byte UTF-8 sequence, but a quotation mark follows, so the text is
    // rejected as UTF-8 before its JSON matters.
    QTest::newRow("Arabic not UTF-8")
        << sound << QByteArray("{\"item1\": \"\xd8\"}") << true << u"FormatException: Invalid UTF-8 text"_s;
    QTest::newRow("Arabic not an object")
        << sound << QByteArray("[1]") << true
        << u"FormatException: The translation file does not hold a JSON object"_s;
    QTest::newRow("English not JSON")
        << QByteArray("{\"item1\": ") << sound << false << u"FormatException: [json.exception.parse_error"_s;
}

void TestAiTranslationFiles::keepsWhatWasWrittenBeforeAFailure() {
    QFETCH(QByteArray, englishBytes);
    QFETCH(QByteArray, arabicBytes);
    QFETCH(bool, englishWritten);
    QFETCH(QString, failure);
    _folder->writeFile(englishFile, englishBytes);
    _folder->writeFile(arabicFile, arabicBytes);
    const QString seen =
        awaitOrFail(failureOf(service()->updateArbFilesFromHebrew(entriesOf({{u"item2"_s, u"سلطة"_s}}),
                                                                  entriesOf({{u"item2"_s, u"Salad"_s}}))))
            .value_or(QString());
    // Only the start is compared, because the JSON parser's message goes on with details that the
    // row leaves out.
    QVERIFY2(seen.startsWith(failure), qPrintable(seen));
    QVERIFY(_console->lines().contains(u"AiTranslationService: Error updating ARB files: "_s + seen));
    QCOMPARE(_folder->readFile(englishFile).contains("Salad"), englishWritten);
    // In each row the Arabic file must keep its exact bytes, whether it was the broken file or was
    // never reached.
    QCOMPARE(_folder->readFile(arabicFile), arabicBytes);
}

// Of the Hebrew entries only item5, item6 and item8 need translating: "123" and "Latin" hold no
// Hebrew. English already has item5 and item8, so one key is missing there; the Arabic file does
// not exist, so all three are missing.
void TestAiTranslationFiles::translatesOnlyMissingHebrewKeys() {
    _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item5_TA": "חמש", "item6": "שש", "item7": "123",
                                       "item8": "שמונה", "item9": "Latin"})");
    _folder->writeFile(englishFile, R"({"@@locale": "en", "item5_TA": "Five", "item8": "Eight"})");
    _model->setEchoMode(true);
    QList<QPair<int, int>> progress;
    const auto translator = service();
    const std::optional<TranslatedArbEntries> result =
        awaitOrFail(translator->translateExistingHebrewArbKeys(filesSecret,
                                                               [&progress](int step, int total) {
                                                                   progress.append({step, total});
                                                               }),
                    30s);
    QVERIFY(result);
    // Existing entries come first and new ones follow, with item5_TA returned under the key item5.
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(pairsOf(result->en), (QStringList{u"item5=Five"_s, u"item8=Eight"_s, u"item6=EN:item6"_s}));
    QCOMPARE(pairsOf(result->ar),
             (QStringList{u"item5=ترجمة item5"_s, u"item6=ترجمة item6"_s, u"item8=ترجمة item8"_s}));
    // The total spans both languages: one English batch and one Arabic batch make two steps, the
    // English one first.
    QCOMPARE(progress, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
    QCOMPARE(_model->requests().size(), 2);
    const auto englishBatch = FakeLanguageModel::promptedBatch(_model->requests().at(0).body);
    QVERIFY(englishBatch);
    QCOMPARE(englishBatch->language, u"English"_s);
    QCOMPARE(englishBatch->entries, (QList<QPair<QString, QString>>{{u"item6"_s, u"שש"_s}}));
    QVERIFY(_console->lines().contains(
        u"AiTranslationService: Translating 1 English and 3 Arabic keys from existing Hebrew ARB"_s));
    QVERIFY(_console->lines().contains(u"AiTranslationService: Translating Arabic batch 1/1 (3 items)"_s));
    // The file keeps item5_TA as it was and gains item5 beside it, so an entry with the suffix is
    // neither renamed nor removed.
    QCOMPARE(_folder->readFile(englishFile),
             QByteArray("{\n  \"@@locale\": \"en\",\n  \"item5_TA\": \"Five\",\n  \"item8\": \"Eight\",\n"
                        "  \"item5\": \"Five\",\n  \"item6\": \"EN:item6\"\n}"));
    verifyKeyStaysInItsHeader();
}

// Arabic is complete, so only English is asked: 250 keys make batches of 100, 100 and 50. Request
// 1 serves the first batch, requests 2 to 4 are the failing attempts at the second, and request 5
// serves the third.
void TestAiTranslationFiles::cutsBatchesOfHundredAndSkipsFailedOnes() {
    Json hebrew = Json::object();
    Json arabic = Json::object();
    for (int i = 1; i <= 250; ++i) {
        hebrew["item" + std::to_string(i)] = "שם";
        arabic["item" + std::to_string(i)] = "اسم";
    }
    _folder->writeFile(hebrewFile, dumpJson(hebrew));
    _folder->writeFile(arabicFile, dumpJson(arabic));
    // The second batch fails on all three of its attempts.
    _model->setResponder(echoFailing({2, 3, 4}));
    QList<QPair<int, int>> progress;
    const auto translator = service();
    const std::optional<TranslatedArbEntries> result =
        awaitOrFail(translator->translateExistingHebrewArbKeys(filesSecret,
                                                               [&progress](int step, int total) {
                                                                   progress.append({step, total});
                                                               }),
                    30s);
    QVERIFY(result);
    // A failed batch still counts as a step, so progress reaches 3 of 3.
    QCOMPARE(progress, (QList<QPair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    QCOMPARE(_model->requests().size(), 5);
    QList<qsizetype> sizes;
    for (const FakeSmsRequest &request : _model->requests())
        sizes.append(FakeLanguageModel::promptedBatch(request.body)->entries.size());
    QCOMPARE(sizes, (QList<qsizetype>{100, 100, 100, 100, 50}));
    // Three attempts need two waits; nothing is waited after the last one.
    QCOMPARE(_environment->waitsInMs(), (QList<qint64>{2000, 4000}));
    QCOMPARE(result->en.size(), 150);
    // The bounds show that exactly the second batch is absent. They also rely on keys keeping
    // their file order: sorted as text, item101 would fall into the first batch.
    QVERIFY(result->en.contains(u"item100"_s) && !result->en.contains(u"item101"_s) &&
            !result->en.contains(u"item200"_s) && result->en.contains(u"item201"_s));
    QCOMPARE(result->ar.size(), 250);
    QVERIFY(_console->lines().contains(u"AiTranslationService: Error translating English batch 2: "
                                       "Exception: Translation API error: 500 - overloaded"_s));
    verifyKeyStaysInItsHeader();
}

// An answer reaches no key beyond its batch, and no text that repeats the key reaches a file.
void TestAiTranslationFiles::storesOnlyTheBatchsKeys() {
    _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item6": "שש"})");
    _folder->writeFile(englishFile, R"({"@@locale": "en", "item99": "Ninety-nine"})");
    // The peer misbehaves differently per language: the Arabic answer repeats the API key inside
    // the text, the English one adds members that nobody asked for.
    _model->setResponder([](const FakeSmsRequest &request) -> std::optional<Answer> {
        Json translations = Json::object();
        if (FakeLanguageModel::promptedBatch(request.body)->language == u"Arabic"_s) {
            translations["item6"] = "ستة " + filesSecret.toStdString();
            return FakeLanguageModel::completion(translations);
        }
        translations["item6"] = "Six";
        translations["item99"] = "Overwritten";
        for (int i = 0; i < 10000; ++i)
            translations["extra" + std::to_string(i)] = "x";
        return FakeLanguageModel::completion(translations);
    });
    // The empty braces pass no progress callback; the call must work without one.
    const std::optional<TranslatedArbEntries> result =
        awaitOrFail(service()->translateExistingHebrewArbKeys(filesSecret, {}), 30s);
    QVERIFY(result);
    QCOMPARE(_model->requests().size(), 2);
    QCOMPARE(
        _folder->readFile(englishFile),
        QByteArray("{\n  \"@@locale\": \"en\",\n  \"item99\": \"Ninety-nine\",\n  \"item6\": \"Six\"\n}"));
    // The Arabic text was dropped, so the batch key keeps its Hebrew text.
    QCOMPARE(pairsOf(result->ar), (QStringList{u"item6=שש"_s}));
    QVERIFY(_console->lines().contains(
        u"AiTranslationService: Dropped the translation of item6: it holds the API key"_s));
    // 10001 is the 10000 "extra" members plus item99, which was already translated and so was not
    // in the batch.
    QVERIFY(_console->lines().contains(
        u"AiTranslationService: Ignored 10001 answer members whose keys were not in the batch"_s));
    verifyKeyStaysInItsHeader();
}

// The suffix is matched whatever its case: item2_ta, item2_TA and item2 all count as item2.
// Nothing is missing then, and the service must not even connect to the model.
void TestAiTranslationFiles::rewritesBothFilesWhenNothingIsMissing() {
    _folder->writeFile(hebrewFile, R"({"item1": "אחת", "item2_ta": "שתיים"})");
    _folder->writeFile(englishFile, R"({"item1": "One", "item2_TA": "Two", "@@locale": "en"})");
    _folder->writeFile(arabicFile, R"({"@@locale": "ar", "item1": "واحد", "item2": "اثنان"})");
    const std::optional<TranslatedArbEntries> result =
        awaitOrFail(service()->translateExistingHebrewArbKeys(filesSecret, {}));
    QVERIFY(result);
    QCOMPARE(_model->connections(), 0);
    QCOMPARE(pairsOf(result->en), (QStringList{u"item1=One"_s, u"item2=Two"_s}));
    QCOMPARE(pairsOf(result->ar), (QStringList{u"item1=واحد"_s, u"item2=اثنان"_s}));
    // Rewritten: the locale moved first.
    QVERIFY(_folder->readFile(englishFile).startsWith("{\n  \"@@locale\": \"en\",\n  \"item1\": \"One\""));
    QVERIFY(_console->lines().contains(
        u"AiTranslationService: Translating 0 English and 0 Arabic keys from existing Hebrew ARB"_s));
}

// Both conditions hold for the first call, an empty key and no Hebrew file, and the key is
// reported. With a key given, the second call gets as far as the missing file, which proves the
// order of the checks.
void TestAiTranslationFiles::refusesEmptyKeyBeforeReading() {
    QCOMPARE(awaitOrFail(failureOf(service()->translateExistingHebrewArbKeys(QString(), {}))),
             u"Exception: API key is required. Please set OpenAI API key."_s);
    // Must stay before the second call, which may write lines of its own.
    QVERIFY(_console->lines().isEmpty());
    QCOMPARE(awaitOrFail(failureOf(service()->translateExistingHebrewArbKeys(filesSecret, {}))),
             u"Exception: Hebrew ARB file not found: "_s + _folder->path(hebrewFile));
}

// The .moc include that follows supplies the meta-object code of a Q_OBJECT class declared in a
// .cpp file, so it has to come after the class.
KORDAL_TEST_MAIN(TestAiTranslationFiles)
#include "tst_ai_translation_files.moc"
