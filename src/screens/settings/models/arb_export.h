#pragma once

#include <QList>
#include <QString>

#include <chrono>

// The export of the root set's translation files: every file of the folder (not its sub-folders, and,
// as everywhere in the translation files, no symbolic link) whose path ends in ".arb", exactly so written,
// copied into "ARB_Export" in the user's Downloads folder, or under the working directory when no user
// profile is known. A copy replaces a file of its name there; a file that cannot be copied is left out and
// not counted. Only a listed file's own name is joined to the export folder, so no copy lands outside it.
namespace ArbExport {

struct Result {
    QString folder;
    int copied = 0;
};

// The profile followed by "/Downloads" when there is one (an empty value is none), else the working
// directory.
QString baseFolder(const QString &userProfile, const QString &workingDirectory);
QString exportFolder(const QString &baseFolder);

struct Copy {
    QString source;
    QString target;
};

// Makes the export folder with its parents; throws KordalError when it cannot.
void makeFolder(const QString &exportFolder);
// The copies to make, in the source folder's listing order (listed once, not descending).
QList<Copy> plan(const QString &sourceFolder, const QString &exportFolder);
// Makes one copy, replacing a file of its name; false when it failed. Any thread.
bool copyReplacing(const Copy &copy);

// What the page says afterwards, and the action it offers.
QString message(const Result &result);
inline constexpr std::chrono::milliseconds messageDuration{5000};
QString openFolderAction();
QString missingFolderMessage();
QString failurePrefix();

} // namespace ArbExport
