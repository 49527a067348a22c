/*
 * Takes a print request through two steps: building the job bytes, then handing them to the
 * transport. The public methods pass copies of the configuration and transport to static
 * coroutines, which use nothing of the service object once they run. Raster labels are awaited
 * because drawing them is asynchronous, while code-page labels are built on the spot. For a whole
 * order, the separate job results are condensed into one OrderPrintResult.
 */
#include "label_printer_service.h"

#include "label_builder.h"
#include "label_content.h"
#include "models/ruk_order.h"
#include "raster_label_builder.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The one test that chooses between the two builders; diagnosisPrint does not consult it.
bool isRaster(const PrinterProfile &profile) {
    return profile.renderMode == PrinterRenderMode::raster;
}

} // namespace

QString OrderPrintResult::summaryMessage() const {
    // This branch also covers an order that gave no jobs, which reads as 0 labels printed
    // successfully.
    if (errors.isEmpty())
        return u"הודפסו "_s + QString::number(successCount) + u" תוויות בהצלחה"_s;
    // Only the first error is quoted here, whereas the partial case below lists all of them. With
    // 2 of 3 jobs sent, that message names both numbers and the one error.
    if (successCount == 0)
        return u"ההדפסה נכשלה ("_s + errors.first() + u')';
    return u"הודפסו "_s + QString::number(successCount) + u" מתוך "_s + QString::number(total) +
           u" תוויות. שגיאות: "_s + errors.join(u", "_s);
}

QDebug operator<<(QDebug debug, const OrderPrintResult &result) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrderPrintResult(total: " << result.total << ", successCount: " << result.successCount
                    << ", errors: " << result.errors << ')';
    return debug;
}

// Both arguments are taken by value and moved into the members, so later changes to the caller's
// configuration do not reach this service.
LabelPrinterService::LabelPrinterService(PrinterConfig config, TcpPrinterTransport transport)
    : _config(std::move(config))
    , _transport(std::move(transport)) {}

QCoro::Task<PrintResult> LabelPrinterService::printItemLabel(RukOrder order, RukItem item) const {
    // The coroutine is static and takes its arguments by value, so they live in its own frame and
    // not in this object or the caller.
    return _printItemLabel(_config, _transport, std::move(order), std::move(item));
}

QCoro::Task<OrderPrintResult> LabelPrinterService::printOrderLabels(RukOrder order) const {
    return _printOrderLabels(_config, _transport, std::move(order));
}

QCoro::Task<PrintResult> LabelPrinterService::testPrint() const {
    return _testPrint(_config, _transport);
}

QCoro::Task<PrintResult> LabelPrinterService::diagnosisPrint() const {
    // This is a plain function, not a coroutine: the sheet is built during the call and the task
    // of send is returned directly.
    return _transport.send(_config, LabelBuilder::buildDiagnosisLabel(_config.profile()));
}

QCoro::Task<PrintResult> LabelPrinterService::_printItemLabel(PrinterConfig config,
                                                              TcpPrinterTransport transport, RukOrder order,
                                                              RukItem item) {
    const LabelContent::OrderFields fields = LabelContent::orderFields(order);
    // The profile is read from the coroutine's own config parameter, which stays alive across each
    // co_await below.
    const PrinterProfile &profile = config.profile();
    QByteArray job;
    // An exception from drawing leaves the coroutine at this co_await, so send is not reached.
    if (isRaster(profile))
        job = co_await RasterLabelBuilder::buildItemLabel(fields.customerName, item, fields.method,
                                                          fields.orderNumber, profile);
    else
        job = LabelBuilder::buildItemLabel(config.codepage, fields.customerName, item, fields.method,
                                           fields.orderNumber, profile);
    co_return co_await transport.send(config, std::move(job));
}

QCoro::Task<OrderPrintResult>
LabelPrinterService::_printOrderLabels(PrinterConfig config, TcpPrinterTransport transport, RukOrder order) {
    // As in _printItemLabel, the profile comes from the coroutine's own copy of the configuration.
    const PrinterProfile &profile = config.profile();
    QList<QByteArray> jobs;
    if (isRaster(profile))
        jobs = co_await RasterLabelBuilder::buildOrderLabels(order, config.copies, profile);
    else
        jobs = LabelBuilder::buildOrderLabels(order, config.codepage, config.copies, profile);
    // All labels are built before the first is sent, so a drawing error on the last item stops the
    // whole order and not just its own label.
    const QList<PrintResult> results = co_await transport.sendBatch(config, jobs);
    OrderPrintResult outcome;
    // The total counts jobs, not items: three items with two copies each give 6.
    outcome.total = int(jobs.size());
    for (const PrintResult &result : results) {
        // A result is either a failure with a message or a success, so each one adds to exactly
        // one of the two tallies. Equal messages are not merged.
        if (const auto *failure = std::get_if<PrintFailure>(&result))
            outcome.errors.append(failure->message);
        else
            ++outcome.successCount;
    }
    co_return outcome;
}

// Follows the profile's render mode like a real label, so it exercises the same kind of output.
QCoro::Task<PrintResult> LabelPrinterService::_testPrint(PrinterConfig config,
                                                         TcpPrinterTransport transport) {
    const PrinterProfile &profile = config.profile();
    QByteArray job;
    if (isRaster(profile))
        job = co_await RasterLabelBuilder::buildTestLabel(profile);
    else
        job = LabelBuilder::buildTestLabel(config.codepage, profile);
    co_return co_await transport.send(config, std::move(job));
}
