/*
 * Drives the queue that collects new item texts, has a language model translate them into English
 * and Arabic in batches of up to twenty, and writes the results to the translation files. The
 * tests put entries in with schedule, await a run, and then look at the model's requests, the
 * recorded waits, the console and the queue left over. The queue and its running flag are shared
 * state of ItemTranslationService, which a scoped object covers for the length of one test. Nearly
 * all tests start the run themselves, because init sets the timer to an hour; the last one lets
 * the timer do it.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_preference_store.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/auto_translation_queue.h"
#include "translation/item_translation_service.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// A text that would not turn up by chance, so that cleanup can search the requests and the console
// for it.
const QString queueSecret = u"sk-queue-5ecret"_s;

// Returns a reference, so the tests see the live queue and not a snapshot.
QList<AutoTranslationQueue::Entry> &queue() {
    return ItemTranslationService::sharedState().pendingTranslations;
}

// The numbers start at from: schedule(45) queues item0 to item44, each with a text of its own.
void schedule(int count, int from = 0) {
    for (int i = from; i < from + count; ++i)
        AutoTranslationQueue::schedule(u"item"_s + QString::number(i), u"מנה "_s + QString::number(i));
}

QStringList queuedKeys() {
    QStringList keys;
    for (const AutoTranslationQueue::Entry &entry : std::as_const(queue()))
        keys.append(entry.value(u"key"_s));
    return keys;
}

// The end is exclusive: keysFrom(0, 25) gives item0 to item24, the same keys that schedule(25)
// queues.
QStringList keysFrom(int from, int to) {
    QStringList keys;
    for (int i = from; i < to; ++i)
        keys.append(u"item"_s + QString::number(i));
    return keys;
}

// Every request's language and number of entries, in order: "English 20".
QStringList promptedBatches(const FakeLanguageModel &model) {
    QStringList batches;
    for (const FakeSmsRequest &request : model.requests()) {
        const auto batch = FakeLanguageModel::promptedBatch(request.body);
        // A request that cannot be read as a batch still takes its place as "?", so it spoils the
        // comparison instead of disappearing from it.
        batches.append(batch ? batch->language + u' ' + QString::number(batch->entries.size()) : u"?"_s);
    }
    return batches;
}

} // namespace

class TestAutoTranslationQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void translatesInBatchesOfTwenty();
    void laterTextOfOneKeyWins();
    void withoutKeyDropsTheQueue_data();
    void withoutKeyDropsTheQueue();
    void failedWritePutsBatchBackInFront();
    void batchFailingInBothLanguagesIsDropped();
    void batchFailingInOneLanguageIsWritten();
    void otherFailurePutsBatchBackAndPauses();
    void oneRunAtATime();
    void timerStartsTheRun();

private:
    void useKey(const QString &key) const;

    // Made once for the whole class; init creates the members below afresh for each test, and
    // cleanup removes them in reverse.
    TestCertificates _certificates;
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<FakeLanguageModel> _model;
    std::unique_ptr<ConsoleCapture> _console;
    std::optional<ScopedItemTranslationState> _translations;
};

void TestAutoTranslationQueue::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

void TestAutoTranslationQueue::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    // The translated files are written into this folder; the run does not get by without it, as
    // failedWritePutsBatchBackInFront shows.
    _folder->makeFolder(u"lib/l10n/items"_s);
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    // The runs are started by the tests; a timer fires only where a test says so.
    _environment->environment().queueDelay = 1h;
    _model = std::make_unique<FakeLanguageModel>(_certificates.serverConfiguration());
    QVERIFY(_model->listen());
    // The model now answers each batch with texts made from the keys, such as "EN:item0", so the
    // expected file content is known in advance.
    _model->setEchoMode(true);
    _environment->useLanguageModel(_model->baseUrl());
    _environment->trust(_certificates.authorityA());
    _translations.emplace();
    _console = std::make_unique<ConsoleCapture>();
    useKey(queueSecret);
}

void TestAutoTranslationQueue::cleanup() {
    // Has to come before the resets, because it reads both the model's requests and the captured
    // lines. An empty string means that the key was not found.
    QCOMPARE(_model->secretLeak(queueSecret, _console->lines()), QString());
    _console.reset();
    _translations.reset();
    _model.reset();
    _environment.reset();
    _preferences.reset();
    _folder.reset();
}

// Stores the key under the name that the run reads; an empty key can be stored as well, which is
// different from removing the entry.
void TestAutoTranslationQueue::useKey(const QString &key) const {
    QVERIFY(awaitOrFail(_preferences->store().setCredential(u"openai_api_key"_s, key)));
}

void TestAutoTranslationQueue::translatesInBatchesOfTwenty() {
    schedule(45);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    // 45 entries make batches of 20, 20 and 5, each sent once per language with English first.
    QCOMPARE(promptedBatches(*_model), (QStringList{u"English 20"_s, u"Arabic 20"_s, u"English 20"_s,
                                                    u"Arabic 20"_s, u"English 5"_s, u"Arabic 5"_s}));
    // 500 ms lie between the two languages of a batch and 1000 ms between batches. Nothing follows
    // the last one, so three batches give three short and two long waits.
    QCOMPARE(_environment->waitsInMs(), (QList<qint64>{500, 1000, 500, 1000, 500}));
    const QStringList lines = _console->lines();
    // The number in brackets is what is still queued after the batch was taken out: 45 - 20 = 25,
    // then 5, then 0.
    for (const QString &line :
         {u"ItemTranslationService: Translating batch of 20 items (25 remaining)"_s,
          u"ItemTranslationService: Translating batch of 20 items (5 remaining)"_s,
          u"ItemTranslationService: Translating batch of 5 items (0 remaining)"_s,
          u"ItemTranslationService: Translated 20 items to English"_s,
          u"ItemTranslationService: Translated 5 items to Arabic"_s,
          u"ItemTranslationService: Updated ARB files with batch translations (20 EN, 20 AR)"_s,
          u"ItemTranslationService: Auto-translation completed: 45 items processed"_s})
        QVERIFY2(lines.contains(line), qPrintable(line));
    QVERIFY(queue().isEmpty());
    QVERIFY(!ItemTranslationService::sharedState().queueRunning);
    const QByteArray english = _folder->readFile(englishFile);
    // The first and the last key stand for the whole: a later batch must add to the file and not
    // replace what earlier ones wrote.
    QVERIFY(english.contains("\"item0\": \"EN:item0\"") && english.contains("\"item44\": \"EN:item44\""));
    QVERIFY(_folder->readFile(arabicFile).contains("\"item44\": \"ترجمة item44\""));
}

// The queue itself keeps all three entries, which is why the line below says 3. Duplicates are
// merged for the prompt: item1 stays in first place and takes its latest text.
void TestAutoTranslationQueue::laterTextOfOneKeyWins() {
    AutoTranslationQueue::schedule(u"item1"_s, u"ישן"_s);
    AutoTranslationQueue::schedule(u"item2"_s, u"אחר"_s);
    AutoTranslationQueue::schedule(u"item1"_s, u"חדש"_s);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    // One batch, so one request per language.
    QCOMPARE(_model->requests().size(), 2);
    const auto batch = FakeLanguageModel::promptedBatch(_model->requests()[0].body);
    QVERIFY(batch);
    QCOMPARE(batch->entries,
             (QList<QPair<QString, QString>>{{u"item1"_s, u"חדש"_s}, {u"item2"_s, u"אחר"_s}}));
    QVERIFY(
        _console->lines().contains(u"ItemTranslationService: Translating batch of 3 items (0 remaining)"_s));
}

void TestAutoTranslationQueue::withoutKeyDropsTheQueue_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("no key stored") << false;
    QTest::newRow("empty key stored") << true;
}

// A stored empty key has the same effect as none: no request is made, and the waiting entries are
// discarded instead of being kept for later.
void TestAutoTranslationQueue::withoutKeyDropsTheQueue() {
    QFETCH(bool, stored);
    if (stored)
        useKey(QString());
    else
        QVERIFY(awaitOrFail(_preferences->store().remove(u"openai_api_key"_s)));
    schedule(3);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    QCOMPARE(_model->requests().size(), 0);
    QVERIFY(queue().isEmpty());
    QVERIFY(!ItemTranslationService::sharedState().queueRunning);
    QVERIFY(
        _console->lines().contains(u"ItemTranslationService: No API key found, skipping auto-translation"_s));
    // The run ends early, so the closing summary must not appear.
    QVERIFY(!_console->contains(u"Auto-translation completed"_s));
}

void TestAutoTranslationQueue::failedWritePutsBatchBackInFront() {
    // With the items folder gone the translated files cannot be written.
    QVERIFY(QDir(_folder->path(u"lib/l10n/items"_s)).removeRecursively());
    schedule(25);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    // Both translations succeed and only the write fails. The run then stops, so the last five
    // entries are never sent.
    QCOMPARE(promptedBatches(*_model), (QStringList{u"English 20"_s, u"Arabic 20"_s}));
    // The 20 entries taken out return ahead of the 5 still waiting, which restores the original
    // order and loses nothing.
    QCOMPARE(queuedKeys(), keysFrom(0, 25));
    QCOMPARE(_environment->waitsInMs(), QList<qint64>{500});
    QVERIFY(_console->contains(u"ItemTranslationService: Error updating ARB files for batch: "_s));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Auto-translation completed: 0 items processed"_s));
    QVERIFY(!ItemTranslationService::sharedState().queueRunning);
}

void TestAutoTranslationQueue::batchFailingInBothLanguagesIsDropped() {
    _model->setEchoMode(false); // every request gets 599
    schedule(25);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    // Two attempts per language, 2 s apart, for each of the two batches.
    QCOMPARE(_model->requests().size(), 8);
    // For each batch: 2000 before the second English attempt, 500 between the languages, 2000
    // before the second Arabic attempt. The 1000 in the middle separates the two batches.
    QCOMPARE(_environment->waitsInMs(), (QList<qint64>{2000, 500, 2000, 1000, 2000, 500, 2000}));
    // Unlike after a failed write, these entries are not put back, and the run goes on to the next
    // batch.
    QVERIFY(queue().isEmpty());
    QVERIFY(!QFile::exists(_folder->path(englishFile)) && !QFile::exists(_folder->path(arabicFile)));
    QVERIFY(_console->contains(u"ItemTranslationService: Error translating batch to English: "_s));
    QVERIFY(_console->contains(u"ItemTranslationService: Error translating batch to Arabic: "_s));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Auto-translation completed: 0 items processed"_s));
}

// One successful language is enough: the Arabic texts are written, and both entries count as
// processed although there is no English for them.
void TestAutoTranslationQueue::batchFailingInOneLanguageIsWritten() {
    // The return type is spelled out so that both branches give the same optional answer.
    _model->setResponder([](const FakeSmsRequest &request) -> std::optional<Answer> {
        const auto batch = FakeLanguageModel::promptedBatch(request.body);
        if (batch && batch->language == u"English"_s)
            return Answer::respond(500, "overloaded");
        return FakeLanguageModel::echoAnswer(request);
    });
    schedule(2);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Updated ARB files with batch translations (0 EN, 2 AR)"_s));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Auto-translation completed: 2 items processed"_s));
    QVERIFY(_folder->readFile(arabicFile).contains("\"item1\": \"ترجمة item1\""));
    QVERIFY(!_folder->readFile(englishFile).contains("item1"));
}

void TestAutoTranslationQueue::otherFailurePutsBatchBackAndPauses() {
    // The pause between batches fails once: the batch goes back in front, and after 5 s the run goes on.
    auto failed = std::make_shared<bool>(false);
    // Shared pointers, because the function given to the environment holds its own copies of the
    // captures, and the test still has to read the list afterwards.
    auto waits = std::make_shared<QList<qint64>>();
    _environment->environment().wait = [failed, waits](std::chrono::milliseconds duration) -> QCoro::Task<> {
        waits->append(duration.count());
        // Only the pause between batches lasts 1 s, and the flag makes only the first of them
        // fail, so the second attempt can finish.
        if (duration == 1s && !*failed) {
            *failed = true;
            throw KordalError(u"pause refused"_s);
        }
        co_return;
    };
    schedule(21);
    QVERIFY(awaitOrFail(AutoTranslationQueue::run()));
    QVERIFY(_console->lines().contains(
        u"ItemTranslationService: Error in batch translation: Exception: pause refused"_s));
    // 500 and 1000 belong to the first attempt, whose pause throws; 5000 is the rest after the
    // error; 500, 1000 and 500 are the complete second attempt with its batches of 20 and 1.
    QCOMPARE(*waits, (QList<qint64>{500, 1000, 5000, 500, 1000, 500}));
    // The 20 entries had been translated before the pause failed, but they went back into the
    // queue, so they are sent a second time.
    QCOMPARE(promptedBatches(*_model), (QStringList{u"English 20"_s, u"Arabic 20"_s, u"English 20"_s,
                                                    u"Arabic 20"_s, u"English 1"_s, u"Arabic 1"_s}));
    QVERIFY(queue().isEmpty());
}

void TestAutoTranslationQueue::oneRunAtATime() {
    schedule(2);
    // A QCoro task starts at the call and runs up to its first suspension, so the flag is already
    // set when the next line checks it.
    QCoro::Task<> first = AutoTranslationQueue::run();
    QVERIFY(ItemTranslationService::sharedState().queueRunning);
    // This second run ends without touching the queue, while the first one is still under way.
    QVERIFY(awaitOrFail(AutoTranslationQueue::run())); // finds the flag set
    // A task cannot be copied, so it is moved into the wait.
    QVERIFY(awaitOrFail(std::move(first)));
    QCOMPARE(_model->requests().size(), 2);
    // Exactly one summary: the refused run must not write a line with a count of its own.
    QCOMPARE(
        _console->lines().count(u"ItemTranslationService: Auto-translation completed: 2 items processed"_s),
        1);
}

void TestAutoTranslationQueue::timerStartsTheRun() {
    // Has to be set before schedule, which starts the timer with the delay valid at that moment.
    _environment->environment().queueDelay = 0ms;
    schedule(3);
    // Even a timer of 0 ms fires only from the event loop, which has not run since the entries
    // were scheduled.
    QCOMPARE(_model->requests().size(), 0); // nothing before the timer
    // Keeps the event loop going until the summary appears, for at most 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(_console->contains(u"Auto-translation completed: 3 items processed"_s), 5000);
    // Each text started a timer of its own; the later ones found the queue empty.
    QCOMPARE(_model->requests().size(), 2);
}

KORDAL_TEST_MAIN(TestAutoTranslationQueue)
#include "tst_auto_translation_queue.moc"
