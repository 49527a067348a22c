#pragma once

#include "arb/ordered_map.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// Repairs the three files of the root set ("app_he.arb", "app_en.arb", "app_ar.arb" in lib/l10n): reads
// each even when it is not valid UTF-8, drops garbage and duplicate keys, normalises the others, strips
// control characters from the texts and writes the file back, after backing up the bytes it replaces.
// The item set is not touched. Progress goes to the console only.
class ArbFileFixer {
public:
    // File name to Hebrew status, in the order he, en, ar. Never fails; only a repaired file's status
    // holds "תוקן בהצלחה".
    static QCoro::Task<OrderedMap<QString>> fixAllArbFiles();

    // Groups of keys that normalise alike, in file order, each of at least two keys; "@" keys never
    // join one. Each key is normalised once.
    static QList<QStringList> _findSimilarKeys(const QStringList &keys);
    // The text without code points below 32 other than tab, line feed and carriage return, and
    // without surrogates that are not part of a pair.
    static QString _cleanStringValue(const QString &text);

    // One file's repair with its status; store thread.
    static QString fixFile(const QString &path, const QString &languageCode);
};
