#pragma once

#include <QString>

// The program's folders. Everything that lands on disk is placed through these, so tests can move
// the whole program into a temporary HOME or QStandardPaths' test mode.
class Paths {
public:
    static QString documents();
    static QString downloads();
    static QString appConfig();

    // The user's profile folder (USERPROFILE, else HOME); empty when neither is known.
    static QString userProfile();

    // Joins a base folder with relative parts using the platform's separators.
    static QString join(const QString &base, std::initializer_list<QString> parts);
};
