/*
 * Checks parsing and writing of JSON text, partly against fixed results and partly against the
 * JSON library itself. parseJson must refuse bad input with a FormatError, yet build the same tree
 * as Json::parse for input it accepts. flatJsonText writes a flat list of keys and optional texts,
 * and must give exactly what dumpJsonText gives for the equivalent object. A change to either
 * function should therefore keep the comparison with the reference, not just the sample rows.
 */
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
    void buildsTheTreeNlohmannBuilds_data();
    void buildsTheTreeNlohmannBuilds();
    void dumpReplacesInvalidUtf8();
    void flatObjectIsWrittenAsTheDumpWritesIt_data();
    void flatObjectIsWrittenAsTheDumpWritesIt();
};

void TestJsonHelpers::parsesOrRefuses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("object") << QByteArray(R"({"a": [1, 2, {"b": null}]})") << true;
    // 256 open brackets is the deepest nesting accepted; the next row adds one more and is
    // refused.
    QTest::newRow("256 levels") << QByteArray(256, '[') + QByteArray(256, ']') << true;
    QTest::newRow("257 levels") << QByteArray(257, '[') + QByteArray(257, ']') << false;
    // The 1000 brackets are characters of a string, so a depth check that merely counted brackets
    // would wrongly refuse this text.
    QTest::newRow("brackets inside a string do not nest")
        << QByteArray("\"") + QByteArray(1000, '[') + QByteArray("\"") << true;
    QTest::newRow("escaped quote keeps the string open") << QByteArray(R"(["\"[[[[", 1])") << true;
    // The bytes 0xFF and 0xFE never occur in valid UTF-8.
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
        // Reached only if parseJson returned, so a thrown FormatError leaves the flag false.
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

void TestJsonHelpers::buildsTheTreeNlohmannBuilds_data() {
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("a value alone") << QByteArray(R"("x")");
    QTest::newRow("numbers of every kind") << QByteArray(R"([0,-1,18446744073709551615,1.5e-3,-0.0,1E2])");
    QTest::newRow("nested objects and arrays")
        << QByteArray(R"({"a":{"b":[{},[],[{"c":null}]],"d":{"e":{"f":true}}},"g":[[1],[2,{"h":false}]]})");
    // For "a" and "b" the later value replaces the earlier one without moving the key, giving
    // {"a":{"y":2},"b":[],"c":3}.
    QTest::newRow("a key twice: the last value, in the first one's place")
        << QByteArray(R"({"a":1,"b":{"x":[1]},"a":{"y":2},"c":3,"b":[]})");
    QTest::newRow("a key twice in a nested object") << QByteArray(R"([{"k":1,"k":{"k":2,"k":3}}])");
}

void TestJsonHelpers::buildsTheTreeNlohmannBuilds() {
    QFETCH(QByteArray, text);
    const Json expected = Json::parse(text.cbegin(), text.cend());
    // The written texts are compared, so key order and the form of the numbers count as well as
    // the values.
    QCOMPARE(dumpJson(parseJson(text)), dumpJson(expected));
}

void TestJsonHelpers::dumpReplacesInvalidUtf8() {
    // Built from a std::string to get past the parser, which would refuse the stray byte. Writing
    // must not fail on it but put U+FFFD, the bytes EF BF BD, in its place.
    const Json value = std::string("a\xff");
    QCOMPARE(dumpJson(value), QByteArray("\"a\xef\xbf\xbd\""));
}

void TestJsonHelpers::flatObjectIsWrittenAsTheDumpWritesIt_data() {
    QTest::addColumn<QString>("text");
    QString controls;
    // Covers U+0000 to U+001F, including the zero character, which would cut the text short if it
    // were handled as a C string.
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << u"Missing translation"_s;
    QTest::newRow("quote and backslash") << uR"(say "hi" \ C:\dir\)"_s;
    QTest::newRow("every control character") << controls;
    QTest::newRow("delete and the characters past it") << u"a\x7f\x80\u00a0b"_s;
    QTest::newRow("Hebrew and Arabic") << u"בלי בצל, extra רוטב\nحار"_s;
    QTest::newRow("outside the basic plane") << u"😀 🍔"_s;
    // A surrogate without its partner has no UTF-8 form, so both writers must fall back to the
    // same replacement.
    QTest::newRow("lone high surrogate") << u"a"_s + QChar(0xD800) + u"b"_s;
    QTest::newRow("lone low surrogate") << QChar(0xDC00) + u"end"_s;
    QTest::newRow("slash and JSON inside") << uR"({"type":"comment","a/b":1})"_s;
}

void TestJsonHelpers::flatObjectIsWrittenAsTheDumpWritesIt() {
    QFETCH(QString, text);
    Json object = Json::object();
    object["first"] = toJson(text);
    // A member without a value is written as null, not left out; std::nullopt is its counterpart
    // in the flat list below.
    object["none"] = nullptr;
    object["last"] = toJson(text + text);
    QCOMPARE(flatJsonText({{"first", text}, {"none", std::nullopt}, {"last", text + text}}),
             dumpJsonText(object));
    QCOMPARE(flatJsonText({}), dumpJsonText(Json::object()));
}

KORDAL_TEST_MAIN(TestJsonHelpers)
#include "tst_json_helpers.moc"
