/*
 * Tests the service's exchange with the language model, from the text of the prompt to the entries
 * read back. One group calls the static helpers directly and needs no network: prompt, request
 * body, answer parsing, Hebrew detection and the retry helper. The other group sends real requests
 * to a local HTTPS peer that is scripted with good, slow, broken or hostile answers, then checks
 * the result or failure text, the requests received and the waits the environment recorded. Tests
 * that send the key mostly end by checking that it went nowhere but into its header.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/event_loop_checker.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"
#include "utils/retry_with_backoff.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;
using Script = QList<FakeSmsGateway::Answer>;

namespace {

// Used both as the key given to the service and as the text searched for in failures and console
// lines; the two uses must stay the same value.
const QString serviceSecret = u"sk-test-5ecret-value"_s;

// The second text holds quotation marks and a line break, so each test that uses the batch also
// exercises the escaping in the prompt. The order, item1 then comment_x, shows up in the expected
// results.
const ArbEntries sampleBatch =
    entriesOf({{u"item1"_s, u"המבורגר"_s}, {u"comment_x"_s, u"בלי \"בצל\"\nתודה"_s}});

// The content is JSON inside a JSON string. The backslashes written here are those of the inner
// document; envelope() wraps that document as the message content of an answer.
const QByteArray sampleAnswer =
    FakeLanguageModel::envelope("{\"item1\":\"Hamburger\",\"comment_x\":\"No \\\"onion\\\"\\nthanks\"}");

} // namespace

// Rebuilds the environment, peer and capture for each test and each data row, so that request
// counts and recorded waits start from nothing.
class TestAiTranslationService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsThePrompt();
    void buildsTheRequestBody();
    // Slots ending in "_data" fill the table for the slot of the same name without the ending,
    // which Qt Test then runs once per row.
    void readsAnswers_data();
    void readsAnswers();
    void writesTheAnswerLines();
    void recognisesHebrew_data();
    void recognisesHebrew();
    void retriesWithGrowingWaits_data();
    void retriesWithGrowingWaits();

    void postsExactHeadersAndBody();
    void retriesTooManyRequests();
    void failsAfterThreeServerErrors();
    void timesOutOnDrippingAnswer();
    void endsExchange_data();
    void endsExchange();
    void refusesWhatIsNotVerifiedHttps_data();
    void refusesWhatIsNotVerifiedHttps();
    void doesNotFollowRedirects();
    void refusesKeysThatCannotTravel();
    void echoModeAnswersEachBatch();

private:
    // Creates a new service per call. Tests that await several calls, or go on using it, keep it
    // in a local so that it outlives them.
    std::shared_ptr<AiTranslationService> service() const;
    // The key appears nowhere but in the Authorization headers the peer received.
    void verifyKeyStaysInItsHeader(const QString &failure = {}) const;

    TestCertificates _certificates;
    // Declared in the order in which init() builds them; cleanup() releases them the other way
    // round.
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<FakeLanguageModel> _model;
    std::unique_ptr<ConsoleCapture> _console;
};

// One generation serves the whole run; a failure here makes Qt Test skip the test functions.
void TestAiTranslationService::initTestCase() {
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

// The peer has to listen before its address is handed to the environment, and authority A has to
// be trusted before a request can pass the certificate check. A test that wants a refusal
// overrides these settings afterwards.
void TestAiTranslationService::init() {
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    _model = std::make_unique<FakeLanguageModel>(_certificates.serverConfiguration());
    QVERIFY(_model->listen());
    _environment->useLanguageModel(_model->baseUrl());
    _environment->trust(_certificates.authorityA());
    _console = std::make_unique<ConsoleCapture>();
}

// Reverse order of init(); pointers left empty by an init() that stopped early are harmless to
// reset.
void TestAiTranslationService::cleanup() {
    _console.reset();
    _model.reset();
    _environment.reset();
}

std::shared_ptr<AiTranslationService> TestAiTranslationService::service() const {
    return AiTranslationService::create(nullptr, nullptr);
}

// Takes the failure text too, because an exception message is another way for the key to get out.
// A failed macro returns from this helper only, so callers put it at their end.
void TestAiTranslationService::verifyKeyStaysInItsHeader(const QString &failure) const {
    QVERIFY2(!failure.contains(serviceSecret), qPrintable(failure));
    QCOMPARE(_model->secretLeak(serviceSecret, _console->lines()), QString());
}

// The prompt is compared as a whole, so any change of wording, blank line or final line break must
// be repeated here. Note two details of the format: the listed items have no commas between them,
// while the sample of the answer has one after its last member.
void TestAiTranslationService::buildsThePrompt() {
    const QString expected = QString::fromUtf8(
        R"(Translate the following restaurant menu items and related terms from Hebrew to English.
This includes:
- Regular menu items (keys starting with "item")
- Sub-items/modifiers (keys starting with "subitem" or "modifier")
- Ingredients (keys starting with "ingredient")
- Questions (keys starting with "question")
- Comments/instructions (keys starting with "comment")

IMPORTANT NOTES:
- Some text may contain mixed Hebrew and Arabic characters. Translate the Hebrew parts to English.
- Preserve any Arabic text as-is (do not translate Arabic to English).
- Maintain restaurant and food service context.
- Return a JSON object with the same keys and translated values.
- You must translate ALL items, including sub-items, ingredients, questions, and comments.
- Keep the exact same keys.

Items to translate:

  "item1": "המבורגר"
  "comment_x": "בלי \"בצל\"\nתודה"

Return JSON in this format (keep the same keys, translate only the values):
{
  "item1": "translated_value",
  "comment_x": "translated_value",
}

CRITICAL: You must return ALL keys that were sent to you, including sub-items and ingredients. Do not skip any items.
CRITICAL: If text contains Arabic characters, preserve them as-is in the translation.
)");
    QCOMPARE(AiTranslationService::_buildArbTranslationPrompt(sampleBatch, u"English"_s), expected);
    // A backslash is doubled before the quotation marks get theirs; a carriage return is written out.
    const QString odd = AiTranslationService::_buildArbTranslationPrompt(
        entriesOf({{u"item2"_s, u"a\\\"b\rc"_s}}), u"Arabic"_s);
    // The input has one backslash and one quotation mark; the output has three backslashes and the
    // mark, two for the backslash and one for the mark. Escaping the mark first would double its
    // new backslash as well and give four.
    QVERIFY(odd.contains(u"\n  \"item2\": \"a\\\\\\\"b\\rc\"\n"_s));
    QVERIFY(odd.startsWith(
        u"Translate the following restaurant menu items and related terms from Hebrew to Arabic.\n"_s));
}

void TestAiTranslationService::buildsTheRequestBody() {
    const QByteArray expected =
        R"({"model":"gpt-4o-mini","messages":[{"role":"system","content":"You are a professional translator )"
        R"(specializing in restaurant and food service terminology. Translate all items accurately while )"
        R"(maintaining the context of a restaurant menu. Return a JSON object where keys are the original keys )"
        R"(and values are the translations."},{"role":"user","content":"line )"
        "\\\"one\\\"\\n"
        R"(שתיים"}],)"
        R"("temperature":0.3,"response_format":{"type":"json_object"}})";
    QCOMPARE(AiTranslationService::_buildRequestBody(u"gpt-4o-mini"_s, u"line \"one\"\nשתיים"_s), expected);
}

// Each row gives a response body and either the entries expected or the start of the failure text.
// Entries appear in the order of the answer, and batch keys without a usable translation follow at
// the end with their Hebrew text.
void TestAiTranslationService::readsAnswers_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<QString>("failure");

    const auto completion = [](const QByteArray &content) { return FakeLanguageModel::envelope(content); };
    QTest::newRow("every key") << sampleAnswer
                               << QStringList{u"item1=Hamburger"_s, u"comment_x=No \"onion\"\nthanks"_s}
                               << QString();
    // The answer has comment_x only. It comes first, and item1 is appended after it although the
    // batch has it in front.
    QTest::newRow("one key left out keeps its Hebrew text")
        << completion(R"({"comment_x":"No onion"})")
        << QStringList{u"comment_x=No onion"_s, u"item1=המבורגר"_s} << QString();
    // A value that is not a string counts as missing, so both keys fall back to Hebrew and the
    // call still succeeds.
    QTest::newRow("number and object values ignored")
        << completion(R"({"item1":5,"comment_x":{"a":"b"}})")
        << QStringList{u"item1=המבורגר"_s, u"comment_x=בלי \"בצל\"\nתודה"_s} << QString();
    // An answer cannot reach beyond its batch: another key would overwrite an existing translation.
    QTest::newRow("keys outside the batch ignored, answer order")
        << completion(R"({"comment_x":"c","item99":"e","item1":"i"})")
        << QStringList{u"comment_x=c"_s, u"item1=i"_s} << QString();
    // Only the entry that repeats the key is lost; the rest of the answer is kept.
    QTest::newRow("a text holding the key dropped")
        << completion(
               QByteArray(R"({"item1":"Hamburger )" + serviceSecret.toUtf8() + R"(","comment_x":"c"})"))
        << QStringList{u"comment_x=c"_s, u"item1=המבורגר"_s} << QString();
    QTest::newRow("metadata member ignored") << completion(R"({"@@locale":"xx","item1":"i","comment_x":"c"})")
                                             << QStringList{u"item1=i"_s, u"comment_x=c"_s} << QString();
    // JSON allows an escape for half of a surrogate pair, which no valid Unicode text can hold, so
    // U+FFFD takes its place and the entry survives.
    QTest::newRow("unpaired surrogate replaced")
        << completion(R"({"item1":"a\ud800b","comment_x":"c"})")
        << QStringList{u"item1=a\uFFFDb"_s, u"comment_x=c"_s} << QString();
    // A missing list and a null content give the same message, whereas a list that is present but
    // empty is reported as a format error.
    QTest::newRow("no choices") << QByteArray(R"({"id":"x"})") << QStringList()
                                << u"Exception: No translation content received from API"_s;
    QTest::newRow("null content") << QByteArray(R"({"choices":[{"message":{"content":null}}]})")
                                  << QStringList()
                                  << u"Exception: No translation content received from API"_s;
    QTest::newRow("empty choices") << QByteArray(R"({"choices":[]})") << QStringList()
                                   << u"FormatException: The answer's \"choices\" list is empty"_s;
    QTest::newRow("content not an object")
        << completion("[\"a\"]") << QStringList()
        << u"FormatException: The translation file does not hold a JSON object"_s;
    QTest::newRow("content not JSON") << completion("Sorry, I cannot") << QStringList()
                                      << u"FormatException: [json.exception.parse_error.101]"_s;
    // The byte FF never occurs in UTF-8, so the body is refused before it is parsed.
    QTest::newRow("body not UTF-8") << QByteArray("{\"choices\":\"\xff\"}") << QStringList()
                                    << u"FormatException: Invalid UTF-8 text"_s;
    // Cutting five bytes off the end leaves the outer JSON unclosed, as when a connection ends
    // early.
    QTest::newRow("truncated body") << sampleAnswer.left(sampleAnswer.size() - 5) << QStringList()
                                    << u"FormatException: [json.exception.parse_error.101]"_s;
    QTest::newRow("body not an object")
        << QByteArray("[]") << QStringList()
        << u"FormatException: The translation file does not hold a JSON object"_s;
}

// Rows that expect a failure must not get past the call, and rows that expect entries must not
// throw; each branch checks the failure column for that before comparing. Only the start of the
// message is compared, since the parser adds its own details.
void TestAiTranslationService::readsAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, result);
    QFETCH(QString, failure);
    try {
        const ArbEntries read =
            AiTranslationService::_readTranslationAnswer(body, sampleBatch, u"English"_s, serviceSecret);
        QVERIFY2(failure.isEmpty(), "the answer was accepted");
        QCOMPARE(pairsOf(read), result);
    } catch (const std::exception &error) {
        QVERIFY2(!failure.isEmpty(), qPrintable(errorText(error)));
        QVERIFY2(errorText(error).startsWith(failure), qPrintable(errorText(error)));
    }
}

// The batch has 15 keys, 12 items and three others, and the answer covers four of them. The
// remaining 11, item2 to item12, are filled with their Hebrew text, which gives the 4 + 11
// entries.
void TestAiTranslationService::writesTheAnswerLines() {
    ArbEntries batch;
    for (int i = 1; i <= 12; ++i)
        batch.set(u"item"_s + QString::number(i), u"שם"_s);
    batch.set(u"SubItem_1"_s, u"תוספת"_s);
    batch.set(u"ingredient_2"_s, u"מלח"_s);
    batch.set(u"question_1"_s, u"שאלה"_s);
    const QByteArray body = FakeLanguageModel::envelope(
        R"({"SubItem_1":"إضافة","item1":"Burger","ingredient_2":"ملح","question_1":"سؤال"})");
    const ArbEntries read = AiTranslationService::_readTranslationAnswer(body, batch, u"Arabic"_s);
    QCOMPARE(read.size(), 4 + 11);
    // Samples are written for the first three translations in answer order, so question_1 gets
    // none. SubItem_1 is counted as a sub-item in spite of its capitals. The warning names ten of
    // the 11 missing keys and ends in dots, while each missing key still gets an "Added" line of
    // its own.
    const QStringList expected{
        u"AiTranslationService: Sample Arabic translation: SubItem_1 = إضافة"_s,
        u"AiTranslationService: Contains Arabic characters: true"_s,
        u"AiTranslationService: Sample Arabic translation: item1 = Burger"_s,
        u"AiTranslationService: Contains Arabic characters: false"_s,
        u"AiTranslationService: Sample Arabic translation: ingredient_2 = ملح"_s,
        u"AiTranslationService: Contains Arabic characters: true"_s,
        u"AiTranslationService: Translated 4 items: 1 items, 1 sub-items, 1 ingredients, 0 modifiers, 1 "
        "questions, 0 comments"_s,
        u"AiTranslationService: WARNING - 11 items were not translated by AI: item2, item3, item4, item5, "
        "item6, item7, item8, item9, item10, item11..."_s,
        u"AiTranslationService: Added missing translation for item2 (keeping Hebrew text)"_s,
    };
    QCOMPARE(_console->lines().mid(0, expected.size()), expected);
    QCOMPARE(_console->lines().constLast(),
             u"AiTranslationService: Added missing translation for item12 (keeping Hebrew text)"_s);

    // The lenient second parse, and a secret repeated by the answer masked in every line.
    _console->clear();
    QString failure;
    try {
        // The content is no JSON and repeats the key. The service tries a second, lenient parse,
        // fails again and throws, leaving three lines; the preview must show *** where the key
        // stood.
        AiTranslationService::_readTranslationAnswer(
            FakeLanguageModel::envelope(("oops " + serviceSecret).toUtf8()), batch, u"English"_s,
            serviceSecret);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    QVERIFY(failure.startsWith(u"FormatException: "_s));
    const QStringList lines = _console->lines();
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"AiTranslationService: Error parsing JSON content: FormatException: "_s));
    QCOMPARE(lines[1], u"AiTranslationService: Content preview: oops ***"_s);
    QVERIFY(lines[2].startsWith(
        u"AiTranslationService: Failed to parse even with allowMalformed: FormatException: "_s));
}

void TestAiTranslationService::recognisesHebrew_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hebrew");
    QTest::newRow("empty") << QString() << false;
    // A vowel point alone is enough: the test is for the Hebrew script, not just for its letters.
    QTest::newRow("single point") << u"\u05B0"_s << true;
    QTest::newRow("word") << u"שלום"_s << true;
    QTest::newRow("Arabic") << u"مرحبا"_s << false;
    QTest::newRow("digits and Latin") << u"12 abc"_s << false;
}

void TestAiTranslationService::recognisesHebrew() {
    QFETCH(QString, text);
    QFETCH(bool, hebrew);
    QCOMPARE(AiTranslationService::_isHebrewText(text), hebrew);
}

// The wait doubles from 2 seconds and comes only between attempts: three attempts give 2000 and
// 4000 ms, two give 2000 ms. The failure reported is that of the last attempt.
void TestAiTranslationService::retriesWithGrowingWaits_data() {
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("succeedsOnAttempt"); // 0: never
    QTest::addColumn<QList<qint64>>("waits");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("lines");
    const QString retry = u"AiTranslationService: Retry attempt "_s;
    QTest::newRow("three failing") << 3 << 0 << QList<qint64>{2000, 4000} << u"Exception: failure 3"_s
                                   << QStringList{retry + u"1/3 after 2 seconds"_s,
                                                  retry + u"2/3 after 4 seconds"_s};
    QTest::newRow("two failing") << 2 << 0 << QList<qint64>{2000} << u"Exception: failure 2"_s
                                 << QStringList{retry + u"1/2 after 2 seconds"_s};
    QTest::newRow("second succeeds") << 3 << 2 << QList<qint64>{2000} << QString()
                                     << QStringList{retry + u"1/3 after 2 seconds"_s};
    // With zero or fewer attempts the operation never runs, so there is no error of its own to
    // pass on and the helper makes one that names the count.
    QTest::newRow("none") << 0 << 0 << QList<qint64>{} << u"Exception: Operation failed after 0 attempts"_s
                          << QStringList();
    QTest::newRow("negative") << -1 << 0 << QList<qint64>{}
                              << u"Exception: Operation failed after -1 attempts"_s << QStringList();
}

void TestAiTranslationService::retriesWithGrowingWaits() {
    QFETCH(int, attempts);
    QFETCH(int, succeedsOnAttempt);
    QFETCH(QList<qint64>, waits);
    QFETCH(QString, failure);
    QFETCH(QStringList, lines);
    // Shared, so that the count can be read after the wait even if the helper works on copies of
    // the operation.
    auto runs = std::make_shared<int>(0);
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine's frame,
    // so that object must outlive each run. It throws on every run except the chosen one; as runs
    // start at 1, the value 0 never matches.
    const auto operation = [runs, succeedsOnAttempt]() -> QCoro::Task<int> {
        const int run = ++*runs;
        if (run != succeedsOnAttempt)
            throw KordalError(u"failure "_s + QString::number(run));
        co_return run * 10;
    };
    // A success yields an empty failure text. The fallback is "?" and not an empty text, so that a
    // wait without a result cannot pass for a success.
    const QString seen =
        awaitOrFail(failureOf(retryWithBackoff(operation, attempts, u"AiTranslationService"_s,
                                               &TranslationEnvironment::pause)))
            .value_or(u"?"_s);
    QCOMPARE(seen, failure);
    // Either the run that succeeded was the last one, or every attempt was used; the max() turns
    // the row with -1 attempts into zero runs.
    QCOMPARE(*runs, succeedsOnAttempt ? succeedsOnAttempt : std::max(attempts, 0));
    QCOMPARE(_environment->waitsInMs(), waits);
    QCOMPARE(_console->lines(), lines);
}

// Headers are checked literally, but the body is compared with what the two builders return. Their
// own tests fix the wording; this one proves that their bytes arrive unchanged.
void TestAiTranslationService::postsExactHeadersAndBody() {
    _model->setScript({Answer::respond(200, sampleAnswer)});
    const auto translator = service();
    const std::optional<ArbEntries> result =
        awaitOrFail(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"English"_s));
    QVERIFY(result);
    QCOMPARE(pairsOf(*result), (QStringList{u"item1=Hamburger"_s, u"comment_x=No \"onion\"\nthanks"_s}));
    QCOMPARE(_model->requests().size(), 1);
    const FakeSmsRequest &request = _model->requests().first();
    QCOMPARE(request.method, u"POST"_s);
    QCOMPARE(request.path, u"/v1/chat/completions"_s);
    QCOMPARE(request.headers.value("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(request.headers.value("Authorization"), "Bearer " + serviceSecret.toUtf8());
    QCOMPARE(request.body, AiTranslationService::_buildRequestBody(
                               u"gpt-4o-mini"_s,
                               AiTranslationService::_buildArbTranslationPrompt(sampleBatch, u"English"_s)));
    verifyKeyStaysInItsHeader();
}

// The 429 answer carries no Retry-After header, so the usual first wait of 2000 ms applies. The
// second answer then completes the batch.
void TestAiTranslationService::retriesTooManyRequests() {
    _model->setScript({Answer::respond(429, "slow down"), Answer::respond(200, sampleAnswer)});
    const auto translator = service();
    const std::optional<ArbEntries> result =
        awaitOrFail(translator->translateBatch(serviceSecret, sampleBatch, u"English"_s), 10s);
    QVERIFY(result);
    QCOMPARE(result->size(), 2);
    QCOMPARE(_model->requests().size(), 2);
    QCOMPARE(_environment->waitsInMs(), (QList<qint64>{2000}));
    QVERIFY(_console->contains(u"AiTranslationService: API error 429: slow down"_s));
    verifyKeyStaysInItsHeader();
}

// The peer repeats the key in each error body. It must be masked in the exception as well as in
// the console, while the rest of the body stays readable for diagnosis.
void TestAiTranslationService::failsAfterThreeServerErrors() {
    const QByteArray echoed = "{\"error\":\"bad key " + serviceSecret.toUtf8() + "\"}";
    _model->setDefaultAnswer(Answer::respond(500, echoed));
    const auto translator = service();
    const QString failure = awaitOrFail(failureOf(translator->_translateHebrewToLanguageWithRetry(
                                            serviceSecret, sampleBatch, u"Arabic"_s)),
                                        10s)
                                .value_or(QString());
    QCOMPARE(failure, u"Exception: Translation API error: 500 - {\"error\":\"bad key ***\"}"_s);
    QCOMPARE(_model->requests().size(), 3);
    // Three requests have two waits between them, and each attempt writes its error line once,
    // hence the count of 3 below.
    QCOMPARE(_environment->waitsInMs(), (QList<qint64>{2000, 4000}));
    QCOMPARE(_console->lines().count(u"AiTranslationService: Error calling AI API: "_s + failure), 3);
    verifyKeyStaysInItsHeader(failure);
}

// Bytes arrive every 20 ms, so a timer restarted by each one would never reach 400 ms. Only a
// deadline counted from the start of the request can end this exchange.
void TestAiTranslationService::timesOutOnDrippingAnswer() {
    _environment->environment().modelTimeout = 400ms;
    _model->setScript({Answer::drip(200, sampleAnswer, 20ms)});
    const auto translator = service();
    QElapsedTimer clock;
    clock.start();
    const QString failure =
        awaitOrFail(
            failureOf(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"English"_s)), 10s)
            .value_or(QString());
    // The answer never pauses for long, yet takes far longer than the deadline over the whole request.
    QCOMPARE(failure, u"TimeoutException: No answer from the translation API within 400 ms"_s);
    // Rules out a failure that merely carries the right text but came too early. The single
    // request shows that this method does not retry by itself.
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(_model->requests().size(), 1);
    verifyKeyStaysInItsHeader(failure);
}

// One batch as the auto-translation queue asks it (two attempts, 2 s apart) against a peer that
// misbehaves: what the peer received, the pauses taken and how the batch ended.
void TestAiTranslationService::endsExchange_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("outcome"); // a pattern for the failure's text; empty: translated
    QTest::addColumn<int>("requests");
    QTest::addColumn<QList<qint64>>("waits");

    // Long enough for a TLS handshake under the sanitizers on a busy machine, short enough for a stall.
    const int shortLimit = 1500;
    const QString timedOut = u"^TimeoutException: No answer from the translation API within 1500 ms$"_s;
    const QList<qint64> retried{2000};
    const Answer ok = Answer::respond(200, sampleAnswer);
    const auto busy = [](int status, const char *seconds) {
        return Answer::respond(status, "slow down", {{"Retry-After", seconds}});
    };
    // Where two attempts are expected, the peer gets one script entry per attempt, and the 2000 ms
    // wait lies between them.
    QTest::newRow("read, then silent")
        << Script{Answer::stall(), Answer::stall()} << shortLimit << timedOut << 2 << retried;
    // Qt cannot send the request again by itself: each attempt reaches the model once.
    QTest::newRow("closed without an answer")
        << Script{Answer::drop(), Answer::drop()} << shortLimit
        << u"^Exception: Connection closed without an answer$"_s << 2 << retried;
    // The first attempt fails on bytes that are not HTTP, the second is answered properly, so the
    // batch ends well after one wait.
    QTest::newRow("garbage") << Script{Answer::garbage("SMTP ready\r\n\r\n"), ok} << shortLimit << QString()
                             << 2 << retried;
    // Status 200 is not enough: a body that cannot be read makes the attempt fail and be repeated
    // like any other failure.
    QTest::newRow("200 that is not UTF-8")
        << Script{Answer::respond(200, "{\"choices\":\"\xff\"}"), Answer::respond(200, "\xfe")} << shortLimit
        << u"^FormatException: Invalid UTF-8 text"_s << 2 << retried;
    // The value is cast before the shift because 2 << 30 does not fit in a 32-bit int. The
    // announced size is far above the 16777216 bytes accepted, and the next attempt succeeds.
    QTest::newRow("2 GiB announced") << Script{Answer::stream(qint64(2) << 30), ok} << shortLimit << QString()
                                     << 2 << retried;
    // Ended by the limit or, when Qt delivers the chunks slowly, by the deadline.
    QTest::newRow("endless chunked")
        << Script{Answer::stream(std::nullopt), Answer::stream(std::nullopt)} << shortLimit
        << u"^(Exception: The answer is larger than 16777216 bytes|TimeoutException: .*)$"_s << 2 << retried;
    // Each byte comes long before the limit, and the limit still ends the exchange.
    QTest::newRow("a byte every 100 ms")
        << Script{Answer::drip(200, sampleAnswer, 100ms), Answer::drip(200, sampleAnswer, 100ms)}
        << shortLimit << timedOut << 2 << retried;
    // 8 << 20 is 8388608 bytes, half of the accepted size, so this large answer must be read in
    // the first attempt. The longer limit leaves time to transfer it.
    Json large = Json::object();
    large["item1"] = std::string(8 << 20, 'x');
    large["comment_x"] = "c";
    QTest::newRow("8 MiB answer is read")
        << Script{FakeLanguageModel::completion(large)} << 30000 << QString() << 1 << QList<qint64>();
    // The 5 seconds asked for replace the usual 2, since they fit within the 300 seconds allowed.
    QTest::newRow("Retry-After within the deadline is waited")
        << Script{busy(429, "5"), ok} << 300000 << QString() << 2 << QList<qint64>{5000};
    // Waiting 30 seconds cannot fit into 10, so the batch ends at once: one request, no wait, and
    // the good answer left in the script is never fetched.
    QTest::newRow("Retry-After beyond the deadline gives up")
        << Script{busy(429, "30"), ok} << 10000 << u"^Exception: Translation API error: 429 - slow down$"_s
        << 1 << QList<qint64>();
    // Two such waits of 1000 ms are granted and the third answer of the kind ends the batch. The
    // good answer in fourth place would be reached only if the service went on asking.
    QTest::newRow("Retry-After asked a third time gives up")
        << Script{busy(503, "1"), busy(503, "1"), busy(503, "1"), ok} << 300000
        << u"^Exception: Translation API error: 503 - slow down$"_s << 3 << QList<qint64>{1000, 1000};
}

// Runs one scripted batch through translateBatch() and compares how it ended with the row: an
// empty outcome means that the whole batch was translated, otherwise the failure must match the
// pattern.
void TestAiTranslationService::endsExchange() {
    QFETCH(Script, script);
    QFETCH(int, timeoutMs);
    QFETCH(QString, outcome);
    QFETCH(int, requests);
    QFETCH(QList<qint64>, waits);
    _model->setScript(script);
    // Set for each row, because the limits range from 1500 ms, to end a stall quickly, to 300000
    // ms, to leave room for Retry-After.
    _environment->environment().modelTimeout = std::chrono::milliseconds(timeoutMs);
    const auto translator = service();

    const EventLoopChecker loop(1, 1ms);
    QString failure;
    qsizetype translated = 0;
    // Failures are caught inside the coroutine, so awaiting it fails only if the exchange does not
    // end within 30 seconds. The lambda is a named local because its by-reference captures must
    // stay valid until then.
    const auto translate = [&]() -> QCoro::Task<> {
        try {
            const ArbEntries entries =
                co_await translator->translateBatch(serviceSecret, sampleBatch, u"English"_s);
            translated = entries.size();
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
    };
    QVERIFY(awaitOrFail(translate(), 30s));
    QVERIFY(bool(loop));
    if (outcome.isEmpty()) {
        // The failure is compared before the size, so that a broken row shows its message and not
        // just a wrong count.
        QCOMPARE(failure, QString());
        QCOMPARE(translated, sampleBatch.size());
    } else {
        QVERIFY2(QRegularExpression(outcome).match(failure).hasMatch(), qPrintable(failure));
    }
    QCOMPARE(_model->requests().size(), requests);
    QCOMPARE(_environment->waitsInMs(), waits);
    verifyKeyStaysInItsHeader(failure);
}

// Two ways to be refused: a TLS peer whose certificate no trusted authority vouches for, and an
// address without TLS.
void TestAiTranslationService::refusesWhatIsNotVerifiedHttps_data() {
    QTest::addColumn<bool>("plainHttp");
    QTest::newRow("untrusted certificate") << false;
    QTest::newRow("http address") << true;
}

void TestAiTranslationService::refusesWhatIsNotVerifiedHttps() {
    QFETCH(bool, plainHttp);
    // Built without a TLS configuration, so it speaks plain HTTP. It listens in both rows but gets
    // the address only in the second.
    FakeLanguageModel plain(std::nullopt);
    QVERIFY(plain.listen());
    // Replaces authority A, set in init(), with authority B. The peer's certificate then no longer
    // leads to a trusted authority and the handshake has to fail.
    _environment->environment().extraTrustAnchors = QSslCertificate::fromData(_certificates.authorityB());
    if (plainHttp)
        _environment->useLanguageModel(plain.baseUrl());
    const auto translator = service();
    const QString failure =
        awaitOrFail(
            failureOf(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"English"_s)), 10s)
            .value_or(QString());
    const QString kind = plainHttp ? u"Exception: "_s : u"HandshakeException: "_s;
    QVERIFY2(failure.startsWith(kind), qPrintable(failure));
    if (plainHttp)
        QVERIFY2(failure.contains(u"not https"_s), qPrintable(failure));
    // The key travels in a header, so no request may arrive in either row. The http address must
    // be refused before a connection is opened; with the untrusted certificate a connection is
    // made, but no handshake may finish.
    QCOMPARE(_model->requests().size(), 0);
    QCOMPARE(plain.connections(), 0);
    QCOMPARE(_model->finishedHandshakes(), 0);
    verifyKeyStaysInItsHeader(failure);
}

// The second peer uses the same certificates and would return a valid answer, so nothing but the
// service's own refusal keeps the request from succeeding there. Following the redirect would
// carry the Authorization header to another address.
void TestAiTranslationService::doesNotFollowRedirects() {
    FakeLanguageModel elsewhere(_certificates.serverConfiguration());
    QVERIFY(elsewhere.listen());
    elsewhere.setDefaultAnswer(Answer::respond(200, sampleAnswer));
    _model->setScript({Answer::redirect(elsewhere.baseUrl() + u"/v1/chat/completions"_s)});
    const auto translator = service();
    const QString failure =
        awaitOrFail(
            failureOf(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"English"_s)), 10s)
            .value_or(QString());
    // A 302 is handled like any other status that is not a success: its code and body become the
    // failure.
    QCOMPARE(failure, u"Exception: Translation API error: 302 - moved"_s);
    QCOMPARE(elsewhere.connections(), 0);
    verifyKeyStaysInItsHeader(failure);
}

// Covers a key that is empty and one pasted with a line break. The latter would end the
// Authorization header early and spoil the request, so it is refused before connecting.
void TestAiTranslationService::refusesKeysThatCannotTravel() {
    const auto translator = service();
    QCOMPARE(awaitOrFail(failureOf(translator->translateBatch(QString(), sampleBatch, u"English"_s))),
             u"Exception: API key is required. Please set OpenAI API key."_s);
    const QString pasted = serviceSecret + u"\r\n"_s;
    const QString failure =
        awaitOrFail(failureOf(translator->_translateHebrewToLanguage(pasted, sampleBatch, u"English"_s)))
            .value_or(QString());
    // The message may name the kind of problem but not quote the key; the check at the end looks
    // for it in this text too.
    QVERIFY2(failure.contains(u"control character"_s), qPrintable(failure));
    QCOMPARE(_model->connections(), 0);
    verifyKeyStaysInItsHeader(failure);
}

// Checks the peer itself, on which other tests rely: in echo mode each key comes back as a text
// made from the key and the language, in the order of the batch.
void TestAiTranslationService::echoModeAnswersEachBatch() {
    _model->setEchoMode(true);
    const auto translator = service();
    const std::optional<ArbEntries> english =
        awaitOrFail(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"English"_s));
    const std::optional<ArbEntries> arabic =
        awaitOrFail(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"Arabic"_s));
    QVERIFY(english && arabic);
    QCOMPARE(pairsOf(*english), (QStringList{u"item1=EN:item1"_s, u"comment_x=EN:comment_x"_s}));
    QCOMPARE(pairsOf(*arabic), (QStringList{u"item1=ترجمة item1"_s, u"comment_x=ترجمة comment_x"_s}));
    // Unscripted requests outside echo mode get 599.
    _model->setEchoMode(false);
    const QString failure =
        awaitOrFail(
            failureOf(translator->_translateHebrewToLanguage(serviceSecret, sampleBatch, u"English"_s)))
            .value_or(QString());
    // Status 599 makes a request that a test forgot to script show up as a clear failure instead
    // of a plausible answer.
    QCOMPARE(failure, u"Exception: Translation API error: 599 - unscripted request"_s);
}

// The .moc include below belongs to the Q_OBJECT class in this .cpp file and must follow its
// declaration.
KORDAL_TEST_MAIN(TestAiTranslationService)
#include "tst_ai_translation_service.moc"
