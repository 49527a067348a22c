#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <map>
#include <optional>

// Points HOME (and the XDG folders derived from it) at a fresh temporary folder, so that the
// program's Documents, Downloads and configuration folders are the test's own; the old values
// come back when it goes out of scope.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    std::map<QByteArray, std::optional<QByteArray>> _saved;
};
