/*
 * Puts a sync outcome into words, as a sentence through toString() and field by field for debug
 * output.
 */
#include "sync_result.h"

using namespace Qt::Literals::StringLiterals;

QString SyncResult::toString() const {
    if (success)
        return u"Sync completed: %1 items added, %2 items translated"_s.arg(itemsAdded).arg(itemsTranslated);
    return u"Sync failed: "_s + error.value_or(u"Unknown error"_s);
}

QDebug operator<<(QDebug debug, const SyncResult &result) {
    // Restores the caller's stream settings on return, so nospace() does not carry over to what is
    // printed next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "SyncResult(added " << result.itemsAdded << ", translated " << result.itemsTranslated
                    << ", success " << result.success << ", error " << result.error.value_or(u"none"_s)
                    << ')';
    return debug;
}
