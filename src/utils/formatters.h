#pragma once

#include <QDate>
#include <QString>

#include <chrono>

class DateTime;

// How the ticket card and the enlarged ticket write times. Pure functions of their input.
class Formatters {
public:
    // The time since a ticket arrived in Hebrew units: "1ש 5דק" with whole hours, else "45 שניות" under
    // a minute, else "3דק 7שנ". Each part rounds towards zero, so a negative duration (a ticket time in
    // the future) reads as negative seconds within the minute: minus 90 seconds gives "-30 שניות".
    static QString formatDuration(std::chrono::microseconds duration);
    // "5/3/2025 9:07": day, month and hour unpadded, minutes on two digits, as the time is held.
    static QString formatDateTime(const DateTime &time);
    // "5/3/2025 09:07": day and month unpadded, hour and minutes on two digits, as the time is held.
    static QString formatDateTimeTwoDigitHour(const DateTime &time);
    // "5/3/2025": day and month unpadded.
    static QString formatDate(QDate date);
};
