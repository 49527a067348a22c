#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

class QDebug;

// A point in time as the records keep it: a calendar date, a time of day to the microsecond and a
// flag that tells UTC from local time. Local times are wall-clock readings, kept as read and never
// shifted by the time zone, so a time that comes in goes out unchanged. QDateTime (milliseconds) is
// for arithmetic only.
class DateTime {
public:
    static constexpr qint64 microsecondsPerDay = 86'400'000'000;

    // 1970-01-01T00:00:00.000Z
    DateTime() = default;

    // None when the date is invalid, its year outside 1 to 9999, or the time outside the day.
    static std::optional<DateTime> fromParts(QDate date, qint64 microsecondOfDay, bool utc);
    // A local QDateTime stays local; any other is taken as its UTC time. Invalid gives the default.
    static DateTime fromQDateTime(const QDateTime &time);
    // The program's clock (AppClock), in local time.
    static DateTime currentLocal();

    // A date YYYY-MM-DD (dashes optional), optionally "T" or a blank and a time HH, HH:MM or
    // HH:MM:SS with an optional fraction after "." (colons optional), optionally "Z" or an offset
    // +HH:MM / -HH:MM (colon and minutes optional); with a zone the result is the UTC time. None when
    // the text does not match or a field is out of range (month 13, 30 February, hour 24).
    static std::optional<DateTime> parse(QStringView text);

    QDate date() const { return _date; }
    qint64 microsecondOfDay() const { return _microsecondOfDay; }
    bool isUtc() const { return _utc; }

    QDateTime toQDateTime() const;
    // YYYY-MM-DDTHH:MM:SS.mmm, three more digits only when there are microseconds, "Z" only for UTC.
    QString toIsoString() const;

    friend bool operator==(const DateTime &, const DateTime &) = default;

private:
    DateTime(QDate date, qint64 microsecondOfDay, bool utc);

    QDate _date{1970, 1, 1};
    qint64 _microsecondOfDay = 0;
    bool _utc = true;
};

QDebug operator<<(QDebug debug, const DateTime &time);
