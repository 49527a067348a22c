/*
 * Finds, lists and reads the ".arb" files of the two candidate folders. translationFiles() and
 * locate() both rely on isServable(), so a file left out of the listing for being a link cannot be
 * fetched by name either. Bytes come through a replaceable reader, and decodeText() turns them
 * into text. The file system is asked afresh on each call, as no result is kept here.
 */
#include "translation_folder.h"

#include "translation/translation_file_store.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/decode_utf8_strict.h"
#include "utils/kordal_error.h"
#include "utils/thread_checks.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString arbSuffix = u".arb"_s;

// Gives a reference so that ScopedReader can swap the reader in place.
TranslationFolder::Reader &currentReader() {
    static TranslationFolder::Reader reader = TranslationFileStore::readBytes;
    return reader;
}

// A regular file (not a link, not a folder) whose resolved path lies directly in the folder: a link
// placed in the folder could otherwise hand out any file the program can read.
bool isServable(const QFileInfo &file, const QString &folder) {
    // The link test is needed as well, since isFile() follows a link and is true for one that
    // leads to a file.
    if (file.isSymLink() || !file.isFile())
        return false;
    // Both sides are resolved, so a folder that is itself reached through a link still matches its
    // own files.
    return QFileInfo(file.canonicalFilePath()).absolutePath() == QDir(folder).canonicalPath();
}

} // namespace

QStringList TranslationFolder::candidateFolders() {
    // Taken at each call, so a changed working directory moves both candidates.
    const QDir workingDirectory = QDir::current();
    return {workingDirectory.filePath(u"lib/l10n"_s), workingDirectory.filePath(u"l10n"_s)};
}

std::optional<QString> TranslationFolder::find() {
    // Settles on a folder by its existence alone, even an empty one, whereas locate() goes on to
    // the second folder when the first lacks the file.
    for (const QString &folder : candidateFolders()) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return std::nullopt;
}

QFileInfoList TranslationFolder::translationFiles(const QString &folder) {
    QFileInfoList files;
    const QDir directory(folder);
    for (const QFileInfo &entry : directory.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (entry.fileName().endsWith(arbSuffix) && isServable(entry, folder))
            files.append(entry);
    }
    return files;
}

Json TranslationFolder::fileEntry(const QFileInfo &file) {
    return {
        {"filename", toJson(file.fileName())},
        {"size", file.size()},
        {"modified", toJson(DateTime::fromQDateTime(file.lastModified()).toIsoString())},
        {"url", toJson(u"/api/arb/"_s + file.fileName())},
    };
}

Json TranslationFolder::readAllTexts(const QString &folder) {
    Json texts = Json::object();
    for (const QFileInfo &file : translationFiles(folder)) {
        try {
            // The right side of the assignment is evaluated first, so a file that fails to read
            // leaves no empty member behind.
            texts[file.fileName().toStdString()] =
                toJson(decodeText(file.fileName(), readFile(file.filePath())));
        } catch (const KordalError &error) {
            console(u"Error reading translation file "_s + file.filePath() + u": "_s + errorText(error));
        }
    }
    return texts;
}

QByteArray TranslationFolder::readFile(const QString &path) {
    Q_ASSERT(onMainThread());
    return currentReader()(path);
}

TranslationFolder::ScopedReader::ScopedReader(Reader reader)
    : _previous(std::exchange(currentReader(), std::move(reader))) {
    Q_ASSERT(onMainThread());
}

TranslationFolder::ScopedReader::~ScopedReader() {
    // Scopes that overlap must end in reverse order, as each puts back the reader it found at its
    // start.
    currentReader() = std::move(_previous);
}

bool TranslationFolder::isAcceptableName(QStringView name) {
    // The separators would let a name such as "../app.arb" leave the folder, a colon can name a
    // drive or a stream on Windows, and a NUL would end the path early in system calls.
    return name.endsWith(arbSuffix) && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(u':') && !name.contains(QChar(u'\0'));
}

TranslationFolder::Lookup TranslationFolder::locate(const QString &name) {
    // Refused before any path is built, so an unacceptable name never reaches the file system.
    if (!isAcceptableName(name))
        return {Lookup::Outcome::InvalidName, {}};
    // The name joins the folder as it is: having no separator, it stays inside the folder.
    for (const QString &folder : candidateFolders()) {
        const QString path = folder + u'/' + name;
        if (isServable(QFileInfo(path), folder))
            return {Lookup::Outcome::Found, path};
    }
    return {Lookup::Outcome::NotFound, {}};
}

QString TranslationFolder::decodeText(const QString &fileName, const QByteArray &bytes) {
    // Strict decoding comes first so that damaged bytes are reported on the console; the lenient
    // decoding below would replace them silently.
    try {
        return decodeUtf8Strict(bytes);
    } catch (const FormatError &error) {
        console(u"ApiRoutes: UTF-8 decode failed for "_s + fileName + u", trying with allowMalformed: "_s +
                errorText(error));
        return QString::fromUtf8(bytes);
    }
}
