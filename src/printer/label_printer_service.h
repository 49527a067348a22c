#pragma once

#include "printer_config.h"
#include "tcp_printer_transport.h"

#include <QCoroTask>
#include <QDebug>
#include <QString>
#include <QStringList>

struct RukItem;
struct RukOrder;

// What printing an order's labels gave: the number of jobs, how many went out, and the message of
// every failed job in job order (repeats kept).
struct OrderPrintResult {
    int total = 0;
    int successCount = 0;
    QStringList errors{};

    // "הודפסו N תוויות בהצלחה" without errors; "ההדפסה נכשלה (<first error>)" when nothing went out;
    // else "הודפסו N מתוך M תוויות. שגיאות: " and every error joined by ", ".
    QString summaryMessage() const;

    bool operator==(const OrderPrintResult &) const = default;
};

QDebug operator<<(QDebug debug, const OrderPrintResult &result);

// The entry point of all printing: builds the labels the configured profile asks for (raster images
// for a raster profile, else text in the configured code page) and sends them through the transport.
// Callers make one for each action from the configuration of that moment and drop it; none of its
// operations checks PrinterConfig::isValid. Every printer or network fault comes back as a
// PrintFailure; a label that cannot be drawn ("Failed to rasterize label image") is thrown before
// anything is sent. Each task copies what it needs at its start, so the service may go meanwhile.
class LabelPrinterService {
public:
    LabelPrinterService(PrinterConfig config, TcpPrinterTransport transport);

    const PrinterConfig &config() const { return _config; }
    const TcpPrinterTransport &transport() const { return _transport; }

    // One label for the item, sent once whatever the configured copies.
    QCoro::Task<PrintResult> printItemLabel(RukOrder order, RukItem item) const;
    // Every item's label, copies times each, over one connection.
    QCoro::Task<OrderPrintResult> printOrderLabels(RukOrder order) const;
    QCoro::Task<PrintResult> testPrint() const;
    // The code-page sheet, whatever the profile's render mode: it exists to find a working code page.
    QCoro::Task<PrintResult> diagnosisPrint() const;

private:
    static QCoro::Task<PrintResult> _printItemLabel(PrinterConfig config, TcpPrinterTransport transport,
                                                    RukOrder order, RukItem item);
    static QCoro::Task<OrderPrintResult> _printOrderLabels(PrinterConfig config,
                                                           TcpPrinterTransport transport, RukOrder order);
    static QCoro::Task<PrintResult> _testPrint(PrinterConfig config, TcpPrinterTransport transport);

    PrinterConfig _config;
    TcpPrinterTransport _transport;
};
