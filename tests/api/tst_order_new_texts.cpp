/*
 * Posts an order to the API server and then watches a file in a temporary working directory,
 * because the new-text detection runs on after the answer and is followed here by its console
 * lines. One row gives it a readable Hebrew file, which must gain the order's texts; the other a
 * file that cannot be decoded, which must stay as it was. The answer is checked alike for both.
 */
#include "api_server_fixture.h"
#include "database/item_database_service.h"
#include "support/console_capture.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString hebrewFile = u"lib/l10n/items/app_he.arb"_s;
const QString detectionFailed = u"AiTranslationService: Error detecting new items from order: "_s;

QByteArray newerOrder() {
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR "/../../models/data/newer_order.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample order");
    return file.readAll();
}

} // namespace

// The server hands every order it stores to the new-text detection without waiting for it; what the
// detection does or fails to do never changes the answer.
class TestOrderNewTexts : public QObject {
    Q_OBJECT

private slots:
    void addsTheOrdersTextsWithoutChangingTheAnswer_data();
    void addsTheOrdersTextsWithoutChangingTheAnswer();
};

void TestOrderNewTexts::addsTheOrdersTextsWithoutChangingTheAnswer_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readable");
    QTest::newRow("sound Hebrew file") << QByteArray(R"({"@@locale": "he"})") << true;
    // The byte \xd7 opens a two-byte UTF-8 sequence, but a quotation mark follows it, so the text
    // cannot be decoded.
    QTest::newRow("Hebrew file that is not UTF-8") << QByteArray("{\"item1\": \"\xd7\"}") << false;
}

void TestOrderNewTexts::addsTheOrdersTextsWithoutChangingTheAnswer() {
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    // Declared before the server fixture and so destroyed after it: the relative path of the
    // Hebrew file keeps its meaning while the server lives.
    TemporaryWorkingDirectory folder;
    QVERIFY(folder.isValid());
    folder.writeFile(hebrewFile, file);
    ApiServerFixture fixture;
    fixture.server->initializeAiTranslationService(std::make_shared<ItemDatabaseService>(),
                                                   fixture.dbService);
    // Capturing starts before the request, so no line the detection prints for this order is
    // missed.
    ConsoleCapture console;

    const RawHttpResponse response = fixture.send("POST", "/api/orders", newerOrder());
    QCOMPARE(response.statusCode, 201);
    const Json answer = parseJson(response.body);
    QCOMPARE(toQString(answer["message"]), u"Order created"_s);
    QCOMPARE(toQString(answer["data"]["items"][0]["name"]), u"ארוחת בוקר"_s);

    if (!readable) {
        QTRY_VERIFY_WITH_TIMEOUT(console.contains(detectionFailed), 5000);
        QCOMPARE(folder.readFile(hebrewFile), file);
        return;
    }
    // The file is read only after this line has come, since the answer alone does not mean that
    // the detection has run.
    QTRY_VERIFY_WITH_TIMEOUT(console.contains(u"new items to Hebrew ARB from order"_s), 5000);
    const QByteArray written = folder.readFile(hebrewFile);
    // The comment holds the message and the modifier the point of sale sent as a remark.
    for (const char *entry : {"\"item201\": \"ארוחת בוקר\"", "\"item301\": \"קפה\"",
                              "\"subitemm5\": \"אבוקדו\"", "\"בלי מלח\\nבצד רוטב\""})
        QVERIFY2(written.contains(entry), entry);
    QVERIFY(!console.contains(detectionFailed));
}

KORDAL_TEST_MAIN(TestOrderNewTexts)
#include "tst_order_new_texts.moc"
