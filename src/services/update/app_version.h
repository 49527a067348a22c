#pragma once

#include <QString>
#include <QStringView>

class QDebug;

// A release's version: dot-separated whole numbers such as "2.1.0", and a build number.
struct AppVersion {
    QString version{};
    qint64 build = 0;

    // Whether this release is newer than the other: the version pieces compare as numbers from the
    // left, the shorter version padded with zeros ("1.2" is "1.2.0"); on equal pieces only a greater
    // build is newer. Throws FormatError when a piece of either version is not a whole decimal number
    // ("2.0.0-rc1", an empty version or piece).
    bool isNewerThan(const AppVersion &other) const;

    // "2.1.0+15"
    QString toString() const;

    friend bool operator==(const AppVersion &, const AppVersion &) = default;
};

QDebug operator<<(QDebug debug, const AppVersion &version);

// One or more ASCII decimal digits, nothing else: the form of a version piece and of a build number.
bool isWholeDecimalNumber(QStringView text);
