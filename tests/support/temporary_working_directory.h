#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary folder the process's working directory; the previous one comes back when it
// goes out of scope. For code that works relative to the working directory (the translation files).
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory();
    ~TemporaryWorkingDirectory();
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory &) = delete;
    TemporaryWorkingDirectory &operator=(const TemporaryWorkingDirectory &) = delete;

    bool isValid() const { return _valid; }
    // The absolute path of a path relative to the folder, spelt as the working directory spells it.
    QString path(const QString &relative) const;
    // Writes the file, making its folders first. Fails the running test when it cannot.
    void writeFile(const QString &relative, const QByteArray &bytes) const;
    void makeFolder(const QString &relative) const;
    // The file's bytes; empty when it cannot be read.
    QByteArray readFile(const QString &relative) const;

private:
    QTemporaryDir _dir;
    QString _previous;
    bool _valid = false;
};
