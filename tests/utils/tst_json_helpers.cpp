#include "support/test_main.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestJsonHelpers : public QObject {
    Q_OBJECT

private slots:
    void parsesOrRefuses_data();
    void parsesOrRefuses();
    void keepsKeyOrder();
    void dumpReplacesInvalidUtf8();
};

void TestJsonHelpers::parsesOrRefuses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("object") << QByteArray(R"({"a": [1, 2, {"b": null}]})") << true;
    QTest::newRow("256 levels") << QByteArray(256, '[') + QByteArray(256, ']') << true;
    QTest::newRow("257 levels") << QByteArray(257, '[') + QByteArray(257, ']') << false;
    QTest::newRow("brackets inside a string do not nest")
        << QByteArray("\"") + QByteArray(1000, '[') + QByteArray("\"") << true;
    QTest::newRow("escaped quote keeps the string open") << QByteArray(R"(["\"[[[[", 1])") << true;
    QTest::newRow("invalid utf-8") << QByteArray("\"\xff\xfe\"") << false;
    QTest::newRow("number too large") << QByteArray("1e400") << false;
    QTest::newRow("trailing text") << QByteArray("{} x") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestJsonHelpers::parsesOrRefuses() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    bool parsed = false;
    try {
        parseJson(text);
        parsed = true;
    } catch (const FormatError &error) {
        QVERIFY(error.text().startsWith(u"FormatException: "_s));
    }
    QCOMPARE(parsed, accepted);
}

void TestJsonHelpers::keepsKeyOrder() {
    const Json value = parseJson(QByteArray(R"({"z":1,"a":"שלום","m":[true,null]})"));
    QCOMPARE(dumpJsonText(value), uR"({"z":1,"a":"שלום","m":[true,null]})"_s);
    QCOMPARE(toQString(value["a"]), u"שלום"_s);
}

void TestJsonHelpers::dumpReplacesInvalidUtf8() {
    const Json value = std::string("a\xff");
    QCOMPARE(dumpJson(value), QByteArray("\"a\xef\xbf\xbd\""));
}

KORDAL_TEST_MAIN(TestJsonHelpers)
#include "tst_json_helpers.moc"
