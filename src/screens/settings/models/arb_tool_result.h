#pragma once

#include "arb/ordered_map.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

// What the result dialog of a translation-file tool (the reference download, the repair of the root
// set, the repair of the Arabic file) says about the tool's map of file name to status: which files
// succeeded, the title and the summary line. Pure, so tested without pixels.
namespace ArbToolResult {

// One tool's texts.
struct Texts {
    // The progress dialog's line.
    QString progress;
    // A status holding one of them is a success.
    QStringList successMarkers;
    QString failureTitle;
    QString successTitle;
    // Between the two counts of the summary.
    QString successWord;
    // Of the message when the tool itself fails.
    QString failurePrefix;
};

const Texts &download();
const Texts &repair();
// As the repair, but a file that needed no repair counts as a success too: it is sound.
const Texts &arabicRepair();

struct Row {
    QString file;
    QString status;
    bool success = false;
    friend bool operator==(const Row &, const Row &) = default;
};

struct Summary {
    QString title;
    QString summary;
    // One per entry, in the map's order.
    QList<Row> rows;
    int successes = 0;
    int failures = 0;
    friend bool operator==(const Summary &, const Summary &) = default;
};

Summary summarize(const OrderedMap<QString> &statuses, const Texts &texts);

QDebug operator<<(QDebug debug, const Row &row);

} // namespace ArbToolResult
