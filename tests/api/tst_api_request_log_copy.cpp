/*
 * Checks which part of a request body ApiRequestLogCopy::of() hands over for the log. One table
 * covers length and method on an ordinary path, the other covers writes to the settings table,
 * where a value is replaced by *** unless the request clearly concerns a plain key. The expected
 * result is an optional text, and an unset one means that nothing is copied. A last test covers
 * bytes that are not valid UTF-8, which must also leave a console message.
 */
#include "api/api_request_log_copy.h"
#include "http/http_request.h"
#include "support/console_capture.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using OptionalText = std::optional<QString>;
// Test table columns are handled through Qt's meta-type system, so the optional is declared to it.
Q_DECLARE_METATYPE(OptionalText)

namespace {

HttpRequest request(const QString &method, const QString &path, const QByteArray &body) {
    HttpRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    return request;
}

const QString settingsInsert = u"/api/sqlite/tables/settings/insert"_s;
const QString settingsUpdate = u"/api/sqlite/tables/settings/update"_s;

} // namespace

// The class has Q_OBJECT inside a .cpp file, which is why the generated .moc is included at the
// end.
class TestApiRequestLogCopy : public QObject {
    Q_OBJECT

private slots:
    void copiesTheBody_data();
    void copiesTheBody();
    void masksSettingsCredentials_data();
    void masksSettingsCredentials();
    void leavesMalformedUtf8Out();
};

void TestApiRequestLogCopy::copiesTheBody_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<OptionalText>("copy");

    // Exactly 2000 characters is the longest body expected back unchanged.
    const QString full(2000, u'a');
    QTest::newRow("2000 characters whole") << u"POST"_s << full.toUtf8() << OptionalText(full);
    // One character more is cut to 2000 and gets three dots, so the copy is 2003 characters long.
    QTest::newRow("2001 characters cut")
        << u"PUT"_s << (full + u'b').toUtf8() << OptionalText(full + u"..."_s);
    // 2000 Hebrew letters are 4000 bytes: the cut counts characters, not bytes.
    const QString hebrew(2000, u'א');
    QTest::newRow("2000 Hebrew letters whole") << u"POST"_s << hebrew.toUtf8() << OptionalText(hebrew);
    // 1999 letters and an emoji of two UTF-16 units make 2001. A cut at 2000 would keep half of
    // the emoji, so the copy stops at 1999.
    const QString emojiAtTheCut = QString(1999, u'a') + u"😀"_s;
    QTest::newRow("no half of a surrogate pair")
        << u"POST"_s << emojiAtTheCut.toUtf8() << OptionalText(QString(1999, u'a') + u"..."_s);
    // An empty body gives no copy at all, which differs from an empty text.
    QTest::newRow("empty body") << u"POST"_s << QByteArray() << OptionalText();
    // This body and the next are not empty, so it is the method that decides.
    QTest::newRow("a DELETE body is not copied") << u"DELETE"_s << QByteArray("{}") << OptionalText();
    QTest::newRow("a GET body is not copied") << u"GET"_s << QByteArray("x") << OptionalText();
}

void TestApiRequestLogCopy::copiesTheBody() {
    QFETCH(QString, method);
    QFETCH(QByteArray, body);
    QFETCH(OptionalText, copy);

    // The path is fixed to one outside the settings table, so no masking takes part here.
    QCOMPARE(ApiRequestLogCopy::of(request(method, u"/api/orders"_s, body)), copy);
}

// Where *** is expected, the rest of the JSON must come back as sent, with the same member order
// and spelling.
void TestApiRequestLogCopy::masksSettingsCredentials_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<OptionalText>("copy");

    const QByteArray plainInsert = R"({"data":{"key":"app_theme","value":"dark"}})";
    QTest::newRow("plain key inserted")
        << u"POST"_s << settingsInsert << plainInsert << OptionalText(QString::fromUtf8(plainInsert));
    QTest::newRow("credential inserted")
        << u"POST"_s << settingsInsert
        << QByteArray(R"({"data":{"key":"api_server_auth_secret","value":"s3"}})")
        << OptionalText(uR"({"data":{"key":"api_server_auth_secret","value":"***"}})"_s);
    // Member names and the key's value are recognised in any of these letter cases, and the copy
    // keeps the sender's spelling.
    QTest::newRow("credential key in capitals")
        << u"POST"_s << settingsInsert << QByteArray(R"({"data":{"KEY":"OPENAI_API_KEY","Value":"sk"}})")
        << OptionalText(uR"({"data":{"KEY":"OPENAI_API_KEY","Value":"***"}})"_s);
    // Without a key nothing shows that the value is harmless, so it is masked; a key that is a
    // number, below, is treated the same.
    QTest::newRow("insert without a key")
        << u"POST"_s << settingsInsert << QByteArray(R"({"data":{"value":"s3"}})")
        << OptionalText(uR"({"data":{"value":"***"}})"_s);
    QTest::newRow("key that is no text")
        << u"POST"_s << settingsInsert << QByteArray(R"({"data":{"key":7,"value":"s3"}})")
        << OptionalText(uR"({"data":{"key":7,"value":"***"}})"_s);
    // The key stands in whereArgs, not in data. It is a plain one, so the value stays readable.
    QTest::newRow("update of a plain key chosen by argument")
        << u"PUT"_s << settingsUpdate
        << QByteArray(R"({"data":{"value":"dark"},"where":"key = ?","whereArgs":["app_theme"]})")
        << OptionalText(uR"({"data":{"value":"dark"},"where":"key = ?","whereArgs":["app_theme"]})"_s);
    QTest::newRow("update of a credential chosen by argument")
        << u"PUT"_s << settingsUpdate
        << QByteArray(R"({"data":{"value":"k"},"where":"key = ?","whereArgs":["external_api_key"]})")
        << OptionalText(uR"({"data":{"value":"***"},"where":"key = ?","whereArgs":["external_api_key"]})"_s);
    // Here the key is a literal inside the condition, next to a quoted column name. The escaped
    // quotes must survive in the copy.
    QTest::newRow("update of a credential chosen by literal")
        << u"PUT"_s << settingsUpdate
        << QByteArray(R"({"data":{"value":"h"},"where":"\"key\" = 'activetrail_sms_auth_header'"})")
        << OptionalText(uR"({"data":{"value":"***"},"where":"\"key\" = 'activetrail_sms_auth_header'"})"_s);
    // With no condition the update reaches all rows, credentials among them.
    QTest::newRow("update of every row")
        << u"PUT"_s << settingsUpdate << QByteArray(R"({"data":{"value":"x"}})")
        << OptionalText(uR"({"data":{"value":"***"}})"_s);
    // The argument names a plain key, but OR 1 makes the condition true for other rows too, so the
    // argument alone must not decide.
    QTest::newRow("update with a wider condition")
        << u"PUT"_s << settingsUpdate
        << QByteArray(R"({"data":{"value":"x"},"where":"key = ? OR 1","whereArgs":["app_theme"]})")
        << OptionalText(uR"({"data":{"value":"***"},"where":"key = ? OR 1","whereArgs":["app_theme"]})"_s);
    // The new key in data is plain while the condition picks a credential row: one plain key is
    // not enough to show the value.
    QTest::newRow("update renaming a credential row")
        << u"PUT"_s << settingsUpdate
        << QByteArray(R"({"data":{"key":"app_theme","value":"x"},"where":"key = 'openai_api_key'"})")
        << OptionalText(uR"({"data":{"key":"app_theme","value":"***"},"where":"key = 'openai_api_key'"})"_s);
    // %49 is the letter I, so the segment decodes to SETTINGS and has to be recognised as the
    // settings table.
    QTest::newRow("table name escaped and in capitals")
        << u"POST"_s << u"/api/sqlite/tables/SETT%49NGS/insert"_s << QByteArray(R"({"data":{"value":"s3"}})")
        << OptionalText(uR"({"data":{"value":"***"}})"_s);
    // The body breaks off early, so its value cannot be found and masked; nothing is copied rather
    // than the raw text.
    QTest::newRow("settings write that is no JSON")
        << u"POST"_s << settingsInsert << QByteArray(R"({"data":{"value":"s3")") << OptionalText();
    // The same member name in another table is left alone.
    QTest::newRow("another table") << u"POST"_s << u"/api/sqlite/tables/orders/insert"_s
                                   << QByteArray(R"({"data":{"value":"v"}})")
                                   << OptionalText(uR"({"data":{"value":"v"}})"_s);
}

void TestApiRequestLogCopy::masksSettingsCredentials() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(OptionalText, copy);

    QCOMPARE(ApiRequestLogCopy::of(request(method, path, body)), copy);
}

// The byte 0xFF cannot occur in UTF-8. The capture is created before the call so that it sees the
// message printed during it.
void TestApiRequestLogCopy::leavesMalformedUtf8Out() {
    ConsoleCapture console;
    QCOMPARE(ApiRequestLogCopy::of(request(u"POST"_s, u"/api/orders"_s, "{\"a\":\"\xff\"}")), OptionalText());
    QVERIFY(console.contains(u"Error reading request body: FormatException"_s));
}

KORDAL_TEST_MAIN(TestApiRequestLogCopy)
#include "tst_api_request_log_copy.moc"
