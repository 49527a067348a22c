/*
 * Pins down how loosely typed JSON values become text, doubles and 64-bit integers. Qt Test runs
 * each _data slot first, then the slot of the same name once per row, where QFETCH reads the
 * columns by name, so a column's name and type must agree in both. The text and double tests go
 * through parseJson and so cover the parser's number types too; the integer and truncation tests
 * call their functions directly. The rows mostly sit at the edges: notation changes, 64-bit limits
 * and input that must be refused.
 */
#include "support/test_main.h"
#include "utils/intake_values.h"

#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

class TestIntakeValues : public QObject {
    Q_OBJECT

private slots:
    void givesTextForm_data();
    void givesTextForm();
    void parsesDoubleStrictly_data();
    void parsesDoubleStrictly();
    void parsesIntegerStrictly_data();
    void parsesIntegerStrictly();
    void truncatesWithinRange_data();
    void truncatesWithinRange();
};

void TestIntakeValues::givesTextForm_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("present");

    QTest::newRow("string as is") << QByteArray(R"(" 1042 ")") << u" 1042 "_s << true;
    QTest::newRow("integer digits") << QByteArray("1234") << u"1234"_s << true;
    QTest::newRow("negative integer") << QByteArray("-7") << u"-7"_s << true;
    // This is 2^64 - 1, beyond the signed range. A detour through qint64 or double would change
    // the digits, so the unsigned value must be written directly.
    QTest::newRow("largest unsigned")
        << QByteArray("18446744073709551615") << u"18446744073709551615"_s << true;
    QTest::newRow("whole real keeps its point") << QByteArray("12.0") << u"12.0"_s << true;
    QTest::newRow("trailing zero dropped") << QByteArray("12.50") << u"12.5"_s << true;
    // An exponent alone makes the number a real, so the result is 100.0 and not the integer form
    // 100.
    QTest::newRow("exponent without fraction is real") << QByteArray("1e2") << u"100.0"_s << true;
    QTest::newRow("shortest round trip") << QByteArray("0.1") << u"0.1"_s << true;
    // This row and the next three mark where the notation changes: 0.000001 and 1e20 are still
    // written out in full, while 1.5e-7 and 1e21 take an exponent.
    QTest::newRow("small fixed") << QByteArray("0.000001") << u"0.000001"_s << true;
    QTest::newRow("small exponent") << QByteArray("1.5e-7") << u"1.5e-7"_s << true;
    QTest::newRow("large exponent") << QByteArray("1e21") << u"1e+21"_s << true;
    QTest::newRow("large fixed") << QByteArray("1e20") << u"100000000000000000000.0"_s << true;
    QTest::newRow("negative zero") << QByteArray("-0.0") << u"-0.0"_s << true;
    QTest::newRow("true") << QByteArray("true") << u"true"_s << true;
    QTest::newRow("false") << QByteArray("false") << u"false"_s << true;
    QTest::newRow("array as compact JSON") << QByteArray(R"([1, "a"])") << uR"([1,"a"])"_s << true;
    QTest::newRow("object as compact JSON")
        << QByteArray(R"({"a": {"b": null}})") << uR"({"a":{"b":null}})"_s << true;
    // The present column tells a missing value from an empty text, since the null QString expected
    // here would compare equal to "".
    QTest::newRow("null is absent") << QByteArray("null") << QString() << false;
}

void TestIntakeValues::givesTextForm() {
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QFETCH(bool, present);
    const auto form = textForm(parseJson(json));
    QCOMPARE(form.has_value(), present);
    QCOMPARE(form.value_or(QString()), text);
}

void TestIntakeValues::parsesDoubleStrictly_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("value");

    QTest::newRow("number") << QByteArray("7.25") << 7.25;
    QTest::newRow("text") << QByteArray(R"("12.5")") << 12.5;
    QTest::newRow("blanks around") << QByteArray(R"(" \t12.5\u00a0")") << 12.5;
    QTest::newRow("plus sign") << QByteArray(R"("+3")") << 3.0;
    QTest::newRow("no leading digit") << QByteArray(R"("-.5")") << -0.5;
    QTest::newRow("no fraction digit") << QByteArray(R"("4.")") << 4.0;
    QTest::newRow("exponent") << QByteArray(R"("1E3")") << 1000.0;
    // From here on a refused value comes back as 0.0. A partial reading such as 12 for "12abc", or
    // a real NaN, would differ from that and fail the row.
    QTest::newRow("nan") << QByteArray(R"("nan")") << 0.0;
    QTest::newRow("inf") << QByteArray(R"("inf")") << 0.0;
    QTest::newRow("Infinity") << QByteArray(R"("-Infinity")") << 0.0;
    QTest::newRow("hex") << QByteArray(R"("0x1A")") << 0.0;
    // As quoted text this passes the JSON parser, and only the conversion meets a value above the
    // largest double, about 1.8e308. It must give zero, not infinity.
    QTest::newRow("overflow") << QByteArray(R"("1e400")") << 0.0;
    QTest::newRow("trailing letters") << QByteArray(R"("12abc")") << 0.0;
    QTest::newRow("comma") << QByteArray(R"("1,5")") << 0.0;
    QTest::newRow("blank inside") << QByteArray(R"("1 5")") << 0.0;
    QTest::newRow("Arabic-Indic digits") << QByteArray(R"("١٢")") << 0.0;
    QTest::newRow("empty text") << QByteArray(R"("")") << 0.0;
    // Values that are neither number nor text are not coerced: true does not become 1, and [1] is
    // not unwrapped.
    QTest::newRow("true") << QByteArray("true") << 0.0;
    QTest::newRow("null") << QByteArray("null") << 0.0;
    QTest::newRow("array") << QByteArray("[1]") << 0.0;
}

void TestIntakeValues::parsesDoubleStrictly() {
    QFETCH(QByteArray, json);
    QFETCH(double, value);
    QCOMPARE(parseDouble(parseJson(json)), value);
}

void TestIntakeValues::parsesIntegerStrictly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("parses");

    QTest::newRow("digits with blanks") << u" 2 "_s << qint64(2) << true;
    QTest::newRow("signed") << u"-3"_s << qint64(-3) << true;
    QTest::newRow("real") << u"2.0"_s << qint64(0) << false;
    QTest::newRow("word") << u"two"_s << qint64(0) << false;
    // This is 2^63, one more than the largest qint64; it is refused rather than wrapped or
    // clamped.
    QTest::newRow("beyond 64 bits") << u"9223372036854775808"_s << qint64(0) << false;
}

void TestIntakeValues::parsesIntegerStrictly() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(bool, parses);
    const auto number = parseInteger(text);
    // Checked on its own because value_or(0) below cannot tell a refused text from a parsed zero.
    QCOMPARE(number.has_value(), parses);
    QCOMPARE(number.value_or(0), value);
}

void TestIntakeValues::truncatesWithinRange_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("integer");

    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("positive fraction") << 2.9 << qint64(2);
    QTest::newRow("negative fraction") << -2.9 << qint64(-2);
    QTest::newRow("1e300") << 1e300 << max;
    QTest::newRow("-1e300") << -1e300 << min;
    // 2^63 exists as a double but not as a qint64, so a plain cast would be undefined behaviour.
    // The result must stop at the maximum, 2^63 - 1.
    QTest::newRow("2^63") << 9223372036854775808.0 << max;
    QTest::newRow("-2^63") << -9223372036854775808.0 << min;
    // Doubles just below 2^63 lie 1024 apart, so this one is 2^63 - 1024. It still fits and must
    // come through exactly, not be clamped along with its neighbour.
    QTest::newRow("largest below 2^63") << 9223372036854774784.0 << qint64(9223372036854774784);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void TestIntakeValues::truncatesWithinRange() {
    QFETCH(double, value);
    QFETCH(qint64, integer);
    QCOMPARE(truncateToInt64(value), integer);
}

KORDAL_TEST_MAIN(TestIntakeValues)
#include "tst_intake_values.moc"
