#pragma once

#include <QString>
#include <QStringList>

// Israeli mobile numbers in the international form the first SMS gateway takes: digits only, "972"
// in front, no "+".

// The ASCII digits of the text, in order.
QString asciiDigits(const QString &text);

// Every character that is not an ASCII digit removed; a leading "0" becomes "972", a number that
// starts with "972" stays, any other gets "972" in front. Empty stays empty.
QString normalizeIlMsisdn(const QString &phone);

// The phone is not blank and its normalised form has at least 10 digits.
bool isValidIlMsisdn(const QString &phone);

// Hides one customer's phone number inside texts bound for a log entry or a console line: the number
// as given, its digits alone and its normalised form are each replaced by the mask, wherever a gateway
// or an error text repeats them. Forms shorter than 5 characters are left alone, since searching for
// them would garble unrelated digits.
class PhoneMask {
public:
    PhoneMask() = default;
    PhoneMask(const QString &given, QString mask);

    QString apply(QString text) const;

private:
    QStringList _forms; // longest first, so a form inside a longer one cannot split it
    QString _mask;
};
