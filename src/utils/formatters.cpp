/*
 * Builds display text from durations and dates with integer arithmetic. Both date-time forms go
 * through dateAndTime and differ only in how wide the hour is padded.
 */
#include "formatters.h"

#include "date_time.h"

using namespace Qt::Literals::StringLiterals;

QString Formatters::formatDuration(std::chrono::microseconds duration) {
    using namespace std::chrono;
    const qint64 wholeHours = duration_cast<hours>(duration).count();
    const qint64 wholeMinutes = duration_cast<minutes>(duration).count();
    const qint64 wholeSeconds = duration_cast<seconds>(duration).count();
    // The minutes left after whole hours: 3905 seconds are 65 minutes, so 65 - 60 * 1 = 5. With
    // hours present, the 5 leftover seconds are not shown.
    const qint64 minuteOfHour = wholeMinutes - 60 * (wholeMinutes / 60);
    const qint64 secondOfMinute = wholeSeconds - 60 * (wholeSeconds / 60);
    if (wholeHours > 0)
        return QString::number(wholeHours) + u"ש "_s + QString::number(minuteOfHour) + u"דק"_s;
    if (minuteOfHour < 1)
        return QString::number(secondOfMinute) + u" שניות"_s;
    return QString::number(minuteOfHour) + u"דק "_s + QString::number(secondOfMinute) + u"שנ"_s;
}

namespace {

QString dateAndTime(const DateTime &time, int hourDigits) {
    // Seconds are cut off, not rounded: 09:07:59 gives minute 547, which splits into 9 and 7.
    const qint64 minuteOfDay = time.microsecondOfDay() / 60'000'000;
    return u"%1 %2:%3"_s.arg(Formatters::formatDate(time.date()))
        .arg(minuteOfDay / 60, hourDigits, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString Formatters::formatDateTime(const DateTime &time) {
    return dateAndTime(time, 1);
}

QString Formatters::formatDateTimeTwoDigitHour(const DateTime &time) {
    return dateAndTime(time, 2);
}

QString Formatters::formatDate(QDate date) {
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}
