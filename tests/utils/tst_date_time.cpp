/*
 * Fixes which date texts DateTime::parse() accepts and the one form in which toIsoString() writes
 * them back. A table pairs each input with its written form, and an empty form marks input that
 * must be refused. The remaining tests cover the looser parseDate(), the conversion to and from
 * QDateTime, and the current time.
 */
#include "support/test_main.h"
#include "utils/date_time.h"
#include "utils/intake_values.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDateTime : public QObject {
    Q_OBJECT

private slots:
    void parsesIntakeGrammar_data();
    void parsesIntakeGrammar();
    void parseDateTakesSlashes();
    void convertsForArithmetic();
    void clockGivesLocalTime();
};

void TestDateTime::parsesIntakeGrammar_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // empty: no time

    QTest::newRow("date only") << u"2024-12-31"_s << u"2024-12-31T00:00:00.000"_s;
    QTest::newRow("no dashes, T, no colons") << u"20241231T235959"_s << u"2024-12-31T23:59:59.000"_s;
    QTest::newRow("blank, hours and minutes") << u"2024-12-31 23:59"_s << u"2024-12-31T23:59:00.000"_s;
    QTest::newRow("hour only") << u"2024-12-31T07"_s << u"2024-12-31T07:00:00.000"_s;
    // The digits are a decimal fraction, so .5 is 500 milliseconds and not 5.
    QTest::newRow("milliseconds") << u"2024-01-02T03:04:05.5"_s << u"2024-01-02T03:04:05.500"_s;
    QTest::newRow("microseconds survive")
        << u"2024-01-02T03:04:05.123456"_s << u"2024-01-02T03:04:05.123456"_s;
    QTest::newRow("digits past the sixth dropped")
        << u"2024-01-02T03:04:05.1234569"_s << u"2024-01-02T03:04:05.123456"_s;
    // A zone makes the value UTC and is written as Z; without one the text stays free of any zone.
    QTest::newRow("Z is UTC") << u"2024-01-02T03:04:05Z"_s << u"2024-01-02T03:04:05.000Z"_s;
    // The offset is subtracted: 01:30 minus two hours is 23:30 on the day before, here in the
    // previous year.
    QTest::newRow("offset moves to UTC across the year")
        << u"2024-01-01T01:30:00+02:00"_s << u"2023-12-31T23:30:00.000Z"_s;
    // A negative offset is added: 22:00 plus 5:30 is 03:30 the next day, which is 29 February
    // because 2024 is a leap year.
    QTest::newRow("negative offset without colon")
        << u"2024-02-28T22:00-0530"_s << u"2024-02-29T03:30:00.000Z"_s;
    QTest::newRow("offset of hours only") << u"2024-06-01T12:00+03"_s << u"2024-06-01T09:00:00.000Z"_s;
    QTest::newRow("29 February of a leap year") << u"2024-02-29"_s << u"2024-02-29T00:00:00.000"_s;
    QTest::newRow("month 13") << u"2024-13-01"_s << QString();
    QTest::newRow("30 February") << u"2024-02-30"_s << QString();
    QTest::newRow("hour 24") << u"2024-01-01T24:00:00"_s << QString();
    QTest::newRow("second 60") << u"2024-01-01T23:59:60"_s << QString();
    QTest::newRow("year 0") << u"0000-01-01"_s << QString();
    // Valid as written, but 23:00 plus two hours falls on 1 January 10000, so the range has to be
    // checked after the shift to UTC.
    QTest::newRow("offset past year 9999") << u"9999-12-31T23:00:00-02:00"_s << QString();
    QTest::newRow("zone without a time") << u"2024-01-01Z"_s << QString();
    QTest::newRow("fraction without digits") << u"2024-01-01T10:00:00."_s << QString();
    QTest::newRow("fraction without seconds") << u"2024-01-01T10:00.5"_s << QString();
    QTest::newRow("lower-case t") << u"2024-01-01t10:00"_s << QString();
    QTest::newRow("trailing text") << u"2024-01-01T10:00:00 UTC"_s << QString();
    QTest::newRow("blank in front") << u" 2024-01-01"_s << QString();
    // QChar::isDigit() accepts these digits too, so the parser has to test for ASCII digits.
    QTest::newRow("Arabic-Indic digits") << u"٢٠٢٤-٠١-٠١"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestDateTime::parsesIntakeGrammar() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    const auto time = DateTime::parse(text);
    QCOMPARE(time.has_value(), !written.isEmpty());
    if (!time)
        return;
    QCOMPARE(time->toIsoString(), written);
    // The written form must parse to an equal value, so a time can be stored and read again
    // without loss.
    QVERIFY(DateTime::parse(written) == time);
}

void TestDateTime::parseDateTakesSlashes() {
    QCOMPARE(parseDate(u"2024/12/31 10:00"_s)->toIsoString(), u"2024-12-31T10:00:00.000"_s);
    // The slash form is accepted by parseDate() alone; parseDateTime() gives no value for it, nor
    // for a missing text.
    QVERIFY(!parseDateTime(u"2024/12/31"_s));
    QVERIFY(!parseDateTime(std::nullopt));
}

void TestDateTime::convertsForArithmetic() {
    const DateTime utc = *DateTime::parse(u"2024-12-31T23:59:59.123456Z"_s);
    // QTime holds whole milliseconds, so .123456 arrives as 123 and the last three digits are lost
    // in this direction.
    QCOMPARE(utc.toQDateTime(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 123), Qt::UTC));
    const QDateTime local(QDate(2024, 3, 1), QTime(8, 30), Qt::LocalTime);
    QCOMPARE(DateTime::fromQDateTime(local).toIsoString(), u"2024-03-01T08:30:00.000"_s);
}

void TestDateTime::clockGivesLocalTime() {
    // Two readings of the system clock enclose the one under test, the lower one set back by a
    // millisecond as slack.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const DateTime now = DateTime::currentLocal();
    QVERIFY(!now.isUtc());
    QVERIFY(now.toQDateTime() >= before);
    QVERIFY(now.toQDateTime() <= QDateTime::currentDateTime());
}

KORDAL_TEST_MAIN(TestDateTime)
#include "tst_date_time.moc"
