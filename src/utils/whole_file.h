#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Writes content as the whole of the file at path, for every file the program writes in one piece
// (settings, the application log, translation files and their backups, the installer). The bytes go to a
// file beside it first, which replaces the old file only once all of them are written and flushed, so a
// failed write (a full disk, an I/O error) leaves the old file as it was. The folder must exist. Throws
// KordalError "<failure> <path>: <reason>".
void writeWholeFile(const QString &path, const QByteArray &content, QStringView failure = u"Could not write");
