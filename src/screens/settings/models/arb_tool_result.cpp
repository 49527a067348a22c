/*
 * Turns a tool's map of file to status into the rows, counts and texts of its result dialog. A
 * status is free text, so summarize judges success by looking for the marker phrases in the Texts
 * it is given. Each of the three Texts is built at its first call and shared from then on, so the
 * returned references stay valid.
 */
#include "arb_tool_result.h"

#include <QDebugStateSaver>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ArbToolResult {

namespace {

// Both repair tools match on this phrase; if the statuses are worded differently, their files
// count as failed.
const QString repaired = u"תוקן בהצלחה"_s;

} // namespace

const Texts &download() {
    static const Texts texts{.progress = u"מסנכרן שפות מהענן..."_s,
                             .successMarkers = {u"הושלמה בהצלחה"_s},
                             .failureTitle = u"סנכרון נכשל"_s,
                             .successTitle = u"סנכרון הושלם"_s,
                             .successWord = u" הצליחו, "_s,
                             .failurePrefix = u"שגיאה בסנכרון: "_s};
    return texts;
}

const Texts &repair() {
    static const Texts texts{.progress = u"מתקן קבצי ARB..."_s,
                             .successMarkers = {repaired},
                             .failureTitle = u"תיקון נכשל"_s,
                             .successTitle = u"תיקון הושלם"_s,
                             .successWord = u" תוקנו, "_s,
                             .failurePrefix = u"שגיאה בתיקון: "_s};
    return texts;
}

const Texts &arabicRepair() {
    static const Texts texts{.progress = u"מתקן encoding ערבית..."_s,
                             .successMarkers = {repaired, u"קובץ תקין - לא נדרש תיקון"_s},
                             .failureTitle = u"תיקון נכשל"_s,
                             .successTitle = u"תיקון הושלם"_s,
                             .successWord = u" תוקנו, "_s,
                             .failurePrefix = u"שגיאה בתיקון encoding: "_s};
    return texts;
}

Summary summarize(const OrderedMap<QString> &statuses, const Texts &texts) {
    Summary summary;
    for (const auto &[file, status] : statuses) {
        // The marker may stand anywhere in the status, but letter for letter. A status without
        // one, an empty one included, is a failure.
        const bool success =
            std::any_of(texts.successMarkers.cbegin(), texts.successMarkers.cend(),
                        [&status](const QString &marker) { return status.contains(marker); });
        summary.rows.append({.file = file, .status = status, .success = success});
        summary.successes += success ? 1 : 0;
    }
    // Counted as the remainder, so both counts add up to the entries: 5 statuses with 3 matches
    // leave 2 failures.
    summary.failures = int(statuses.size()) - summary.successes;
    // One success is enough for the success title, even beside four failures. An empty map gets
    // the failure title with both counts 0.
    summary.title = summary.successes < 1 ? texts.failureTitle : texts.successTitle;
    // The words bring their own spaces: 3 and 2 with the download's texts read "סיכום: 3 הצליחו, 2
    // נכשלו".
    summary.summary = u"סיכום: "_s + QString::number(summary.successes) + texts.successWord +
                      QString::number(summary.failures) + u" נכשלו"_s;
    return summary;
}

QDebug operator<<(QDebug debug, const Row &row) {
    // Gives the caller's stream its spacing back after nospace.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "Row(" << row.file << ", " << row.status << ", " << row.success << ')';
    return debug;
}

} // namespace ArbToolResult
