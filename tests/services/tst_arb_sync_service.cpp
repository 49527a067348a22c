/*
 * Runs the download and the repair of the translation files against a local HTTPS server that can
 * answer, stay silent, drop the connection or send garbage. Before every row, init builds a fresh
 * working folder, environment, server and console capture, and cleanup takes them down in reverse
 * order. A row gives the server's answers and the expected status text; the test writes local
 * files where it needs them, awaits the sync or repair, and then compares statuses, requests and
 * the bytes on disk. The last test checks the mojibake detection directly, without the server.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/event_loop_checker.h"
#include "support/fake_sms_gateway.h"
#include "support/scoped_translation_environment.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "translation/arb_sync_service.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;
using Script = QList<FakeSmsGateway::Answer>;

namespace {

// Also used as a regular expression in endsDownload, which works because the text holds no pattern
// characters.
const QString success = u"הורדה והעתקה הושלמה בהצלחה"_s;
// Content that none of the answers contains, so that an untouched file can be told from a replaced
// one.
const QByteArray local = "{\"@@locale\": \"xx\", \"item1\": \"local\"}";

// A row with a silent server waits out a short download limit; the others get one that a loaded machine
// does not reach, so only the silent server's download times out.
std::chrono::milliseconds silentRowTimeout(bool silentServer) {
    using namespace std::chrono_literals;
    if (silentServer)
        return 300ms;
    return 5s;
}

// "404", "500", "stall", "drop", or a body answered with 200.
Answer answerFor(const QByteArray &script) {
    if (script == "stall")
        return Answer::stall();
    if (script == "drop")
        return Answer::drop();
    if (script == "404" || script == "500")
        return Answer::respond(script.toInt(), "no");
    // Whatever is not one of the words above is sent as a body, including deliberately bad ones
    // such as "{}".
    return Answer::respond(200, script);
}

// Keeps the order of the map, so that position 0 is the Hebrew file, 1 the English and 2 the
// Arabic, as in the rows.
QStringList valuesOf(const OrderedMap<QString> &statuses) {
    QStringList values;
    for (const auto &[file, status] : statuses)
        values.append(status);
    return values;
}

} // namespace

class TestArbSyncService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void replacesUsableCopies_data();
    void replacesUsableCopies();
    void endsDownload_data();
    void endsDownload();
    void writesTheFilteredCopyCompact();
    void createsOnlyTheRootFolder();
    void repairsTheArabicFile_data();
    void repairsTheArabicFile();
    void detectsMojibake_data();
    void detectsMojibake();

private:
    // Generated once in initTestCase and shared by the tests, unlike the members below, which init
    // builds anew.
    TestCertificates _certificates;
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<FakeSmsGateway> _reference;
    std::unique_ptr<ConsoleCapture> _console;
};

void TestArbSyncService::initTestCase() {
    // A failure here keeps Qt Test from running the other tests, which all start a server with
    // these certificates.
    QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
}

void TestArbSyncService::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _environment = std::make_unique<ScopedTranslationEnvironment>();
    _reference = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
    QVERIFY(_reference->listen());
    // A request that the test did not plan for gets 599, which shows up as an unexpected status
    // instead of passing unnoticed.
    _reference->setDefaultAnswer(Answer::respond(599, "unscripted request"));
    // The environment gets the address only after the server has begun to listen.
    _environment->useReference(_reference->baseUrl());
    // Without this authority the client has no reason to accept the server's certificate, and the
    // downloads would end in TLS errors.
    _environment->trust(_certificates.authorityA());
    _console = std::make_unique<ConsoleCapture>();
}

// Reverse order of init, so that the server is gone before the environment that refers to it, and
// the folder goes last.
void TestArbSyncService::cleanup() {
    _console.reset();
    _reference.reset();
    _environment.reset();
    _folder.reset();
}

void TestArbSyncService::replacesUsableCopies_data() {
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<QStringList>("statuses");
    // These bodies are already compact and their keys valid, so the sync writes them back byte for
    // byte and the test can compare the file with the answer.
    const QByteArray he = R"({"@@locale":"he","item1":"אחת"})";
    const QByteArray en = R"({"@@locale":"en","item1":"One"})";
    const QByteArray ar = R"({"@@locale":"ar","item1":"واحد"})";
    QTest::newRow("all three") << QByteArrayList{he, en, ar} << QStringList{success, success, success};
    // A missing file in the middle must not stop the one after it.
    QTest::newRow("404 for one file")
        << QByteArrayList{he, "404", ar} << QStringList{success, u"קובץ לא נמצא בשרת"_s, success};
    // Three different refusals: a body that is too short, a longer one that parses but has no
    // entries, and one that does not parse.
    QTest::newRow("tiny, empty and not JSON")
        << QByteArrayList{"{}", "{          }", "this is no JSON at all"}
        << QStringList{u"קובץ ריק או פגום ב-S3, לא עודכן"_s, u"קובץ ללא נתונים תקינים ב-S3, לא עודכן"_s,
                       u"קובץ JSON לא תקין ב-S3, לא עודכן"_s};
    // Bytes FF and FE never occur in UTF-8, so the first body counts as damaged. The second is
    // valid JSON, but a list gets the same status as text that is no JSON. Another status code is
    // quoted in the message.
    QTest::newRow("not UTF-8, a list, another status")
        << QByteArrayList{"{\"item1\": \"\xd8\xa7\xff\xfe padding\"}", "[\"a\", \"b\", \"c\"]", "500"}
        << QStringList{u"קובץ ריק או פגום ב-S3, לא עודכן"_s, u"קובץ JSON לא תקין ב-S3, לא עודכן"_s,
                       u"שגיאה: קוד תגובה 500"_s};
    // The first download runs into the limit, and the other two files are still fetched.
    QTest::newRow("silent server") << QByteArrayList{"stall", en, ar}
                                   << QStringList{
                                          u"שגיאה: TimeoutException: Timeout downloading app_he.arb"_s,
                                          success, success};
}

void TestArbSyncService::replacesUsableCopies() {
    QFETCH(QByteArrayList, answers);
    QFETCH(QStringList, statuses);
    _environment->environment().downloadTimeout = silentRowTimeout(answers.contains("stall"));
    // Each file exists beforehand, so a refused download can be shown to leave it alone.
    for (const QString &code : {u"he"_s, u"en"_s, u"ar"_s})
        _folder->writeFile(u"lib/l10n/app_"_s + code + u".arb"_s, local);
    QList<Answer> script;
    for (const QByteArray &spec : std::as_const(answers))
        script.append(answerFor(spec));
    _reference->setScript(script);
    // The 30 s are a bound for the whole sync and lie well above the limit of one download.
    const std::optional<OrderedMap<QString>> result =
        awaitOrFail(ArbSyncService::syncArbFilesFromCloud(), 30s);
    QVERIFY(result);
    QCOMPARE(valuesOf(*result), statuses);
    // valuesOf drops the file names, so this ties the first status to the Hebrew file.
    QCOMPARE(result->begin()->first, u"app_he.arb"_s);
    QStringList paths;
    for (const FakeSmsRequest &request : _reference->requests())
        paths.append(request.method + u' ' + request.path);
    // One request per file, in this order, even when an earlier one failed.
    QCOMPARE(paths,
             (QStringList{u"GET /ARB/app_he.arb"_s, u"GET /ARB/app_en.arb"_s, u"GET /ARB/app_ar.arb"_s}));
    // Walks along with the language codes, so answers and statuses need three entries in the order
    // he, en, ar.
    qsizetype index = 0;
    for (const QString &code : {u"he"_s, u"en"_s, u"ar"_s}) {
        const QByteArray bytes = _folder->readFile(u"lib/l10n/app_"_s + code + u".arb"_s);
        // A file changes exactly when its status reports success; with any other status the local
        // bytes remain.
        if (statuses[index] == success)
            QCOMPARE(bytes, answers[index]);
        else
            QCOMPARE(bytes, local);
        ++index;
    }
}

// The Hebrew copy's peer misbehaves (the other two are missing): what it received, the status the
// sync gives and the local file afterwards.
void TestArbSyncService::endsDownload_data() {
    // The answer is a ready server script and not a word for answerFor, because these faults need
    // bytes, sizes and timings that the words cannot express.
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("status"); // a pattern
    QTest::addColumn<bool>("stored");
    // Qt may itself ask again for a GET whose connection closed before any answer.
    QTest::addColumn<bool>("resent");

    // The patterns for failures begin with ^, so the message has to start the status; the text
    // after "Exception: " is left open where it is not checked.
    const QString timedOut = u"^שגיאה: TimeoutException: Timeout downloading app_he.arb$"_s;
    QTest::newRow("read, then silent") << Answer::stall() << timedOut << false << false;
    QTest::newRow("closed without an answer") << Answer::drop() << u"^שגיאה: Exception: "_s << false << true;
    QTest::newRow("garbage") << Answer::garbage("SMTP ready\r\n\r\n") << u"^שגיאה: Exception: "_s << false
                             << true;
    QTest::newRow("200 that is not UTF-8") << Answer::respond(200, "{\"item1\": \"\xff padding\"}")
                                           << u"^קובץ ריק או פגום ב-S3, לא עודכן$"_s << false << false;
    // The shift is done in 64 bits, because 2 << 30 is 2147483648, one more than a 32-bit int
    // holds. The limit in the message, 16777216 bytes, is 16 MiB.
    QTest::newRow("2 GiB announced") << Answer::stream(qint64(2) << 30)
                                     << u"^שגיאה: Exception: The answer is larger than 16777216 bytes$"_s
                                     << false << false;
    // Ended by the limit or, when Qt delivers the chunks slowly, by the deadline.
    QTest::newRow("endless chunked")
        << Answer::stream(std::nullopt)
        << u"^שגיאה: (Exception: The answer is larger than 16777216 bytes|TimeoutException: .*)$"_s << false
        << false;
    // Each byte comes long before the limit, and the limit still ends the exchange.
    QTest::newRow("a byte every 100 ms")
        << Answer::drip(200, R"({"@@locale":"he","item1":"אחת"})", 100ms) << timedOut << false << false;
    // 12 << 20 is 12582912 bytes of filler, which together with the few bytes around it stays
    // below the limit of 16777216, so a large file as such is not refused.
    QByteArray large = R"({"@@locale":"he","item1":")" + QByteArray(12 << 20, 'x') + R"("})";
    QTest::newRow("12 MiB copy is stored") << Answer::respond(200, large) << success << true << false;
}

void TestArbSyncService::endsDownload() {
    QFETCH(Answer, answer);
    QFETCH(QString, status);
    QFETCH(bool, stored);
    QFETCH(bool, resent);
    // Long enough for a TLS handshake under the sanitizers on a busy machine, short enough for a stall.
    _environment->environment().downloadTimeout = 1500ms;
    _folder->writeFile(u"lib/l10n/app_he.arb"_s, local);
    // Every request for the Hebrew copy meets the fault, also one Qt sends again by itself.
    _reference->setResponder([answer](const FakeSmsRequest &request) {
        // The other two files get a quick 404, so the Hebrew download alone decides how long the
        // sync takes.
        return request.path == u"/ARB/app_he.arb"_s ? answer : Answer::respond(404, "no");
    });

    const EventLoopChecker loop(1, 1ms);
    const std::optional<OrderedMap<QString>> result =
        awaitOrFail(ArbSyncService::syncArbFilesFromCloud(), 30s);
    QVERIFY(result);
    QVERIFY(bool(loop));
    const QString &he = *result->find(u"app_he.arb"_s);
    // On a mismatch the status itself is printed, since a failed match alone would not show what
    // came back.
    QVERIFY2(QRegularExpression(status).match(he).hasMatch(), qPrintable(he));
    // Counts the requests for the Hebrew file only; the other two are requested as well.
    qsizetype heRequests = 0;
    for (const FakeSmsRequest &request : _reference->requests())
        heRequests += request.path == u"/ARB/app_he.arb"_s ? 1 : 0;
    // Where Qt may ask again the number is not fixed, so one or more will do; in the other rows a
    // second request would be a retry by the sync itself and fails the test.
    if (resent)
        QVERIFY2(heRequests >= 1, qPrintable(QString::number(heRequests)));
    else
        QCOMPARE(heRequests, 1);
    const QByteArray bytes = _folder->readFile(u"lib/l10n/app_he.arb"_s);
    // Only the sizes are compared, which requires the stored row's body to be compact already: the
    // sync writes JSON without extra whitespace, and a spaced body would come out shorter.
    if (stored)
        QCOMPARE(bytes.size(), answer.body.size());
    else
        QCOMPARE(bytes, local);
}

void TestArbSyncService::writesTheFilteredCopyCompact() {
    // The folder exists but holds no local copies, so this is a first download and not a
    // replacement.
    _folder->makeFolder(u"lib/l10n"_s);
    // The Hebrew answer has line breaks, a key with a space and a number as a value, and each of
    // them shows in the expected bytes below.
    _reference->setScript(
        {Answer::respond(200, "{\n  \"@@locale\": \"he\",\n  \"item 1\": \"אחת\",\n  \"item_2\": 2\n}"),
         Answer::respond(404, "no"), Answer::respond(404, "no")});
    const std::optional<OrderedMap<QString>> result =
        awaitOrFail(ArbSyncService::syncArbFilesFromCloud(), 30s);
    QVERIFY(result);
    QCOMPARE(*result->find(u"app_he.arb"_s), success);
    // The whitespace between tokens is gone, "item 1" has become item_1, the order is kept, and 2
    // is still a number and not the text "2".
    QCOMPARE(_folder->readFile(u"lib/l10n/app_he.arb"_s),
             QByteArray(R"({"@@locale":"he","item_1":"אחת","item_2":2})"));
    QVERIFY(_console->lines().contains(u"ArbSyncService: URL: "_s + _reference->baseUrl() +
                                       u"/ARB/app_he.arb"_s));
    QVERIFY(
        _console->lines().contains(u"ArbSyncService: Successfully synced app_he.arb with UTF-8 encoding"_s));
    QVERIFY(_console->lines().contains(u"ArbSyncService: File app_en.arb not found on server (404)"_s));
}

void TestArbSyncService::createsOnlyTheRootFolder() {
    // The same server, but addressed with plain http, which the sync must refuse.
    _environment->useReference(u"http://127.0.0.1:%1"_s.arg(_reference->port()));
    const std::optional<OrderedMap<QString>> result = awaitOrFail(ArbSyncService::syncArbFilesFromCloud());
    QVERIFY(result);
    for (const QString &status : valuesOf(*result))
        QVERIFY2(
            status.startsWith(u"שגיאה: Exception: Refusing to connect to an address that is not https"_s),
            qPrintable(status));
    // Counts connections and not requests, to show that the address was refused before anything
    // was opened.
    QCOMPARE(_reference->connections(), 0);
    // The folder is created although no download succeeded, and it must be left empty, with no
    // partial files in it.
    QVERIFY(QDir(_folder->path(u"lib/l10n"_s)).exists());
    QCOMPARE(QDir(_folder->path(u"lib/l10n"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestArbSyncService::repairsTheArabicFile_data() {
    QTest::addColumn<QByteArray>("localFile"); // "missing" for none
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("replaced");
    const QByteArray healthy = R"({"@@locale":"ar","item1":"واحد"})";
    // Has spaces after the colons and commas. The repair stores the answer as received, where the
    // sync would have compacted it, and the byte comparison depends on that.
    const QByteArray copy = R"({"@@locale": "ar", "item1": "واحد", "item2": "اثنان"})";
    // The server would stay silent here, but a healthy file must not cause a request at all.
    QTest::newRow("healthy file stays")
        << healthy << QByteArray("stall") << u"קובץ תקין - לא נדרש תיקון"_s << false;
    // The Arabic letter U+0627 is D8 A7 in UTF-8. Read as Latin-1 these are two characters, and
    // encoding them again gives C3 98 C2 A7, the first bytes of this value; D9 84 becomes C3 99 C2
    // 84 in the same way.
    QTest::newRow("mojibake replaced") << QByteArray("{\"item1\": \"\xc3\x98\xc2\xa7\xc3\x99\xc2\x84\"}")
                                       << copy << u"תוקן בהצלחה - הורד מחדש מ-S3"_s << true;
    // The Arabic text is intact, but the closing brace is missing, so a file that does not parse
    // is fetched again too.
    QTest::newRow("broken file replaced")
        << QByteArray("{\"item1\": \"واحد\"") << copy << u"תוקן בהצלחה - הורד מחדש מ-S3"_s << true;
    // The copy is valid JSON without Arabic. It is written all the same, and the status tells that
    // a problem remains.
    QTest::newRow("missing file, English copy") << QByteArray("missing") << QByteArray(R"({"item1":"One"})")
                                                << u"הורד מ-S3 אבל עדיין יש בעיות encoding"_s << true;
    // D8 starts a two-byte sequence, but a quotation mark follows. The copy is refused and the
    // damaged local file stays.
    QTest::newRow("copy not UTF-8") << QByteArray("{\"item1\": \"\xc3\x98\xc2\xa7\"}")
                                    << QByteArray("{\"item1\": \"\xd8\"}")
                                    << u"שגיאה בפרסור או שמירת הקובץ: FormatException: Invalid UTF-8 text"_s
                                    << false;
    QTest::newRow("copy not an object") << QByteArray("missing") << QByteArray("[1]")
                                        << u"שגיאה בפרסור או שמירת הקובץ: FormatException: The translation "
                                           "file does not hold a JSON object"_s
                                        << false;
    QTest::newRow("404") << QByteArray("missing") << QByteArray("404") << u"שגיאה בהורדה מ-S3: 404"_s
                         << false;
    QTest::newRow("silent server") << QByteArray("missing") << QByteArray("stall")
                                   << u"שגיאה: TimeoutException: Timeout downloading app_ar.arb"_s << false;
}

void TestArbSyncService::repairsTheArabicFile() {
    QFETCH(QByteArray, localFile);
    QFETCH(QByteArray, answer);
    QFETCH(QString, status);
    QFETCH(bool, replaced);
    _environment->environment().downloadTimeout = silentRowTimeout(answer == "stall");
    const QString path = u"lib/l10n/app_ar.arb"_s;
    if (localFile != "missing")
        _folder->writeFile(path, localFile);
    _reference->setScript({answerFor(answer)});
    const std::optional<OrderedMap<QString>> result =
        awaitOrFail(ArbSyncService::fixArabicArbEncoding(), 30s);
    QVERIFY(result);
    // The repair reports on the Arabic file alone.
    QCOMPARE(result->size(), 1);
    QCOMPARE(*result->find(u"app_ar.arb"_s), status);
    if (replaced)
        QCOMPARE(_folder->readFile(path), answer);
    else if (localFile != "missing")
        QCOMPARE(_folder->readFile(path), localFile);
    else
        QVERIFY(!QFile::exists(_folder->path(path)));
    // A local file that is replaced is kept beside it first.
    const QStringList copies =
        QDir(_folder->path(u"lib/l10n"_s)).entryList({u"app_ar.arb.corrupt-*"_s}, QDir::Files);
    // A copy is expected only when there was a file to replace: the condition joins both parts
    // before the ?, so a missing file gives 0 even if replaced is true.
    QCOMPARE(copies.size(), replaced && localFile != "missing" ? 1 : 0);
    // One request in every row except the healthy one, so failed downloads are not tried again.
    QCOMPARE(_reference->requests().size(), status == u"קובץ תקין - לא נדרש תיקון"_s ? 0 : 1);
}

void TestArbSyncService::detectsMojibake_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mojibake");
    const QString plain95 = QString(95, u'a');
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("Arabic") << u"{\"item1\": \"واحد\"}"_s << false;
    // Five of 100 characters are é, which is still accepted; the next row has six of 100 and is
    // not. The limit therefore lies above 5 percent.
    QTest::newRow("five in a hundred") << plain95 + QString(5, QChar(0x00E9)) << false;
    QTest::newRow("six in a hundred") << QString(94, u'a') + QString(6, QChar(0x00E9)) << true;
    // Half of the text is U+00A0, far above the limit, yet it is left out of the count.
    QTest::newRow("no-break spaces never count") << QString(50, u'a') + QString(50, QChar(0x00A0)) << false;
    // Two characters in 202 are below 1 percent, so in this and the following rows only the pair
    // itself can decide.
    QTest::newRow("D8 A7") << QString(200, u'a') + QChar(0x00D8) + QChar(0x00A7) << true;
    QTest::newRow("D8 BF") << QString(200, u'a') + QChar(0x00D8) + QChar(0x00BF) << true;
    // A8 lies between A7 and BF, which both match after D8, so the second character is compared
    // with single values and not with that range.
    QTest::newRow("D8 A8 is no pattern") << QString(200, u'a') + QChar(0x00D8) + QChar(0x00A8) << false;
    // The euro sign is what Windows-1252 makes of byte 80, so pairs are not limited to Latin-1
    // characters.
    QTest::newRow("E2 euro") << QString(200, u'a') + QChar(0x00E2) + QChar(0x20AC) << true;
    QTest::newRow("C3 A1") << QString(200, u'a') + QChar(0x00C3) + QChar(0x00A1) << true;
    // UTF-8 continuation bytes end at BF, so C3 followed by C0 cannot come from misread UTF-8.
    QTest::newRow("C3 C0 is no pattern") << QString(200, u'a') + QChar(0x00C3) + QChar(0x00C0) << false;
}

void TestArbSyncService::detectsMojibake() {
    QFETCH(QString, text);
    QFETCH(bool, mojibake);
    QCOMPARE(ArbSyncService::_isMojibake(text), mojibake);
}

KORDAL_TEST_MAIN(TestArbSyncService)
#include "tst_arb_sync_service.moc"
