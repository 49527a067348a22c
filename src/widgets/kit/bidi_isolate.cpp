#include "bidi_isolate.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar rightToLeftIsolate(0x2067);
constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

QString wrapped(QChar opening, const QString &text) {
    return opening + text + popDirectionalIsolate;
}

// Amounts are written with two decimals by the card and the enlarged ticket; a sign before them and
// the shekel sign after them belong to them. Without an isolate a leading sign or a trailing currency
// sign is a neutral that the line's direction moves to the number's other side.
QString amountsIsolated(const QString &text) {
    static const QRegularExpression amount(u"[+-]?\\d+\\.\\d+(?: ₪)?"_s);
    QString result;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = amount.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(done, match.capturedStart() - done);
        result += wrapped(leftToRightIsolate, match.captured());
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

} // namespace

QString BidiIsolate::apply(const QString &text) const {
    return opening() + (amountsLeftToRight ? amountsIsolated(text) : text) + closing();
}

QString BidiIsolate::opening() const {
    switch (direction) {
    case Direction::line:
        return QString();
    case Direction::leftToRight:
        return QString(leftToRightIsolate);
    case Direction::rightToLeft:
        return QString(rightToLeftIsolate);
    case Direction::fromContent:
        return QString(firstStrongIsolate);
    }
    return QString();
}

QString BidiIsolate::closing() const {
    return direction == Direction::line ? QString() : QString(popDirectionalIsolate);
}
