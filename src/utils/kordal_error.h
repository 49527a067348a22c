#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The project's one failure type. Its text form names the kind of failure, as in
// "Exception: database is locked" or "TimeoutException: No answer after 30 seconds".
class KordalError : public std::exception {
public:
    explicit KordalError(QString message, QString kind = QStringLiteral("Exception"));

    const QString &message() const { return _message; }
    const QString &kind() const { return _kind; }
    QString text() const { return _kind + QStringLiteral(": ") + _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QString _kind;
    QByteArray _utf8;
};

// A malformed input: JSON that does not parse, a value of the wrong type, a date that is not a date.
class FormatError : public KordalError {
public:
    explicit FormatError(QString message)
        : KordalError(std::move(message), QStringLiteral("FormatException")) {}
};

// An operation that did not finish in the time it was given.
class TimeoutError : public KordalError {
public:
    explicit TimeoutError(QString message)
        : KordalError(std::move(message), QStringLiteral("TimeoutException")) {}
};

// The text form of any exception: our own errors give their text, others their what().
QString errorText(const std::exception &error);
