/*
 * Works out where translation files are exported and copies them one at a time. The result of
 * baseFolder goes into exportFolder, makeFolder creates that folder, and plan pairs each source
 * with a target in it for copyReplacing. Planning touches no file, so the copies can be run
 * separately, and message words the final count.
 */
#include "arb_export.h"

#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ArbExport {

QString baseFolder(const QString &userProfile, const QString &workingDirectory) {
    return userProfile.isEmpty() ? workingDirectory : userProfile + u"/Downloads"_s;
}

QString exportFolder(const QString &baseFolder) {
    return baseFolder + u"/ARB_Export"_s;
}

void makeFolder(const QString &exportFolder) {
    // An existing folder also counts as success for mkpath, so exporting a second time does not
    // throw.
    if (!QDir().mkpath(exportFolder))
        throw KordalError(u"Cannot create folder "_s + exportFolder);
}

QList<Copy> plan(const QString &sourceFolder, const QString &exportFolder) {
    QList<Copy> copies;
    const QFileInfoList entries =
        QDir(sourceFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.filePath().endsWith(u".arb"_s, Qt::CaseSensitive))
            copies.append({.source = entry.filePath(), .target = exportFolder + u"/"_s + entry.fileName()});
    }
    return copies;
}

bool copyReplacing(const Copy &copy) {
    // QFile::copy refuses an existing target; a folder of that name stays and the copy fails.
    if (QFileInfo(copy.target).isFile())
        QFile::remove(copy.target);
    // The removal's result needs no check: a target that is still there makes this copy return
    // false.
    return QFile::copy(copy.source, copy.target);
}

QString message(const Result &result) {
    return QString::number(result.copied) + u" קבצים יוצאו בהצלחה ל: "_s + result.folder;
}

QString openFolderAction() {
    return u"פתח תיקייה"_s;
}

QString missingFolderMessage() {
    return u"תיקיית ARB לא נמצאה"_s;
}

QString failurePrefix() {
    return u"שגיאה בייצוא קבצים: "_s;
}

} // namespace ArbExport
