#pragma once

#include "arb/ordered_map.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

// The reference copies of the root set's three files, "/ARB/app_<code>.arb" on the environment's
// reference address: replacing the local files by them, and repairing a local Arabic file whose text
// was decoded with the wrong character set. Every outcome is a Hebrew status per file; progress goes to
// the console only. A local file is replaced only by a copy that passed the operation's checks.
class ArbSyncService {
public:
    // File name to status, in the order he, en, ar. Never fails; only a replaced file's status holds
    // "הושלמה בהצלחה".
    static QCoro::Task<OrderedMap<QString>> syncArbFilesFromCloud();
    // {"app_ar.arb": status}. Never fails.
    static QCoro::Task<OrderedMap<QString>> fixArabicArbEncoding();

    // Whether the text shows UTF-8 read as Latin-1: one of the telltale pairs, or more than 5 % of its
    // UTF-16 units in U+0080..U+00FF other than U+00A0.
    static bool _isMojibake(const QString &text);

    static QUrl referenceUrl(const QString &fileName);
};
