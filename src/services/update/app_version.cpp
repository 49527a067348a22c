/*
 * Orders releases by splitting versions into digit strings, stripping and padding them, and
 * comparing piece by piece before the build number decides.
 */
#include "app_version.h"

#include "utils/kordal_error.h"

#include <QDebug>
#include <QList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pieces without their leading zeros, so that pieces of any length compare without overflow: the
// longer piece is the greater, equal lengths compare digit by digit.
QList<QString> numericPieces(const QString &version) {
    QList<QString> pieces;
    for (const QString &piece : version.split(u'.')) {
        if (!isWholeDecimalNumber(piece))
            throw FormatError(u"Invalid version \"%1\": \"%2\" is not a whole number"_s.arg(version, piece));
        qsizetype firstDigit = 0;
        // Stops before the last digit, so "007" becomes "7" but "000" keeps one "0".
        while (firstDigit < piece.size() - 1 && piece[firstDigit] == u'0')
            ++firstDigit;
        pieces.append(piece.mid(firstDigit));
    }
    return pieces;
}

int comparePieces(const QString &left, const QString &right) {
    // Relies on stripped zeros: in "1.10" against "1.9" the piece "10" is longer than "9" and
    // wins, where plain text order would put it first.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

} // namespace

bool isWholeDecimalNumber(QStringView text) {
    // The empty check is needed because all_of holds for an empty range.
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool AppVersion::isNewerThan(const AppVersion &other) const {
    // Both versions are parsed before any comparison, so "2.0" against "1.x" throws although the
    // first pieces differ.
    QList<QString> mine = numericPieces(version);
    QList<QString> theirs = numericPieces(other.version);
    const qsizetype length = std::max(mine.size(), theirs.size());
    mine.resize(length, u"0"_s);
    theirs.resize(length, u"0"_s);
    for (qsizetype index = 0; index < length; ++index) {
        if (const int order = comparePieces(mine[index], theirs[index]); order != 0)
            return order > 0;
    }
    // Equal builds give false: a release is not newer than itself.
    return build > other.build;
}

QString AppVersion::toString() const {
    return version + u'+' + QString::number(build);
}

QDebug operator<<(QDebug debug, const AppVersion &version) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "AppVersion(" << version.toString() << ')';
    return debug;
}
