/*
 * Points the process's one PreferenceStore at a temporary folder and gives tests direct access to
 * the files there. Releasing the instance in the destructor's body comes before the members are
 * destroyed.
 */
#include "temporary_preference_store.h"

#include <QFile>

TemporaryPreferenceStore::TemporaryPreferenceStore() {
    PreferenceStore::resetInstance(_dir.path());
}

TemporaryPreferenceStore::~TemporaryPreferenceStore() {
    PreferenceStore::releaseInstance();
}

QByteArray TemporaryPreferenceStore::fileContent(const QString &fileName) const {
    QFile file(filePath(fileName));
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TemporaryPreferenceStore::writeFile(const QString &fileName, const QByteArray &content) const {
    QFile file(filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the test file %s", qPrintable(file.fileName()));
}

PreferenceStore &TemporaryPreferenceStore::reload() const {
    // Resets the instance on the same folder, where files written by writeFile() are in place.
    return PreferenceStore::resetInstance(_dir.path());
}
