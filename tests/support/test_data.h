#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file in the test area's data folder (tests/<area>/data, KORDAL_TEST_DATA_DIR);
// empty when it cannot be read.
inline QByteArray testDataFile(const QString &name) {
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
