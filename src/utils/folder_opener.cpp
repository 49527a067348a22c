#include "folder_opener.h"

#include <QProcess>

using namespace Qt::Literals::StringLiterals;

void openFolder(const QString &folder) {
#ifdef Q_OS_WIN
    const QString program = u"explorer"_s;
#else
    const QString program = u"xdg-open"_s;
#endif
    // Whether it started changes nothing for the caller.
    static_cast<void>(QProcess::startDetached(program, {folder}));
}
