/*
 * Drives the bulk translation of a Hebrew ARB file into English and Arabic against a fake language
 * model on this machine. The setup before a test builds a new working folder, translation
 * environment, model and console capture, and empties the item table that the service syncs from.
 * A test then writes its ARB files, runs the translation through a newly created service and
 * compares the returned texts, the prompts the model received and the console lines. The model
 * echoes keys by default, so an expected text shows whether it was kept from a file or came from
 * the model.
 */
#include "database/database_service.h"
#include "database/item_database_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/sql_fixture.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// A recognisable key, so that the leak check after a run can search the console lines for this
// exact text.
const QString bulkSecret = u"sk-bulk-5ecret"_s;
// Starts the service's own console lines. The indented status lines such as "  - English: ..."
// come without it.
const QString bulkWriter = u"AiTranslationService: "_s;

// Gives the key and text pairs in the order of the prompt. A body that holds no readable batch
// gives an empty list, so a comparison fails with a message instead of reading an empty optional.
QList<QPair<QString, QString>> promptedOf(const FakeSmsRequest &request) {
    const auto batch = FakeLanguageModel::promptedBatch(request.body);
    return batch ? batch->entries : QList<QPair<QString, QString>>{};
}

QString languageOf(const FakeSmsRequest &request) {
    const auto batch = FakeLanguageModel::promptedBatch(request.body);
    return batch ? batch->language : QString();
}

} // namespace

class TestBulkTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesMissingKeyBeforeAnything_data();
    void refusesMissingKeyBeforeAnything();
    void sendsNothingForAFileOfOnlyItsLocale();
    void sendsOnlyTextsWithoutUsableTranslation();
    void syncsWithTheDatabasesFirst();
    void cutsBatchesOfHundredAndKeepsOldTextsOfAFailedOne();

private:
    // Builds a new service on each call, so nothing kept inside a service carries over to the next
    // run. The item rows do carry over within a test, which is how syncsWithTheDatabasesFirst()
    // hands over its item.
    std::shared_ptr<AiTranslationService> service(const QString &key = bulkSecret) const {
        auto translator = AiTranslationService::create(std::make_shared<ItemDatabaseService>(),
                                                       std::make_shared<DatabaseService>());
        translator->setApiKey(key);
        return translator;
    }
    // The temporary service lives until the end of the full expression, so it outlasts the task
    // being awaited. The result can be empty, so tests verify it before they read en or ar.
    std::optional<TranslatedArbEntries> translate() const {
        return awaitOrFail(service()->translateHebrewArbToAllLanguages(), 30s);
    }
    // Matches a whole line, prefix and counts included. Use _console->contains() to look for a
    // fragment.
    bool logged(const QString &line) const { return _console->lines().contains(line); }

    TestCertificates _certificates;
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<FakeLanguageModel> _model;
    std::unique_ptr<ConsoleCapture> _console;
};

// Runs once, as the certificates serve all tests. When it fails, Qt Test runs none of the test
// functions.
void TestBulkTranslation::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

// Qt Test calls this before each test function and each data row, so the steps below start from
// nothing every time.
void TestBulkTranslation::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _folder->makeFolder(u"lib/l10n/items"_s);
    ItemDatabaseService catalogue;
    // A row left by another test would be synced into the Hebrew file. The item A1 of the sync
    // test, for example, would turn the 250 texts of the batch test into 251.
    QVERIFY(awaitOrFail(queryRows(waitForConnection(catalogue), u"DELETE FROM item_routings"_s)));
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    _model = std::make_unique<FakeLanguageModel>(_certificates.serverConfiguration());
    QVERIFY(_model->listen());
    _environment->useLanguageModel(_model->baseUrl());
    // The model serves with a certificate from the same generated set, so the client has to trust
    // its authority before a request can succeed.
    _environment->trust(_certificates.authorityA());
    // Echo answers are made from the key: item13 becomes "EN:item13" in English and "ترجمة item13"
    // in Arabic.
    _model->setEchoMode(true);
    // Capturing starts last, so output of the setup stays out of the lines that tests compare. One
    // test requires them to be empty.
    _console = std::make_unique<ConsoleCapture>();
}

// Takes things down in the reverse order of init(), so the model is gone before the environment
// that points to it, and the folder goes last.
void TestBulkTranslation::cleanup() {
    _console.reset();
    _model.reset();
    _environment.reset();
    _folder.reset();
}

// The first row never calls setApiKey(), the second calls it with an empty key. Both must end in
// the same error.
void TestBulkTranslation::refusesMissingKeyBeforeAnything_data() {
    QTest::addColumn<bool>("keySet");
    QTest::newRow("no key") << false;
    QTest::newRow("empty key") << true;
}

void TestBulkTranslation::refusesMissingKeyBeforeAnything() {
    QFETCH(bool, keySet);
    // Null database services are enough here, because the key is checked before either of them is
    // needed.
    auto translator = AiTranslationService::create(nullptr, nullptr);
    if (keySet)
        translator->setApiKey(QString());
    QCOMPARE(awaitOrFail(failureOf(translator->translateHebrewArbToAllLanguages())),
             u"Exception: API key is required. Please set OpenAI API key."_s);
    // Not even the sync pass ran.
    QVERIFY(_console->lines().isEmpty());
}

// The locale entry is metadata and not a text, so the run succeeds with two empty results.
// Counting connections is stricter than counting requests: the model is not even contacted.
void TestBulkTranslation::sendsNothingForAFileOfOnlyItsLocale() {
    _folder->writeFile(hebrewFile, R"({"@@locale": "he"})");
    const std::optional<TranslatedArbEntries> result = translate();
    QVERIFY(result);
    QVERIFY(result->en.isEmpty() && result->ar.isEmpty());
    QCOMPARE(_model->connections(), 0);
}

void TestBulkTranslation::sendsOnlyTextsWithoutUsableTranslation() {
    // Five items shrink to three. "item12_TA" is normalized to "item12" and comes first, so the
    // later "item12" is dropped as a duplicate; "item14" has no Hebrew text. That leaves item12,
    // item13 and item15.
    _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item12_TA": "שתים עשרה", "item13": "שלוש עשרה",
                                       "item14": "Latin", "item15": "חמש עשרה", "item12": "כפול"})");
    // Only item12 is usable in English: its key matches although the suffix is in lower case. The
    // empty item13 and the item15 that is still Hebrew count as untranslated.
    const QByteArray english = R"({"@@locale": "en", "item12_ta": "Twelve", "item13": "", "item15": "חמש"})";
    _folder->writeFile(englishFile, english);
    _folder->writeFile(arabicFile, R"({"@@locale": "ar", "item13": "ثلاثة عشر"})");

    const std::optional<TranslatedArbEntries> result = translate();
    QVERIFY(result);
    QCOMPARE(_model->requests().size(), 2);
    QCOMPARE(languageOf(_model->requests().at(0)), u"English"_s);
    QCOMPARE(promptedOf(_model->requests().at(0)),
             (QList<QPair<QString, QString>>{{u"item13"_s, u"שלוש עשרה"_s}, {u"item15"_s, u"חמש עשרה"_s}}));
    QCOMPARE(languageOf(_model->requests().at(1)), u"Arabic"_s);
    QCOMPARE(promptedOf(_model->requests().at(1)),
             (QList<QPair<QString, QString>>{{u"item12"_s, u"שתים עשרה"_s}, {u"item15"_s, u"חמש עשרה"_s}}));
    // Results use normalized keys, so "item12_ta" comes back as "item12". Texts kept from the file
    // stay in front of added ones: in Arabic, item13 precedes item12 and item15.
    QCOMPARE(pairsOf(result->en),
             (QStringList{u"item12=Twelve"_s, u"item13=EN:item13"_s, u"item15=EN:item15"_s}));
    QCOMPARE(pairsOf(result->ar),
             (QStringList{u"item13=ثلاثة عشر"_s, u"item12=ترجمة item12"_s, u"item15=ترجمة item15"_s}));
    // The caller writes the files.
    QCOMPARE(_folder->readFile(englishFile), english);

    // Batches are cut from the three items, not per language, which is why "3 items into 1
    // batches" goes with two items in each language's request. The "existing" counts include
    // unusable texts but not the locale: English has 3, of which 1 is usable.
    for (
        const QString &line :
        {bulkWriter +
             u"Using original key \"item12_TA\" from ARB MapEntry, normalized to \"item12\" for translation"_s,
         bulkWriter +
             u"Found in Hebrew ARB: 5 items, 0 sub-items, 0 ingredients, 0 modifiers, 0 questions, 0 comments"_s,
         bulkWriter + u"Total items to translate: 3"_s, bulkWriter + u"Splitting 3 items into 1 batches"_s,
         bulkWriter + u"Item \"item12\" already translated - skipping (EN: true, AR: false)"_s,
         bulkWriter + u"Item \"item13\" already translated - skipping (EN: false, AR: true)"_s,
         bulkWriter + u"Translation status:"_s,
         u"  - English: 3 existing, 1 already translated, 2 need translation"_s,
         u"  - Arabic: 1 existing, 1 already translated, 2 need translation"_s,
         u"  - Items needing translation: 2 (EN), 2 (AR)"_s,
         u"  - Sub-items needing translation: 0 (EN), 0 (AR)"_s,
         bulkWriter + u"Translating English batch 1/1 (2 items)"_s,
         bulkWriter + u"Translating Arabic batch 1/1 (2 items)"_s})
        QVERIFY2(logged(line), qPrintable(line));
    // The skip line is for an item that one language already has. Item15 is usable in neither, so
    // it must not get one.
    QVERIFY(!_console->contains(u"\"item15\" already translated"_s));
    QCOMPARE(_model->secretLeak(bulkSecret, _console->lines()), QString());
}

// The Hebrew file starts without items, so the translated text can only come from the database
// row. Its id A1 becomes the key "itemA1".
void TestBulkTranslation::syncsWithTheDatabasesFirst() {
    ItemDatabaseService catalogue;
    QVERIFY(awaitOrFail(
        catalogue.batchInsertItems({parseJson(QByteArray(R"({"itemId": "A1", "itemName": "המבורגר"})"))})));
    _folder->writeFile(hebrewFile, R"({"@@locale": "he"})");
    const std::optional<TranslatedArbEntries> result = translate();
    QVERIFY(result);
    QVERIFY(logged(bulkWriter + u"Added 1 new items to Hebrew ARB before translation"_s));
    QCOMPARE(pairsOf(result->en), QStringList{u"itemA1=EN:itemA1"_s});
    QCOMPARE(pairsOf(result->ar), QStringList{u"itemA1=ترجمة itemA1"_s});
}

void TestBulkTranslation::cutsBatchesOfHundredAndKeepsOldTextsOfAFailedOne() {
    Json hebrew = Json::object();
    Json english = Json::object();
    Json arabic = Json::object();
    // The order of insertion decides the batches: items 1 to 100, 101 to 200 and 201 to 250.
    // Arabic is complete, so only English has work to do.
    for (int i = 1; i <= 250; ++i) {
        const std::string key = "item" + std::to_string(i);
        hebrew[key] = "שם";
        arabic[key] = "اسم";
    }
    // Old texts of the second batch's keys: empty, Hebrew, or none at all.
    english["item101"] = "";
    english["item102"] = "שם";
    _folder->writeFile(hebrewFile, dumpJson(hebrew));
    _folder->writeFile(englishFile, dumpJson(english));
    _folder->writeFile(arabicFile, dumpJson(arabic));
    // Shared, so that the responder keeps counting in one place however often it is copied.
    auto count = std::make_shared<int>(0);
    // The second batch fails on all three of its attempts.
    _model->setResponder([count](const FakeSmsRequest &request) -> std::optional<Answer> {
        // Request 1 is the first batch, requests 2 to 4 are the attempts of the second, and
        // request 5 is the third batch.
        if (QList<int>{2, 3, 4}.contains(++*count))
            return Answer::respond(500, "overloaded");
        return FakeLanguageModel::echoAnswer(request);
    });

    const std::optional<TranslatedArbEntries> result = translate();
    QVERIFY(result);
    QList<qsizetype> sizes;
    for (const FakeSmsRequest &request : _model->requests())
        sizes.append(promptedOf(request).size());
    QCOMPARE(sizes, (QList<qsizetype>{100, 100, 100, 100, 50}));
    // Two waits lie between three attempts, the second twice as long. There is none after the last
    // attempt, and none between batches.
    QCOMPARE(_environment->waitsInMs(), (QList<qint64>{2000, 4000}));
    QVERIFY(logged(bulkWriter + u"Translating English batch 3/3 (50 items)"_s));
    QVERIFY(
        logged(bulkWriter +
               u"Error translating English batch 2: Exception: Translation API error: 500 - overloaded"_s));
    // 100 texts of the first batch, 50 of the third, and the old texts of item101 and item102,
    // even though these are unusable. The other 98 keys of the failed batch had no old text and
    // stay absent.
    QCOMPARE(result->en.size(), 152);
    QCOMPARE(*result->en.find(u"item100"_s), u"EN:item100"_s);
    QCOMPARE(*result->en.find(u"item101"_s), QString());
    QCOMPARE(*result->en.find(u"item102"_s), u"שם"_s);
    QVERIFY(!result->en.contains(u"item103"_s) && !result->en.contains(u"item200"_s));
    QCOMPARE(*result->en.find(u"item201"_s), u"EN:item201"_s);
    // Every Arabic text was usable: nothing was sent for Arabic.
    QCOMPARE(result->ar.size(), 250);
    QVERIFY(!_console->contains(bulkWriter + u"Translating Arabic batch"_s));
}

// Q_OBJECT in a .cpp file needs the generated .moc file included after the class, as below.
KORDAL_TEST_MAIN(TestBulkTranslation)
#include "tst_bulk_translation.moc"
