/*
 * Checks the Hebrew duration text, the date and time text, and the clock that tests can set. The
 * two formatters are compared with tables of exact strings, mostly at the points where the layout
 * changes. The clock test fixes AppClock, moves it and sees DateTime follow, then releases it,
 * because its state is shared.
 */
#include "support/test_main.h"
#include "utils/app_clock.h"
#include "utils/date_time.h"
#include "utils/formatters.h"

#include <QTest>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

class TestFormatters : public QObject {
    Q_OBJECT

private slots:
    void formatsDuration_data();
    void formatsDuration();
    void formatsDateTime_data();
    void formatsDateTime();
    void clockCanBeFixedAndAdvanced();
};

// The layout depends on the size: seconds alone below a minute, minutes and seconds below an hour,
// hours and minutes from there on. So 187 is 3 × 60 + 7, and 3900 is one hour and five minutes.
void TestFormatters::formatsDuration_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << u"0 שניות"_s;
    QTest::newRow("59 seconds") << qint64(59) << u"59 שניות"_s;
    QTest::newRow("45 seconds") << qint64(45) << u"45 שניות"_s;
    QTest::newRow("3 minutes 7 seconds") << qint64(187) << u"3דק 7שנ"_s;
    QTest::newRow("59 minutes 59 seconds") << qint64(3599) << u"59דק 59שנ"_s;
    QTest::newRow("exactly an hour") << qint64(3600) << u"1ש 0דק"_s;
    QTest::newRow("1 hour 5 minutes") << qint64(3900) << u"1ש 5דק"_s;
    QTest::newRow("25 hours are not days") << qint64(25 * 3600) << u"25ש 0דק"_s;
    // In C++ the remainder keeps the sign of the dividend: -90 % 60 is -30, and the whole minute
    // is not shown. For the same reason -7200 gives 0.
    QTest::newRow("minus 90 seconds keeps the seconds within the minute") << qint64(-90) << u"-30 שניות"_s;
    QTest::newRow("minus 2 hours") << qint64(-7200) << u"0 שניות"_s;
    // This many seconds does not fit in 32 bits, so the arithmetic has to stay 64-bit.
    QTest::newRow("a million hours") << qint64(3'600'000'000) << u"1000000ש 0דק"_s;
}

void TestFormatters::formatsDuration() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(Formatters::formatDuration(std::chrono::seconds(seconds)), expected);
}

void TestFormatters::formatsDateTime_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unpadded day, month and hour") << u"2025-03-05T09:07:00"_s << u"5/3/2025 9:07"_s;
    // The seconds are cut off and not rounded, otherwise 23:05:59.999 would read 23:06.
    QTest::newRow("end of year") << u"2025-12-31T23:05:59.999"_s << u"31/12/2025 23:05"_s;
    QTest::newRow("midnight") << u"2026-01-01T00:00:00"_s << u"1/1/2026 0:00"_s;
    // The hour is printed as stored, with no shift to local time, so the result is the same in
    // each time zone.
    QTest::newRow("a UTC time as held") << u"2026-01-01T22:30:00Z"_s << u"1/1/2026 22:30"_s;
}

void TestFormatters::formatsDateTime() {
    QFETCH(QString, time);
    QFETCH(QString, expected);
    QCOMPARE(Formatters::formatDateTime(DateTime::parse(time).value()), expected);
}

void TestFormatters::clockCanBeFixedAndAdvanced() {
    const QDateTime moment(QDate(2026, 3, 5), QTime(9, 7));
    AppClock::fix(moment);
    AppClock::advance(minutes(3));
    QCOMPARE(AppClock::currentDateTime(), moment.addSecs(180));
    // 09:07 plus three minutes; currentLocal() reads AppClock and not the system clock directly.
    QCOMPARE(DateTime::currentLocal().toIsoString(), u"2026-03-05T09:10:00.000"_s);
    AppClock::release();
    // After the release the real time is back. A minute of slack leaves room for a slow run, while
    // the fixed moment would normally be much further off.
    QVERIFY(qAbs(AppClock::currentDateTime().secsTo(QDateTime::currentDateTime())) < 60);
}

KORDAL_TEST_MAIN(TestFormatters)
#include "tst_formatters.moc"
