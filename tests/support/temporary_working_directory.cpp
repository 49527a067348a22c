/*
 * Moves the process into a temporary folder for the object's lifetime; the file helpers resolve
 * their paths through the current directory at each call.
 */
#include "temporary_working_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

TemporaryWorkingDirectory::TemporaryWorkingDirectory()
    : _previous(QDir::currentPath()) {
    // Stays false when the folder could not be made or entered.
    _valid = _dir.isValid() && QDir::setCurrent(_dir.path());
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
    // The body runs before the members are destroyed, so the process has left the folder when _dir
    // removes it.
    QDir::setCurrent(_previous);
}

QString TemporaryWorkingDirectory::path(const QString &relative) const {
    // As the code under test sees it: relative to the working directory.
    return QDir::current().filePath(relative);
}

// A failed check returns from this helper only; the caller runs on with the test marked as failed.
void TemporaryWorkingDirectory::writeFile(const QString &relative, const QByteArray &bytes) const {
    const QString file = path(relative);
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), bytes.size());
}

void TemporaryWorkingDirectory::makeFolder(const QString &relative) const {
    QVERIFY(QDir().mkpath(path(relative)));
}

QByteArray TemporaryWorkingDirectory::readFile(const QString &relative) const {
    QFile in(path(relative));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
