/*
 * Converts between ISO-like text, QDateTime and a calendar date with microseconds since midnight.
 * Parsing has two stages: readFields walks the text with one Cursor that its helpers advance in
 * turn, and DateTime::parse then checks the field ranges and moves a zoned time to UTC. Parsed and
 * converted values both pass through fromParts, which holds the limits on the year and the time of
 * day.
 */
#include "date_time.h"

#include "app_clock.h"

#include <QDebug>
#include <QTime>

namespace {

constexpr qint64 microsecondsPerMinute = 60'000'000;

struct TimeFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    // Empty when the text names no zone, which makes the result local. "Z" stores 0, which is not
    // the same as empty.
    std::optional<int> offsetMinutes;
};

// Reads forward through a view, so the text must outlive the cursor. A failed read does not step
// back: digits(4) on "20x" has already consumed "20", so callers give up after a failure.
class Cursor {
public:
    explicit Cursor(QStringView text)
        : _text(text) {}

    bool atEnd() const { return _position == _text.size(); }
    bool nextIsDigit() const { return !atEnd() && isDigit(_text[_position]); }

    bool take(char16_t c) {
        if (atEnd() || _text[_position] != c)
            return false;
        ++_position;
        return true;
    }

    // Exactly `count` ASCII digits as a number.
    std::optional<int> digits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!nextIsDigit())
                return std::nullopt;
            value = value * 10 + (_text[_position++].unicode() - u'0');
        }
        return value;
    }

    // Two digits, after an optional colon; none when neither a colon nor a digit follows.
    std::optional<int> optionalPair(bool &failed) {
        // A colon commits to two digits, so "12:" and "12:5" set failed. With neither a colon nor
        // a digit next, failed is left untouched, so the caller must start it at false.
        if (!take(u':') && !nextIsDigit())
            return std::nullopt;
        const auto pair = digits(2);
        failed = !pair;
        return pair;
    }

    // The fraction's digits as microseconds; digits beyond the sixth are dropped.
    std::optional<int> fraction() {
        if (!nextIsDigit())
            return std::nullopt;
        int value = 0;
        int count = 0;
        while (nextIsDigit()) {
            // The count runs on past six, which drops the extra digits and also skips the padding
            // below. "5" gives 500000 and "1234567" gives 123456.
            if (count++ < 6)
                value = value * 10 + (_text[_position].unicode() - u'0');
            ++_position;
        }
        for (; count < 6; ++count)
            value *= 10;
        return value;
    }

private:
    // QChar's own digit test also accepts other scripts, whose codes minus '0' would not be digit
    // values.
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    QStringView _text;
    qsizetype _position = 0;
};

bool readTime(Cursor &cursor, TimeFields &fields) {
    const auto hour = cursor.digits(2);
    if (!hour)
        return false;
    fields.hour = *hour;
    bool failed = false;
    const auto minute = cursor.optionalPair(failed);
    // A missing pair ends the time successfully with the remaining fields at 0; a broken pair
    // fails it.
    if (failed || !minute)
        return !failed;
    fields.minute = *minute;
    const auto second = cursor.optionalPair(failed);
    if (failed || !second)
        return !failed;
    fields.second = *second;
    if (!cursor.take(u'.'))
        return true;
    const auto microsecond = cursor.fraction();
    // A point must be followed by at least one digit, so "12:30:15." is refused.
    fields.microsecond = microsecond.value_or(0);
    return microsecond.has_value();
}

bool readZone(Cursor &cursor, TimeFields &fields) {
    if (cursor.take(u'Z')) {
        fields.offsetMinutes = 0;
        return true;
    }
    const int sign = cursor.take(u'+') ? 1 : cursor.take(u'-') ? -1 : 0;
    const auto hours = sign != 0 ? cursor.digits(2) : std::nullopt;
    if (!hours)
        return false;
    bool failed = false;
    const int minutes = cursor.optionalPair(failed).value_or(0);
    if (failed || *hours > 23 || minutes > 59)
        return false;
    // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    fields.offsetMinutes = sign * (*hours * 60 + minutes);
    return true;
}

std::optional<TimeFields> readFields(QStringView text) {
    Cursor cursor(text);
    TimeFields fields;
    const auto year = cursor.digits(4);
    // The result is ignored on purpose of the format: each dash is optional by itself, so
    // "2025-0305" reads like "2025-03-05".
    cursor.take(u'-');
    const auto month = cursor.digits(2);
    cursor.take(u'-');
    const auto day = cursor.digits(2);
    if (!year || !month || !day)
        return std::nullopt;
    fields.year = *year;
    fields.month = *month;
    fields.day = *day;
    // A date alone is complete and stands for local midnight, since the time fields stay 0 and no
    // offset is set.
    if (cursor.atEnd())
        return fields;
    if (!cursor.take(u'T') && !cursor.take(u' '))
        return std::nullopt;
    if (!readTime(cursor, fields))
        return std::nullopt;
    if (!cursor.atEnd() && !readZone(cursor, fields))
        return std::nullopt;
    if (!cursor.atEnd())
        return std::nullopt;
    return fields;
}

// Fills the buffer from the last digit back, padding with zeros: 7 at width 3 gives "007". The
// value must not be negative and the width must not exceed the buffer's 6; digits beyond the width
// are lost.
void appendDigits(QString &text, qint64 value, int width) {
    char16_t digits[6];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    text.append(QStringView(digits, width));
}

} // namespace

DateTime::DateTime(QDate date, qint64 microsecondOfDay, bool utc)
    : _date(date)
    , _microsecondOfDay(microsecondOfDay)
    , _utc(utc) {}

std::optional<DateTime> DateTime::fromParts(QDate date, qint64 microsecondOfDay, bool utc) {
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    if (microsecondOfDay < 0 || microsecondOfDay >= microsecondsPerDay)
        return std::nullopt;
    return DateTime(date, microsecondOfDay, utc);
}

DateTime DateTime::fromQDateTime(const QDateTime &time) {
    const bool utc = time.timeSpec() != Qt::LocalTime;
    const QDateTime reading = utc ? time.toUTC() : time;
    // The factor is 64-bit because a day's milliseconds times 1000 do not fit in an int.
    return fromParts(reading.date(), reading.time().msecsSinceStartOfDay() * qint64(1000), utc)
        .value_or(DateTime());
}

DateTime DateTime::currentLocal() {
    return fromQDateTime(AppClock::currentDateTime());
}

std::optional<DateTime> DateTime::parse(QStringView text) {
    const auto fields = readFields(text);
    // The reader guarantees only the number of digits, so ranges are checked here. A leap second
    // (60) is refused.
    if (!fields || fields->hour > 23 || fields->minute > 59 || fields->second > 59)
        return std::nullopt;
    QDate date(fields->year, fields->month, fields->day);
    if (!date.isValid())
        return std::nullopt;
    qint64 microsecond = ((fields->hour * 60 + fields->minute) * 60 + fields->second) * qint64(1'000'000) +
                         fields->microsecond;
    if (fields->offsetMinutes) {
        // UTC is the local reading minus its offset: 01:30+02:00 gives 90 - 120 = -30 minutes,
        // which becomes 23:30 on the day before. Offsets stay below 24 hours, so one day's
        // correction is enough.
        microsecond -= *fields->offsetMinutes * microsecondsPerMinute;
        if (microsecond < 0) {
            microsecond += microsecondsPerDay;
            date = date.addDays(-1);
        } else if (microsecond >= microsecondsPerDay) {
            microsecond -= microsecondsPerDay;
            date = date.addDays(1);
        }
    }
    // The shift can push the date out of the year range, so 9999-12-31T23:30-01:00 gives none.
    return fromParts(date, microsecond, fields->offsetMinutes.has_value());
}

QDateTime DateTime::toQDateTime() const {
    // Digits below the millisecond are cut off, so a round trip through QDateTime can lose up to
    // 999 microseconds.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(_microsecondOfDay / 1000));
    return QDateTime(_date, time, _utc ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::toIsoString() const {
    const qint64 second = _microsecondOfDay / 1'000'000;
    const qint64 microsecond = _microsecondOfDay % 1'000'000;
    QString text;
    // The length of the longest form, with six fraction digits and "Z".
    text.reserve(27);
    appendDigits(text, _date.year(), 4);
    text.append(u'-');
    appendDigits(text, _date.month(), 2);
    text.append(u'-');
    appendDigits(text, _date.day(), 2);
    text.append(u'T');
    appendDigits(text, second / 3600, 2);
    text.append(u':');
    appendDigits(text, second / 60 % 60, 2);
    text.append(u':');
    appendDigits(text, second % 60, 2);
    text.append(u'.');
    appendDigits(text, microsecond / 1000, 3);
    if (microsecond % 1000 != 0)
        appendDigits(text, microsecond % 1000, 3);
    if (_utc)
        text.append(u'Z');
    return text;
}

QDebug operator<<(QDebug debug, const DateTime &time) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "DateTime(" << time.toIsoString() << ')';
    return debug;
}
