#pragma once

#include "printer_profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct RukItem;
struct RukOrder;

// The code-page label documents: ESC/POS commands with text in a Hebrew code page. Each document is one
// job; the builders keep nothing between calls.
class LabelBuilder {
public:
    LabelBuilder() = delete;

    static QByteArray buildItemLabel(int codePage, const QString &customerName, const RukItem &item,
                                     const QString &method, const QString &orderNumber,
                                     const PrinterProfile &profile);
    // Every item's label `copies` times in a row, in item order; none for copies of 0 or less.
    static QList<QByteArray> buildOrderLabels(const RukOrder &order, int codePage, int copies,
                                              const PrinterProfile &profile);
    static QByteArray buildTestLabel(int codePage, const PrinterProfile &profile);
    // One block per candidate code page, each naming its index, so the technician can tell which one
    // prints Hebrew. Always code-page text, whatever the profile's render mode; leaves code page 48 set.
    static QByteArray buildDiagnosisLabel(const PrinterProfile &profile);

    static QByteArray cutBytes(CutMode mode);
    // "delivery", "takeaway" and "inplace" in Hebrew (exact match); "" for anything else. Shared with the
    // raster labels.
    static QString _methodLabel(const QString &method);
};
