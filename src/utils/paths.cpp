/*
 * Asks Qt or the environment for base folders and builds paths below them.
 */
#include "paths.h"

#include <QDir>
#include <QStandardPaths>

QString Paths::documents() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString Paths::downloads() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString Paths::appConfig() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString Paths::userProfile() {
    const QString profile = qEnvironmentVariable("USERPROFILE");
    // A USERPROFILE that is set but empty counts as missing.
    if (!profile.isEmpty())
        return profile;
    return qEnvironmentVariable("HOME");
}

QString Paths::join(const QString &base, std::initializer_list<QString> parts) {
    QString path = base;
    // Each part extends the path so far, so "/a" with "b" and "../c" ends as "/a/c".
    for (const QString &part : parts)
        path = QDir(path).filePath(part);
    return QDir::cleanPath(path);
}
