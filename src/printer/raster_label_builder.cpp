/*
 * Builds print jobs whose text is an image. Item data becomes a list of styled lines, the renderer
 * turns the lines into raster bytes, and _assemble wraps those in the printer commands that start,
 * feed and cut. Order labels go through the single-item builder, and the test label joins at
 * _assemble, so all share the same framing. The coroutines take their arguments by value because
 * they can outlive the caller's own objects while suspended.
 */
#include "raster_label_builder.h"

#include "escpos_commands.h"
#include "label_builder.h"
#include "label_content.h"
#include "models/ruk_order.h"

#include <QCoroTimer>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qreal customerSize = 52;
constexpr qreal orderLineSize = 28;
constexpr qreal itemSize = 42;
constexpr qreal detailSize = 30;

RasterLine rightAligned(QString text, qreal size, bool bold = false) {
    return {std::move(text), size, bold, Qt::AlignRight, false};
}

} // namespace

QList<RasterLine> RasterLabelBuilder::itemLines(const QString &customerName, const RukItem &item,
                                                const QString &method, const QString &orderNumber) {
    QList<RasterLine> lines{rightAligned(LabelContent::customerLine(customerName), customerSize, true)};
    const QString orderLine = LabelContent::orderLine(method, orderNumber);
    // The order line is optional: when it comes back empty, the divider follows the customer name
    // directly, with no blank row between.
    if (!orderLine.isEmpty())
        lines.append(rightAligned(orderLine, orderLineSize));
    lines.append(RasterLine::divider());
    lines.append(rightAligned(LabelContent::itemTitle(item), itemSize, true));
    for (const QString &answer : LabelContent::includedAnswers(item))
        lines.append(rightAligned(u"• "_s + answer, detailSize));
    const QStringList commentLines = LabelContent::commentLines(item);
    // The second divider belongs to the comments and is left out with them, so a label without
    // comments does not end in a stray rule.
    if (!commentLines.isEmpty()) {
        lines.append(RasterLine::divider());
        for (const QString &line : commentLines)
            lines.append(rightAligned(line, detailSize));
    }
    return lines;
}

QCoro::Task<QByteArray> RasterLabelBuilder::buildItemLabel(QString customerName, RukItem item, QString method,
                                                           QString orderNumber, PrinterProfile profile) {
    co_return co_await _assemble(itemLines(customerName, item, method, orderNumber), std::move(profile));
}

QCoro::Task<QList<QByteArray>> RasterLabelBuilder::buildOrderLabels(RukOrder order, int copies,
                                                                    PrinterProfile profile) {
    const LabelContent::OrderFields fields = LabelContent::orderFields(order);
    QList<QByteArray> jobs;
    // Reserves the final size, for example 3 items with 2 copies give 6 jobs. A count of 0 or less
    // skips this, and the copy loop below then adds nothing.
    if (copies > 0)
        jobs.reserve(order.items.size() * copies);
    bool first = true;
    // The reference stays good across the suspensions below because order is a parameter kept in
    // the coroutine's own frame.
    for (const RukItem &item : order.items) {
        // Give the event loop a turn between labels: drawing one takes milliseconds.
        if (!first)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        first = false;
        // The profile is copied here, not moved, as the next item needs it again. A throw from the
        // drawing leaves before co_return, so labels already collected are dropped too.
        const QByteArray label =
            co_await buildItemLabel(fields.customerName, item, fields.method, fields.orderNumber, profile);
        // Copies stay together: items A and B with 2 copies give A, A, B, B. QByteArray shares its
        // data, so a repeat costs no second image.
        for (int copy = 0; copy < copies; ++copy)
            jobs.append(label);
    }
    co_return jobs;
}

QCoro::Task<QByteArray> RasterLabelBuilder::buildTestLabel(PrinterProfile profile) {
    QList<RasterLine> lines;
    lines << rightAligned(u"בדיקת הדפסה"_s, 52, true) << rightAligned(u"Kordal POS"_s, 30, true)
          << RasterLine::divider() << rightAligned(u"עברית כתמונה — תקין"_s, 34);
    co_return co_await _assemble(std::move(lines), std::move(profile));
}

QCoro::Task<QByteArray> RasterLabelBuilder::_assemble(QList<RasterLine> lines, PrinterProfile profile) {
    QByteArray out = EscPosCommands::initialize();
    // The order matters: initialising comes before the image so that it cannot undo anything set
    // for it, and the feed comes before the cut so the paper advances first.
    out += co_await renderRasterBytes(std::move(lines));
    out += EscPosCommands::feedLines();
    out += LabelBuilder::cutBytes(profile.cutMode);
    co_return out;
}
