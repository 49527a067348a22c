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

Result run(const QString &sourceFolder, const QString &exportFolder) {
    if (!QDir().mkpath(exportFolder))
        throw KordalError(u"Cannot create folder "_s + exportFolder);
    Result result{.folder = exportFolder};
    const QFileInfoList entries =
        QDir(sourceFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (!entry.filePath().endsWith(u".arb"_s, Qt::CaseSensitive))
            continue;
        const QString target = exportFolder + u"/"_s + entry.fileName();
        // QFile::copy refuses an existing target; a folder of that name stays and the copy fails.
        if (QFileInfo(target).isFile())
            QFile::remove(target);
        if (QFile::copy(entry.filePath(), target))
            ++result.copied;
    }
    return result;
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
