/*
 * Drives the log service against a preference store in a temporary folder and compares what its
 * readers give with what was appended, or with the raw texts stored under logsKey(). The service
 * and the tests meet only in that store: a test may append through _log, seed or read the list
 * past it, then ask _log again. Texts lie newest first, and the readers keep that order. The store
 * is replaced around each run of a test, while the one LogService object stays. Table tests take
 * their rows from the slot of the same name ending in _data.
 */
#include "preferences/preference_store.h"
#include "services/logs/api_log_service.h"
#include "services/logs/log_service.h"
#include "support/coro_test.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the list past LogService, so a test can see what was written even when getLogs() gives
// nothing. A missing or unreadable list comes out empty, so constFirst() on the result needs an
// append before it.
QStringList storedTexts() {
    return PreferenceStore::instance().getStringList(PreferenceStore::logsKey()).value_or(QStringList());
}

// Keeps the order of the entries, so a comparison of these texts checks the sorting as well as the
// selection.
QStringList messages(const QList<LogEntry> &entries) {
    QStringList texts;
    for (const LogEntry &entry : entries)
        texts.append(entry.message);
    return texts;
}

} // namespace

class TestLogService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and, in table tests, around
    // each row, so the entries of one row are gone before the next. Exact comparisons of whole
    // lists depend on that.
    void init();
    void cleanup();

    void keepsNewestThousandNewestFirst();
    void appliesLimit_data();
    void appliesLimit();
    void keepsOtherEntriesBesideUndecodableOne();
    void startsNewListOverUnreadableLog();
    void clearsAndStartsAgain();
    void writesEntryWithNullsInKeyOrder();
    void storedTextIsTheEntrysObject();
    void readsEntries_data();
    void readsEntries();
    void filtersBySourceAndLevel();
    void readsLogsInSlicesAsGetLogs();
    void logsApiExchange_data();
    void logsApiExchange();
    void listsFailedApiExchanges_data();
    void listsFailedApiExchanges();
    void apiLogServiceAppendsAtOnce();

private:
    // Owns the store in use. It has to exist before a test touches the log, because the tests see
    // the same data through _folder->store() and PreferenceStore::instance().
    std::unique_ptr<TemporaryPreferenceStore> _folder;
    // Shared by all tests, which works because its readers follow the store: texts seeded past it
    // show up in the next getLogs().
    LogService _log;
};

void TestLogService::init() {
    _folder = std::make_unique<TemporaryPreferenceStore>();
}

void TestLogService::cleanup() {
    _folder.reset();
}

// The loop includes maxEntries itself, so 1001 entries go in, "0" to "1000". The cap drops the
// oldest, "0", which leaves "1000" first and "1" last.
void TestLogService::keepsNewestThousandNewestFirst() {
    for (int i = 0; i <= LogService::maxEntries; ++i)
        _log.addLog(u"info"_s, QString::number(i));
    const QList<LogEntry> entries = _log.getLogs();
    // The literal also pins the cap: a changed maxEntries fails here even if the trimming still
    // works.
    QCOMPARE(entries.size(), 1000);
    QCOMPARE(entries.constFirst().message, u"1000"_s);
    QCOMPARE(entries.constLast().message, u"1"_s);

    // The entries must outlast a reload of the store, so the flush has to come before it. A
    // limited read must then equal the start of the full one: limit 2 gives "1000" and "999".
    _folder->store().flush();
    _folder->reload();
    QCOMPARE(_log.getLogs(2), _log.getLogs().mid(0, 2));
    QCOMPARE(messages(_log.getLogs(2)), QStringList({u"1000"_s, u"999"_s}));
}

void TestLogService::appliesLimit_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");

    const QStringList all{u"c"_s, u"b"_s, u"a"_s};
    // Zero and negative limits both mean no limit, and a limit above the count, 5 for three
    // entries, gives what there is instead of failing.
    QTest::newRow("no limit") << 0 << all;
    QTest::newRow("negative limit") << -1 << all;
    QTest::newRow("two") << 2 << QStringList({u"c"_s, u"b"_s});
    QTest::newRow("more than there are") << 5 << all;
}

void TestLogService::appliesLimit() {
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    // Appended oldest first, so the rows expect the reverse: c, b, a.
    for (const QString &message : {u"a"_s, u"b"_s, u"c"_s})
        _log.addLog(u"info"_s, message);
    QCOMPARE(messages(_log.getLogs(limit)), expected);
}

void TestLogService::keepsOtherEntriesBesideUndecodableOne() {
    _log.addLog(u"info"_s, u"older"_s);
    // Taken before the seeding, which replaces the whole list. Reusing a text the service wrote
    // itself makes sure that only the other seeded text is undecodable.
    const QString older = storedTexts().constFirst();
    const QStringList seeded{u"{not json"_s, older};
    // The seed must be in the store before getLogs() runs, so the write is awaited to its end. The
    // captures live in the lambda object and not in the coroutine, so the coroutine has to finish
    // while that object exists.
    runCoroutine([&seeded]() -> QCoro::Task<> {
        co_await PreferenceStore::instance().setStringList(PreferenceStore::logsKey(), seeded);
    });
    // Readers give nothing while one text does not decode, but appends keep every stored text.
    QCOMPARE(_log.getLogs(), QList<LogEntry>());
    _log.addLog(u"warning"_s, u"newer"_s);
    const QStringList texts = storedTexts();
    QCOMPARE(texts.size(), 3);
    // The append puts its text in front and must leave the two seeded ones as they were, the
    // undecodable one included. Decoding and rewriting the list on append would lose it.
    QCOMPARE(texts.mid(1), QStringList({u"{not json"_s, older}));
    QCOMPARE(LogEntry::fromJson(parseJson(texts.constFirst())).message, u"newer"_s);
}

// Here the value under the key is a single string and not a list, unlike a list with one bad text.
// There is nothing to keep, so the append replaces it with a list of one entry.
void TestLogService::startsNewListOverUnreadableLog() {
    runCoroutine([]() -> QCoro::Task<> {
        co_await PreferenceStore::instance().setString(PreferenceStore::logsKey(), u"not a list"_s);
    });
    _log.addLog(u"info"_s, u"first"_s);
    QCOMPARE(messages(_log.getLogs()), QStringList({u"first"_s}));
}

void TestLogService::clearsAndStartsAgain() {
    _log.addLog(u"info"_s, u"a"_s);
    _log.clearLogs();
    // Clearing removes the key itself; storing an empty list would pass the getLogs() check but
    // fail this one.
    QVERIFY(!_folder->store().contains(PreferenceStore::logsKey()));
    QCOMPARE(_log.getLogs(), QList<LogEntry>());
    _log.addLog(u"info"_s, u"b"_s);
    QCOMPARE(messages(_log.getLogs()), QStringList({u"b"_s}));
}

void TestLogService::writesEntryWithNullsInKeyOrder() {
    const QDateTime before = QDateTime::currentDateTime();
    _log.addLog(u"info"_s, u"plain"_s);
    const QString text = storedTexts().constFirst();
    // Matched as raw text because parsing would hide what matters here: the key order, the absence
    // of blanks, the three digits of milliseconds, and that missing details and source are written
    // as null instead of being left out. Local time carries no offset or Z.
    QVERIFY2(QRegularExpression(uR"(^\{"timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}","level":"info",)"
                                uR"("message":"plain","details":null,"source":null\}$)"_s)
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
    const LogEntry entry = _log.getLogs().constFirst();
    // A null in the text comes back as no value, not as an empty string.
    QCOMPARE(entry.details, std::nullopt);
    QCOMPARE(entry.source, std::nullopt);
    QVERIFY(entry.timestamp >= before.addMSecs(-1) && entry.timestamp <= QDateTime::currentDateTime());
}

// text() must give exactly what dumping toJson() gives, and fromText() must turn it back into an
// equal entry. A change to the format in one of them therefore has to be made in the others.
void TestLogService::storedTextIsTheEntrysObject() {
    // The 42 milliseconds need a leading zero, .042, in the text. The entries below add quotes, a
    // line break and JSON inside a string, which need escaping, then UTC time, letters outside
    // ASCII and missing optional fields.
    const QDateTime local(QDate(2026, 3, 5), QTime(12, 18, 7, 42));
    const QList<LogEntry> entries{
        {local, u"warning"_s, u"Missing \"x\"\n"_s, uR"({"type":"comment"})"_s, u"translation"_s},
        {local.toUTC(), u"info"_s, u"בלי בצל"_s, std::nullopt, std::nullopt},
    };
    for (const LogEntry &entry : entries) {
        QCOMPARE(entry.text(), dumpJsonText(entry.toJson()));
        QCOMPARE(LogEntry::fromText(entry.text()), entry);
    }
}

void TestLogService::readsEntries_data() {
    // Bytes instead of a QString, so that parseJson() gets the input undecoded. The timestamp
    // column holds the time as it is written back, and stays empty for unreadable rows, where it
    // is not looked at.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("timestamp");

    QTest::newRow("all fields")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09.123","level":"error","message":"m","details":"d",)"
                      R"("source":"sms"})")
        << true << u"2024-05-06T07:08:09.123"_s;
    // Digits past the milliseconds are cut when read: .123456 is written back as .123.
    QTest::newRow("microseconds")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09.123456","level":"info","message":"m"})") << true
        << u"2024-05-06T07:08:09.123"_s;
    // The Z must survive reading and writing; without it the time would later be taken as local.
    QTest::newRow("UTC time")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09.000Z","level":"info","message":"m"})") << true
        << u"2024-05-06T07:08:09.000Z"_s;
    // From here on, rows show that timestamp, level and message are required and typed, while
    // details and source may be missing or null but not of another kind.
    QTest::newRow("no timestamp") << QByteArray(R"({"level":"info","message":"m"})") << false << QString();
    QTest::newRow("timestamp not a time")
        << QByteArray(R"({"timestamp":"yesterday","level":"info","message":"m"})") << false << QString();
    QTest::newRow("level not a text")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":1,"message":"m"})") << false << QString();
    QTest::newRow("details not a text")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m","details":{"a":1}})")
        << false << QString();
    QTest::newRow("not an object") << QByteArray(R"(["timestamp"])") << false << QString();
    // The rows below give the time without a fraction, and it is written back with one: 07:08:09
    // becomes 07:08:09.000.
    const QString time = u"2024-05-06T07:08:09.000"_s;
    QTest::newRow("blanks and escapes")
        << QByteArray(" {\n\t\"timestamp\" : \"2024-05-06T07:08:09\" ,\r\"level\":\"info\", "
                      R"("message":"a\"b\\c\/d\b\f\n\r\t\u05d0\u05D1","details":null} )")
        << true << time;
    QTest::newRow("escaped NUL")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"a\u0000b"})") << true
        << time;
    QTest::newRow("escaped surrogate pair")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"\ud83d\ude00"})")
        << true << time;
    QTest::newRow("escaped non-character")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"\uffff"})") << true
        << time;
    QTest::newRow("character outside the first plane")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"😀 א"})") << true
        << time;
    // QString::fromUtf8() drops this mark while decoding, so only parseJson() meets it; both ways
    // must still give the same entry.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF"
                      R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m"})")
        << true << time;
    // The table has no column for the message, so the check lies in the comparison of the two
    // readers: they must choose the same one of the two values.
    QTest::newRow("equal keys, the last counts")
        << QByteArray(
               R"({"message":"first","timestamp":"2024-05-06T07:08:09","level":"info","message":"last"})")
        << true << time;
    QTest::newRow("other keys of other kinds")
        << QByteArray(
               R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m","n":[1,{"a":true}]})")
        << true << time;
    // Half of a surrogate pair stands for no character, so the whole entry is refused instead of
    // being read with a replacement. The complete pair above is accepted.
    QTest::newRow("lone escaped surrogate")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"\ud83d"})") << false
        << QString();
    QTest::newRow("unknown escape")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"\x41"})") << false
        << QString();
    // An ordinary string literal, not a raw one, so that \t puts a real tab inside the JSON text,
    // where only the escaped form is allowed.
    QTest::newRow("control character in a text")
        << QByteArray("{\"timestamp\":\"2024-05-06T07:08:09\",\"level\":\"info\",\"message\":\"a\tb\"}")
        << false << QString();
    QTest::newRow("text after the object")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m"} x)") << false
        << QString();
    QTest::newRow("comma before the end")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m",})") << false
        << QString();
    QTest::newRow("unterminated text")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m)") << false
        << QString();
    QTest::newRow("null misspelt")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":"m","source":nul})")
        << false << QString();
    QTest::newRow("message null")
        << QByteArray(R"({"timestamp":"2024-05-06T07:08:09","level":"info","message":null})") << false
        << QString();
    QTest::newRow("empty text") << QByteArray() << false << QString();
}

// There are two ways from text to entry: parseJson() with fromJson(), and fromText() directly.
// Each row runs both, so they must accept and refuse the same input and agree on the result.
void TestLogService::readsEntries() {
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    QFETCH(QString, timestamp);
    const QString stored = QString::fromUtf8(text);
    if (!readable) {
        // Both must fail with FormatError, the same type for broken JSON and for good JSON with a
        // wrong field.
        QVERIFY_THROWS_EXCEPTION(FormatError, LogEntry::fromJson(parseJson(text)));
        QVERIFY_THROWS_EXCEPTION(FormatError, LogEntry::fromText(stored));
        return;
    }
    const LogEntry entry = LogEntry::fromJson(parseJson(text));
    QCOMPARE(toQString(entry.toJson()["timestamp"]), timestamp);
    QCOMPARE(LogEntry::fromJson(entry.toJson()), entry);
    QCOMPARE(LogEntry::fromText(stored), entry);
}

// Filtering keeps the newest first, so "sms sent", added last, precedes "sms failed". An entry
// without a source still counts by level, and the source is compared with regard to case: "SMS"
// finds nothing.
void TestLogService::filtersBySourceAndLevel() {
    _log.addLog(u"error"_s, u"sms failed"_s, std::nullopt, u"sms"_s);
    _log.addLog(u"info"_s, u"request"_s, std::nullopt, u"api"_s);
    _log.addLog(u"error"_s, u"no source"_s);
    _log.addLog(u"info"_s, u"sms sent"_s, u"{}"_s, u"sms"_s);
    QCOMPARE(messages(_log.getSmsLogs()), QStringList({u"sms sent"_s, u"sms failed"_s}));
    QCOMPARE(messages(_log.getLogsBySource(u"api"_s)), QStringList({u"request"_s}));
    QCOMPARE(messages(_log.getLogsByLevel(u"error"_s)), QStringList({u"no source"_s, u"sms failed"_s}));
    QCOMPARE(_log.getLogsBySource(u"SMS"_s), QList<LogEntry>());
}

// What the slices give is what getLogs() gave when the reading began, though entries come meanwhile,
// and nothing when a text of a later slice does not decode.
void TestLogService::readsLogsInSlicesAsGetLogs() {
    for (int i = 0; i < 250; ++i)
        _log.addLog(i % 2 ? u"info"_s : u"error"_s, QString::number(i), u"details"_s, u"api"_s);
    const QList<LogEntry> before = _log.getLogs();
    QList<LogEntry> read;
    runCoroutine([this, &read]() -> QCoro::Task<> {
        // A QCoro task starts running when it is called, so the reading has begun before
        // "meanwhile" is appended. Awaiting readLogs() right here would leave no moment for an
        // append in between.
        QCoro::Task<QList<LogEntry>> reading = _log.readLogs();
        _log.addLog(u"info"_s, u"meanwhile"_s);
        read = co_await reading;
    });
    QCOMPARE(read, before);

    // The bad text goes last, in the place of the oldest entry, so entries before it decode first.
    // The result must be empty all the same, as with getLogs(), and not the part read so far.
    const QStringList seeded = storedTexts() << u"{not json"_s;
    runCoroutine([&seeded, this, &read]() -> QCoro::Task<> {
        co_await PreferenceStore::instance().setStringList(PreferenceStore::logsKey(), seeded);
        read = co_await _log.readLogs();
    });
    QCOMPARE(read, QList<LogEntry>());
}

void TestLogService::logsApiExchange_data() {
    // A given success alone sets the level: true is info, false is error. Without it the error
    // text decides, so "timed out" gives error and a client address alone gives info.
    QTest::addColumn<std::optional<bool>>("success");
    QTest::addColumn<ApiLogDetails>("details");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<std::optional<QString>>("detailsText");

    using Text = std::optional<QString>;
    // With no details given the entry has none at all, not an empty object "{}", and the message
    // ends after the path.
    QTest::newRow("success alone") << std::optional(true) << ApiLogDetails{} << u"info"_s
                                   << u"GET /api/orders"_s << Text();
    QTest::newRow("success with status")
        << std::optional(true) << ApiLogDetails{.statusCode = 200} << u"info"_s << u"GET /api/orders - 200"_s
        << Text(uR"({"statusCode":200})"_s);
    // The level ignores the status here, so a 404 marked successful stays info. getFailedApiLogs()
    // judges by the status as well and lists such an entry as failed.
    QTest::newRow("not found but successful")
        << std::optional(true) << ApiLogDetails{.statusCode = 404} << u"info"_s << u"GET /api/orders - 404"_s
        << Text(uR"({"statusCode":404})"_s);
    QTest::newRow("failure") << std::optional(false) << ApiLogDetails{} << u"error"_s << u"GET /api/orders"_s
                             << Text();
    QTest::newRow("unknown success with error")
        << std::optional<bool>() << ApiLogDetails{.error = u"timed out"_s} << u"error"_s
        << u"GET /api/orders"_s << Text(uR"({"error":"timed out"})"_s);
    QTest::newRow("unknown success") << std::optional<bool>() << ApiLogDetails{.clientIp = u"10.0.0.5"_s}
                                     << u"info"_s << u"GET /api/orders"_s
                                     << Text(uR"({"clientIp":"10.0.0.5"})"_s);
    // Pins the order of the keys in the details. The request body keeps its own order too, b
    // before a, so it must not pass through a sorting container.
    QTest::newRow("every detail, in order")
        << std::optional(false)
        << ApiLogDetails{.statusCode = 500,
                         .requestBody = Json{{"b", 1}, {"a", "א"}},
                         .responseBody = u"oops"_s,
                         .error = u"HTTP 500: oops"_s,
                         .clientIp = u"127.0.0.1"_s}
        << u"error"_s << u"GET /api/orders - 500"_s
        << Text(
               uR"({"statusCode":500,"requestBody":{"b":1,"a":"א"},"responseBody":"oops","error":"HTTP 500: oops",)"
               uR"("clientIp":"127.0.0.1"})"_s);
    // A JSON null counts as no body. If it were written, the details would be {"requestBody":null}
    // instead of missing.
    QTest::newRow("null request body is not given")
        << std::optional(true) << ApiLogDetails{.requestBody = Json(nullptr)} << u"info"_s
        << u"GET /api/orders"_s << Text();
    QTest::newRow("text request body")
        << std::optional(true) << ApiLogDetails{.requestBody = Json("raw")} << u"info"_s
        << u"GET /api/orders"_s << Text(uR"({"requestBody":"raw"})"_s);
}

void TestLogService::logsApiExchange() {
    QFETCH(std::optional<bool>, success);
    QFETCH(ApiLogDetails, details);
    QFETCH(QString, level);
    QFETCH(QString, message);
    QFETCH(std::optional<QString>, detailsText);
    _log.addApiLog(u"GET"_s, u"/api/orders"_s, success, details);
    const LogEntry entry = _log.getLogs().constFirst();
    QCOMPARE(entry.level, level);
    QCOMPARE(entry.message, message);
    QCOMPARE(entry.details, detailsText);
    QCOMPARE(entry.source, u"api"_s);
}

// Only entries with source "api" can be listed. Level error is enough; otherwise the details
// decide. A whole-number statusCode in a readable object counts as failed from 400 up, and an
// object without one does not. Where the status is a text or an object, or the details cannot be
// read as an object, the search is for the word error in double quotes.
void TestLogService::listsFailedApiExchanges_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<std::optional<QString>>("details");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("failed");

    using Text = std::optional<QString>;
    QTest::newRow("error level") << u"error"_s << Text() << u"api"_s << true;
    QTest::newRow("status 404") << u"info"_s << Text(uR"({"statusCode":404})"_s) << u"api"_s << true;
    QTest::newRow("status 400") << u"info"_s << Text(uR"({"statusCode":400})"_s) << u"api"_s << true;
    QTest::newRow("status 399") << u"info"_s << Text(uR"({"statusCode":399})"_s) << u"api"_s << false;
    QTest::newRow("no details") << u"info"_s << Text() << u"api"_s << false;
    // The readable object settles it: without a statusCode the error key is not looked at. With a
    // statusCode of the wrong kind, as in the next row, it is.
    QTest::newRow("object without status, with error key")
        << u"info"_s << Text(uR"({"error":"x"})"_s) << u"api"_s << false;
    QTest::newRow("status as text, with error key")
        << u"info"_s << Text(uR"({"statusCode":"500","error":"x"})"_s) << u"api"_s << true;
    QTest::newRow("status as text, no error key")
        << u"info"_s << Text(uR"({"statusCode":"500"})"_s) << u"api"_s << false;
    QTest::newRow("real status, with error key")
        << u"info"_s << Text(uR"({"statusCode":500.0,"error":"x"})"_s) << u"api"_s << true;
    QTest::newRow("not JSON, quoted error") << u"info"_s << Text(uR"(the "error" was)"_s) << u"api"_s << true;
    QTest::newRow("not JSON, bare error") << u"info"_s << Text(u"an error"_s) << u"api"_s << false;
    QTest::newRow("list with quoted error") << u"info"_s << Text(uR"(["error"])"_s) << u"api"_s << true;
    QTest::newRow("error level from sms") << u"error"_s << Text() << u"sms"_s << false;
    // The last of equal keys counts, so 200 then 500 is a failure and 500 then 200 is not. A
    // search that stops at the first statusCode would get both wrong.
    QTest::newRow("equal status keys, the last failing")
        << u"info"_s << Text(uR"({"statusCode":200,"statusCode":500})"_s) << u"api"_s << true;
    QTest::newRow("equal status keys, the last passing")
        << u"info"_s << Text(uR"({"statusCode":500,"statusCode":200})"_s) << u"api"_s << false;
    QTest::newRow("status of an inner object only")
        << u"info"_s << Text(uR"({"response":{"statusCode":500},"error":"x"})"_s) << u"api"_s << false;
    // -1 is still a whole number below 400, so it counts as passing and the error key is not
    // consulted.
    QTest::newRow("negative status, with error key")
        << u"info"_s << Text(uR"({"statusCode":-1,"error":"x"})"_s) << u"api"_s << false;
    QTest::newRow("status an object, with error key")
        << u"info"_s << Text(uR"({"statusCode":{"code":200},"error":"x"})"_s) << u"api"_s << true;
    // The trailing text makes the whole unreadable as JSON, so the passing 200 in front does not
    // count and the quoted word decides.
    QTest::newRow("text after the object, quoted error")
        << u"info"_s << Text(uR"({"statusCode":200} "error")"_s) << u"api"_s << true;
    // The parser would read a passing object up to the NUL.
    QTest::newRow("an object before a NUL, error key")
        << u"info"_s << Text(uR"({"statusCode":200,"error":"x"})"_s + QChar(0) + u"rest"_s) << u"api"_s
        << true;
    // The object and 300 lists make 301 levels, too deep to be read, so the quoted error key makes
    // it a failure. The next row has 1 + 255 = 256 levels, is read, and passes by its status 200.
    QTest::newRow("nested deeper than read, error key")
        << u"info"_s
        << Text(uR"({"statusCode":200,"error":)"_s + u"["_s.repeated(300) + u"]"_s.repeated(300) + u"}"_s)
        << u"api"_s << true;
    QTest::newRow("nested as deep as read, error key")
        << u"info"_s
        << Text(uR"({"statusCode":200,"error":)"_s + u"["_s.repeated(255) + u"]"_s.repeated(255) + u"}"_s)
        << u"api"_s << false;
}

void TestLogService::listsFailedApiExchanges() {
    QFETCH(QString, level);
    QFETCH(std::optional<QString>, details);
    QFETCH(QString, source);
    QFETCH(bool, failed);
    // A passing entry that must stay out of the result, so a filter that lets everything through
    // fails in each row.
    _log.addLog(u"info"_s, u"ok"_s, std::nullopt, u"api"_s);
    _log.addLog(level, u"case"_s, details, source);
    QCOMPARE(messages(_log.getFailedApiLogs()), failed ? QStringList({u"case"_s}) : QStringList());
}

// ApiLogService writes to the log that _log reads, and the entry must be there when addLog()
// returns, since nothing is awaited before the reading.
void TestLogService::apiLogServiceAppendsAtOnce() {
    ApiLogService apiLog;
    apiLog.addLog(u"POST"_s, u"/api/orders"_s, false, {.statusCode = 400, .clientIp = u"127.0.0.1"_s});
    const QList<LogEntry> failed = _log.getFailedApiLogs();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.constFirst().message, u"POST /api/orders - 400"_s);
    QCOMPARE(failed.constFirst().details, uR"({"statusCode":400,"clientIp":"127.0.0.1"})"_s);
}

// The class with Q_OBJECT is declared in this source file and not in a header, so the .moc file
// has to be included after it for its meta-object code to be built.
KORDAL_TEST_MAIN(TestLogService)
#include "tst_log_service.moc"
