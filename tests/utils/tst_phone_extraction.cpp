#include "support/test_main.h"
#include "utils/phone_extraction.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPhoneExtraction : public QObject {
    Q_OBJECT

private slots:
    void extractsPhone_data();
    void extractsPhone();
    void noTextGivesNone();
};

void TestPhoneExtraction::extractsPhone_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phone"); // empty: none

    QTest::newRow("word and mobile") << u"דנה 0501234567"_s << u"0501234567"_s;
    QTest::newRow("landline with dash") << u"03-1234567"_s << u"031234567"_s;
    QTest::newRow("+972 and nine digits") << u"Avi +972501234567"_s << u"0501234567"_s;
    QTest::newRow("972 and nine digits") << u"972501234567"_s << u"0501234567"_s;
    QTest::newRow("972 and eight digits stays") << u"97212345678"_s << u"97212345678"_s;
    // Separators between the digits must not use up the digit count and cut the number short.
    QTest::newRow("dash in a mobile number") << u"050-1234567"_s << u"0501234567"_s;
    QTest::newRow("blanks in a mobile number") << u"050 123 4567"_s << u"0501234567"_s;
    QTest::newRow("+972 with dashes") << u"+972-50-123-4567"_s << u"0501234567"_s;
    QTest::newRow("no-break space is a blank") << u"03\u00a01234567"_s << u"031234567"_s;
    QTest::newRow("em space is a blank") << u"03\u20031234567"_s << u"031234567"_s;
    QTest::newRow("next line is no blank") << u"03\u00851234567"_s << QString();
    QTest::newRow("leftmost number wins") << u"03-1234567 or 0521234567"_s << u"031234567"_s;
    QTest::newRow("separators leave too few digits") << u"02--------5"_s << QString();
    QTest::newRow("too short") << u"0501234"_s << QString();
    QTest::newRow("0 and 1 is no prefix") << u"0112345678"_s << QString();
    QTest::newRow("Arabic-Indic digits") << u"٠٥٠١٢٣٤٥٦٧"_s << QString();
    QTest::newRow("no digits") << u"Dana"_s << QString();
}

void TestPhoneExtraction::extractsPhone() {
    QFETCH(QString, text);
    QFETCH(QString, phone);
    QCOMPARE(extractPhoneFromText(text).value_or(QString()), phone);
}

void TestPhoneExtraction::noTextGivesNone() {
    QVERIFY(!extractPhoneFromText(std::nullopt));
    QVERIFY(!extractPhoneFromText(QString()));
}

KORDAL_TEST_MAIN(TestPhoneExtraction)
#include "tst_phone_extraction.moc"
