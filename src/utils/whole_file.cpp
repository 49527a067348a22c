#include "whole_file.h"

#include "utils/kordal_error.h"

#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

void writeWholeFile(const QString &path, const QByteArray &content, QStringView failure) {
    QSaveFile file(path);
    // write() may only fill Qt's buffer and commit() renames even when flushing that buffer failed, so
    // the flush is checked first; a file given up this way is removed, never renamed.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush() ||
        !file.commit())
        throw KordalError(failure.toString() + u' ' + path + u": "_s + file.errorString());
}
