#pragma once

#include "utils/json_helpers.h"

#include <QByteArray>
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// The translation files the local API serves: the ".arb" files lying directly in "lib/l10n" under the
// working directory, or in "l10n" there. The files are served as stored; nothing here parses or
// changes them, and nothing inside a subfolder (the item translations in "items") is served.
class TranslationFolder {
public:
    // Where a requested file was looked for and what came of it.
    struct Lookup {
        enum class Outcome { InvalidName, NotFound, Found };
        Outcome outcome = Outcome::NotFound;
        // The file to read when it was found.
        QString path;
    };

    // The absolute candidate folders, in the order they are tried: "lib/l10n", then "l10n".
    static QStringList candidateFolders();
    // The first candidate that exists as a folder; none when neither does.
    static std::optional<QString> find();

    // The translation files directly in the folder (regular files whose name ends in ".arb",
    // case-sensitively, and whose resolved path lies in the folder; links are left out), in name order.
    static QFileInfoList translationFiles(const QString &folder);
    // {"filename", "size", "modified" (local time without zone), "url": "/api/arb/" + the name}.
    static Json fileEntry(const QFileInfo &file);
    // Every translation file's whole text under its name. A file that cannot be read is left out after
    // a console line.
    static Json readAllTexts(const QString &folder);

    // A served file's bytes, through the reader in place: TranslationFileStore::readBytes unless a
    // ScopedReader stands (main thread only). Throws what the reader throws.
    static QByteArray readFile(const QString &path);
    using Reader = std::function<QByteArray(const QString &path)>;
    // Puts its reader in place for its lifetime; the reader before it is back after. A test's way to a
    // file that cannot be read, which file permissions do not give a user who can read every file.
    class ScopedReader {
    public:
        explicit ScopedReader(Reader reader);
        ~ScopedReader();
        ScopedReader(const ScopedReader &) = delete;
        ScopedReader &operator=(const ScopedReader &) = delete;

    private:
        Reader _previous;
    };

    // A name that can only mean a file directly inside a folder: it ends in ".arb" (case-sensitive) and
    // holds no "/", "\", ":" or NUL.
    static bool isAcceptableName(QStringView name);
    // The file of that name in the first candidate folder holding it as a translation file, looked for
    // with the name exactly as given: a percent-escape is part of the name, never a separator or "..";
    // a link counts as no file.
    static Lookup locate(const QString &name);

    // The bytes as strict UTF-8; else, after a console line, as UTF-8 with every malformed sequence
    // replaced by U+FFFD (which cannot fail, so Latin-1 is never needed).
    static QString decodeText(const QString &fileName, const QByteArray &bytes);
};
