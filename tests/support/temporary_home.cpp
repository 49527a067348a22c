/*
 * Saves and clears the listed variables, then sets only HOME and the runtime folder to places
 * inside the temporary folder. The destructor restores each saved one.
 */
#include "temporary_home.h"

#include <QDir>
#include <QFile>

namespace {
const QByteArray variables[] = {"HOME",           "USERPROFILE",       "XDG_CONFIG_HOME",  "XDG_DATA_HOME",
                                "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "XDG_RUNTIME_DIR"};
}

TemporaryHome::TemporaryHome() {
    for (const QByteArray &name : variables) {
        if (qEnvironmentVariableIsSet(name.constData()))
            _saved[name] = qgetenv(name.constData());
        else
            _saved[name] = std::nullopt;
        // An XDG value left in place would win over HOME and lead outside the temporary folder.
        qunsetenv(name.constData());
    }
    qputenv("HOME", _dir.path().toUtf8());
    // Qt wants a private runtime folder and warns on every start without one.
    const QString runtime = QDir(_dir.path()).filePath(QStringLiteral(".runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

TemporaryHome::~TemporaryHome() {
    // An empty optional marks a variable that was not set, as distinct from one set to an empty
    // text.
    for (const auto &[name, value] : _saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}
