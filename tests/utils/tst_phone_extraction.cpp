/*
 * Checks finding a phone number in free text and hiding phone numbers in text or JSON. Extraction
 * gives bare digits in local form, while masking keeps the text around the number and leaves its
 * first three and last two characters with *** between them. Masking works on free-text numbers
 * and on the values of phone members, and has an overload for raw text and one for a parsed tree.
 * Many rows guard against the opposite mistake: touching order numbers, lengths, dates or longer
 * digit runs.
 */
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
    void masksPhoneNumbers_data();
    void masksPhoneNumbers();
    void masksPhoneNumbersInJson();
};

void TestPhoneExtraction::extractsPhone_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phone"); // empty: none

    QTest::newRow("word and mobile") << u"דנה 0501234567"_s << u"0501234567"_s;
    QTest::newRow("landline with dash") << u"03-1234567"_s << u"031234567"_s;
    // The country code gives way to a 0: 972 and 501234567 become 0501234567. With only eight
    // digits after 972, two rows on, the text is left as it is.
    QTest::newRow("+972 and nine digits") << u"Avi +972501234567"_s << u"0501234567"_s;
    QTest::newRow("972 and nine digits") << u"972501234567"_s << u"0501234567"_s;
    QTest::newRow("972 and eight digits stays") << u"97212345678"_s << u"97212345678"_s;
    // Separators between the digits must not use up the digit count and cut the number short.
    QTest::newRow("dash in a mobile number") << u"050-1234567"_s << u"0501234567"_s;
    QTest::newRow("blanks in a mobile number") << u"050 123 4567"_s << u"0501234567"_s;
    QTest::newRow("+972 with dashes") << u"+972-50-123-4567"_s << u"0501234567"_s;
    QTest::newRow("no-break space is a blank") << u"03\u00a01234567"_s << u"031234567"_s;
    QTest::newRow("em space is a blank") << u"03\u20031234567"_s << u"031234567"_s;
    // U+0085 does not count as a separator, so the number breaks after 03, and neither part is
    // long enough alone.
    QTest::newRow("next line is no blank") << u"03\u00851234567"_s << QString();
    QTest::newRow("leftmost number wins") << u"03-1234567 or 0521234567"_s << u"031234567"_s;
    // Eleven characters but only three digits: separators may stand between digits but do not
    // count towards the length.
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

void TestPhoneExtraction::masksPhoneNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");

    QTest::newRow("phone member, text")
        << uR"({"CustomerPhone":"050-1234567"})"_s << uR"({"CustomerPhone":"050***67"})"_s;
    // A bare number cannot hold asterisks, so the masked value gains quotes to keep the text valid
    // JSON. The blanks around the colon stay.
    QTest::newRow("phone member, number, spaced")
        << uR"({"phone" : 501234567, "n": 1})"_s << uR"({"phone" : "501***67", "n": 1})"_s;
    // This number fits no local pattern, so its separators are not stripped: the first three
    // characters, "+1 ", are kept along with the last two.
    QTest::newRow("phone member, foreign number")
        << uR"({"customer_phone":"+1 555 0100 200"})"_s << uR"({"customer_phone":"+1 ***00"})"_s;
    QTest::newRow("number in free text") << u"Dana 0521234567 called"_s << u"Dana 052***67 called"_s;
    // The plus sign and dashes go, but 972 is not replaced by 0 as it is in extraction.
    QTest::newRow("+972 with dashes") << u"call +972-50-123-4567"_s << u"call 972***67"_s;
    QTest::newRow("two numbers") << u"03-1234567 or 0521234567"_s << u"031***67 or 052***67"_s;
    // Masking twice must change nothing; a second pass would otherwise shorten 97250***67 to
    // 972***67.
    QTest::newRow("masked by a sender") << uR"({"phone":"97250***67"})"_s << uR"({"phone":"97250***67"})"_s;
    // The key contains the word phone but does not end in it, so its value is not treated as a
    // number to hide.
    QTest::newRow("a length") << uR"({"phoneLength":10})"_s << uR"({"phoneLength":10})"_s;
    QTest::newRow("empty phone") << uR"({"customer_phone":""})"_s << uR"({"customer_phone":""})"_s;
    QTest::newRow("order number and amount")
        << uR"({"OrderNo":123456789,"Amount":42.5,"at":"2025-03-05T09:07:03.250"})"_s
        << uR"({"OrderNo":123456789,"Amount":42.5,"at":"2025-03-05T09:07:03.250"})"_s;
    // The last ten digits alone would pass for a mobile number, but a match may not begin in the
    // middle of a digit run.
    QTest::newRow("inside a longer run of digits") << u"id 9990501234567"_s << u"id 9990501234567"_s;
    // Text that cannot be parsed must still be masked. Seven digits are too few for a free-text
    // match, so it is the key that causes the masking here.
    QTest::newRow("not JSON") << u"{\"phone\": 0501234"_s << u"{\"phone\": \"050***34\""_s;
}

void TestPhoneExtraction::masksPhoneNumbers() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(maskPhoneNumbers(text), masked);
}

void TestPhoneExtraction::masksPhoneNumbersInJson() {
    // Goes through the overload for a parsed tree. It has to reach nested objects and arrays, and
    // mobilePhone, a number here, comes out as a string.
    const Json value = parseJson(uR"({"order":{"CustomerPhone":"0501234567","mobilePhone":972501234567,
        "phoneLength":10,"notes":["call 052-7654321"],"OrderNo":123456789}})"_s);
    QCOMPARE(
        QString::fromUtf8(dumpJson(maskPhoneNumbers(value))),
        uR"({"order":{"CustomerPhone":"050***67","mobilePhone":"972***67","phoneLength":10,"notes":["call 052***21"],"OrderNo":123456789}})"_s);
}

KORDAL_TEST_MAIN(TestPhoneExtraction)
#include "tst_phone_extraction.moc"
