/*
 * Converts translation entries to and from plain values and reads files, so that tests can compare
 * whole results at once.
 */
#include "translation_samples.h"

#include "support/temporary_working_directory.h"

#include <QDir>
#include <QFile>

ArbEntries entriesOf(std::initializer_list<std::pair<QString, QString>> pairs) {
    ArbEntries result;
    for (const auto &[key, text] : pairs)
        result.set(key, text);
    return result;
}

// Sorting by name gives a stable order to compare.
QStringList corruptCopies(const TemporaryWorkingDirectory &folder) {
    return QDir(folder.path(QStringLiteral("lib/l10n/items")))
        .entryList({QStringLiteral("app_he.arb.corrupt-*")}, QDir::Files, QDir::Name);
}

QStringList pairsOf(const ArbEntries &entries) {
    QStringList pairs;
    for (const auto &[key, text] : entries)
        pairs.append(key + u'=' + text);
    return pairs;
}

QByteArray goldenFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Takes off one line feed only: "a\n\n" becomes "a\n", so a blank last line still counts.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}
