#pragma once

#include "printer_profile.h"
#include "text_raster_renderer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

struct RukItem;
struct RukOrder;

// The raster label documents, for printers without a usable Hebrew code page: every text is drawn right
// to left and sent as an image, so no code-page, justification or print-mode command is ever sent.
// Each builder throws KordalError "Failed to rasterize label image" when a label cannot be drawn; then
// no job is given at all.
class RasterLabelBuilder {
public:
    RasterLabelBuilder() = delete;

    static QCoro::Task<QByteArray> buildItemLabel(QString customerName, RukItem item, QString method,
                                                  QString orderNumber, PrinterProfile profile);
    // Each item drawn once, its bytes repeated `copies` times in a row; none for copies of 0 or less
    // (the items are still drawn). One label per turn of the event loop, so a long order never holds
    // the loop for longer than one label takes.
    static QCoro::Task<QList<QByteArray>> buildOrderLabels(RukOrder order, int copies,
                                                           PrinterProfile profile);
    static QCoro::Task<QByteArray> buildTestLabel(PrinterProfile profile);

    // The lines of an item label, every one right-aligned.
    static QList<RasterLine> itemLines(const QString &customerName, const RukItem &item,
                                       const QString &method, const QString &orderNumber);

private:
    friend struct RasterLabelBuilderTestAccess;

    // Initialise, the raster image, the feed and the profile's cut.
    static QCoro::Task<QByteArray> _assemble(QList<RasterLine> lines, PrinterProfile profile);
};
