/*
 * Runs the printing service against a fake printer on loopback and compares the bytes received
 * with what the label builders give for the same input. The builders serve as the reference, so
 * these tests show which builder, code page and number of copies the service chooses, not how a
 * label looks. Each print runs inside runCoroutine, and the recorded connections are examined
 * after it has finished. The failure switch of the rasterizer is shared by all tests and is
 * therefore reset in cleanup.
 */
#include "printer/label_printer_service.h"

#include "escpos_dump.h"
#include "models/ruk_order.h"
#include "printer/label_builder.h"
#include "printer/raster_label_builder.h"
#include "support/coro_test.h"
#include "support/fake_label_printer.h"
#include "support/loopback_only_network.h"
#include "support/test_main.h"

#include <QHostAddress>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

RukItem item(const QString &name) {
    RukItem result;
    result.name = name;
    SubItem cheese;
    cheese.name = u"גבינה"_s;
    cheese.included = true;
    result.mandatory = {Question{u"תוספת"_s, true, {cheese}}};
    return result;
}

// No order id: the labels carry the invoice id.
RukOrder order(int itemCount) {
    RukOrder result;
    result.invoiceId = u"INV-7"_s;
    result.customerName = u"דנה"_s;
    result.method = u"delivery"_s;
    // Names are numbered from 1, so two items give different labels and a swap shows in the bytes.
    // A count of 0 gives an order with a head and no items.
    for (int index = 0; index < itemCount; ++index)
        result.items.append(item(u"פריט "_s + QString::number(index + 1)));
    return result;
}

// Pauses of 5 ms keep the tests short, as the prints really wait them out.
TcpPrinterTransport quickTransport() {
    return TcpPrinterTransport({.jobGap = 5ms, .closeDelay = 5ms}, {});
}

// The code page is set here apart from the profile, so a test can tell which of the two the
// service used.
PrinterConfig configFor(quint16 port, const QString &profileId, int copies = 1) {
    return {.enabled = true,
            .ip = u"127.0.0.1"_s,
            .port = port,
            .copies = copies,
            .profileId = profileId,
            .codepage = 15};
}

// A prefix is enough where part of the token is open, such as the height in "RASTER 72x".
bool hasToken(const QStringList &tokens, const QString &prefix) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const QString &token) { return token.startsWith(prefix); });
}

} // namespace

class TestLabelPrinterService : public QObject {
    Q_OBJECT

private slots:
    void init() { _network = std::make_unique<LoopbackOnlyNetwork>(); }
    void cleanup() {
        // A failed check returns early from its test, but cleanup still runs, so the switch cannot
        // stay on for the next test.
        TextRasterRenderer::setReadBackFailsForTesting(false);
        verifyNothingDiverted(std::move(_network));
    }

    void rasterItemLabelIsOneImage();
    void itemLabelIgnoresCopies();
    void testAndDiagnosisUnderRasterProfile();
    void orderLabelsCountResults();
    void refusedOrderKeepsEveryError();
    void rasterFailurePassesThroughBeforeConnecting();
    void summaryForms_data();
    void summaryForms();

private:
    std::unique_ptr<LoopbackOnlyNetwork> _network;
};

void TestLabelPrinterService::rasterItemLabelIsOneImage() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    const RukOrder sample = order(1);
    const PrinterConfig config = configFor(printer.port(), u"raster"_s);
    // Starts as a failure, so a result that is not assigned cannot pass for a success.
    PrintResult result = PrintFailure{};
    QByteArray expected;
    runCoroutine([&]() -> QCoro::Task<> {
        // The temporary service lives to the end of the whole co_await expression and so outlasts
        // the call that is suspended on it.
        result = co_await LabelPrinterService(config, quickTransport())
                     .printItemLabel(sample, sample.items.first());
        // Built from the single values the service has to pick out of the order, with the invoice
        // id in the place of the order number.
        expected = co_await RasterLabelBuilder::buildItemLabel(u"דנה"_s, sample.items.first(), u"delivery"_s,
                                                               u"INV-7"_s, config.profile());
    });
    QCOMPARE(result, PrintResult(PrintSuccess{}));
    QCOMPARE(printer.connections().size(), 1);
    const QByteArray received = printer.connections().first().bytes;
    QCOMPARE(received, expected);
    const QStringList tokens = EscPosDump::tokens(received);
    QCOMPARE(tokens.first(), u"INIT"_s);
    QVERIFY(hasToken(tokens, u"RASTER 72x"_s));
    // The text is part of the image, so neither a code page nor a text command may remain in the
    // stream.
    QVERIFY(!hasToken(tokens, u"CP "_s));
    QVERIFY(!hasToken(tokens, u"TEXT "_s));
}

// A tapped item prints once, in the configured code page (not the profile's).
void TestLabelPrinterService::itemLabelIgnoresCopies() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    const RukOrder sample = order(2);
    const PrinterConfig config = configFor(printer.port(), u"sewoo"_s, 3);
    PrintResult result = PrintFailure{};
    runCoroutine([&]() -> QCoro::Task<> {
        // Printing the second item shows that the service uses the item it is given and not the
        // first of the order. With copies set to 3, one label's bytes must still be all that
        // arrives.
        result =
            co_await LabelPrinterService(config, quickTransport()).printItemLabel(sample, sample.items[1]);
    });
    QCOMPARE(result, PrintResult(PrintSuccess{}));
    QCOMPARE(printer.connections().size(), 1);
    QCOMPARE(printer.connections().first().bytes,
             LabelBuilder::buildItemLabel(15, u"דנה"_s, sample.items[1], u"delivery"_s, u"INV-7"_s,
                                          config.profile()));
    QVERIFY(EscPosDump::tokens(printer.connections().first().bytes).contains(u"CP 15"_s));
}

void TestLabelPrinterService::testAndDiagnosisUnderRasterProfile() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    const LabelPrinterService service(configFor(printer.port(), u"raster"_s), quickTransport());
    runCoroutine([&]() -> QCoro::Task<> {
        const auto testPrintResult = co_await service.testPrint();
        // QCOMPARE leaves on failure with a plain return, which a coroutine does not allow, hence
        // CO_COMPARE inside this body.
        CO_COMPARE(testPrintResult, PrintResult(PrintSuccess{}));
        const auto diagnosisResult = co_await service.diagnosisPrint();
        CO_COMPARE(diagnosisResult, PrintResult(PrintSuccess{}));
    });
    // Each print makes its own connection, so connection 0 is the test label and connection 1 the
    // diagnosis.
    QCOMPARE(printer.connections().size(), 2);
    const QStringList test = EscPosDump::tokens(printer.connections()[0].bytes);
    QVERIFY(hasToken(test, u"RASTER 72x"_s));
    QVERIFY(!hasToken(test, u"CP "_s));
    const QByteArray diagnosis = printer.connections()[1].bytes;
    // The diagnosis stays a text document with code page commands under the raster profile too,
    // while the test label becomes an image.
    QCOMPARE(diagnosis, LabelBuilder::buildDiagnosisLabel(PrinterProfile::fromId(u"raster"_s)));
    QVERIFY(hasToken(EscPosDump::tokens(diagnosis), u"CP "_s));
    QVERIFY(!hasToken(EscPosDump::tokens(diagnosis), u"RASTER"_s));
}

void TestLabelPrinterService::orderLabelsCountResults() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    const RukOrder sample = order(2);
    const PrinterConfig config = configFor(printer.port(), u"sewoo"_s, 2);
    OrderPrintResult printed;
    OrderPrintResult empty;
    runCoroutine([&]() -> QCoro::Task<> {
        const LabelPrinterService service(config, quickTransport());
        printed = co_await service.printOrderLabels(sample);
        empty = co_await service.printOrderLabels(order(0));
    });
    // Two items with two copies each make 4 labels.
    QCOMPARE(printed, (OrderPrintResult{.total = 4, .successCount = 4}));
    // Counted after both orders have run, so a connection opened for the empty order would make
    // this 2. The four labels share one connection and follow each other with nothing between
    // them.
    QCOMPARE(printer.connections().size(), 1);
    QCOMPARE(printer.connections().first().bytes,
             LabelBuilder::buildOrderLabels(sample, 15, 2, config.profile()).join());
    // No items: nothing to send and no connection.
    QCOMPARE(empty, OrderPrintResult{});
    QCOMPARE(empty.summaryMessage(), u"הודפסו 0 תוויות בהצלחה"_s);
}

void TestLabelPrinterService::refusedOrderKeepsEveryError() {
    const quint16 port = closedLoopbackPort();
    OrderPrintResult printed;
    runCoroutine([&]() -> QCoro::Task<> {
        printed = co_await LabelPrinterService(configFor(port, u"sewoo"_s, 2), quickTransport())
                      .printOrderLabels(order(2));
    });
    const QString refused = TcpPrinterTransport::connectionFailureMessage(u"Connection refused"_s);
    // Each of the 2 × 2 labels gets its own error, even though the four texts are the same. The
    // summary below shows the text once.
    QCOMPARE(printed, (OrderPrintResult{.total = 4, .successCount = 0, .errors = QStringList(4, refused)}));
    QCOMPARE(printed.summaryMessage(), u"ההדפסה נכשלה ("_s + refused + u')');
}

void TestLabelPrinterService::rasterFailurePassesThroughBeforeConnecting() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    // Set before the service is used, so that both calls meet the failure.
    TextRasterRenderer::setReadBackFailsForTesting(true);
    const RukOrder sample = order(1);
    const LabelPrinterService service(configFor(printer.port(), u"raster"_s), quickTransport());
    QStringList failures;
    runCoroutine([&]() -> QCoro::Task<> {
        // Each call has its own try block, so the order is still tried after the item label has
        // thrown. Unlike a refused connection, which comes back as a result, this failure arrives
        // as an exception.
        try {
            co_await service.printItemLabel(sample, sample.items.first());
        } catch (const KordalError &error) {
            failures.append(error.text());
        }
        try {
            co_await service.printOrderLabels(sample);
        } catch (const KordalError &error) {
            failures.append(error.text());
        }
    });
    QCOMPARE(failures, QStringList(2, u"Exception: Failed to rasterize label image"_s));
    // The listening printer saw no client, so the image is made before a connection is opened.
    QVERIFY(printer.connections().isEmpty());
}

void TestLabelPrinterService::summaryForms_data() {
    QTest::addColumn<OrderPrintResult>("result");
    QTest::addColumn<QString>("summary");
    QTest::newRow("all printed") << OrderPrintResult{.total = 3, .successCount = 3}
                                 << u"הודפסו 3 תוויות בהצלחה"_s;
    // With nothing printed, the summary gives the first error and leaves out the second.
    QTest::newRow("nothing printed") << OrderPrintResult{.total = 2,
                                                         .successCount = 0,
                                                         .errors = {u"א"_s, u"ב"_s}}
                                     << u"ההדפסה נכשלה (א)"_s;
    // Here all errors are listed: 5 − 2 = 3 failed labels give three entries, although the texts
    // are equal.
    QTest::newRow("some printed, repeats kept")
        << OrderPrintResult{.total = 5, .successCount = 2, .errors = {u"א"_s, u"א"_s, u"א"_s}}
        << u"הודפסו 2 מתוך 5 תוויות. שגיאות: א, א, א"_s;
}

void TestLabelPrinterService::summaryForms() {
    QFETCH(OrderPrintResult, result);
    QFETCH(QString, summary);
    QCOMPARE(result.summaryMessage(), summary);
}

KORDAL_TEST_MAIN(TestLabelPrinterService)
#include "tst_label_printer_service.moc"
