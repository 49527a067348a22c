/*
 * Checks the fake printer itself by connecting real sockets to it over loopback, once for each way
 * of behaving: reading to the end, aborting after a set number of bytes, and not reading. The
 * printer has to listen before a client can ask for its port. Each test gets a fresh
 * LoopbackOnlyNetwork, which cleanup hands over for a final check.
 */
#include "support/fake_label_printer.h"
#include "support/loopback_only_network.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class TestFakeLabelPrinter : public QObject {
    Q_OBJECT

private slots:
    void init() { _network = std::make_unique<LoopbackOnlyNetwork>(); }
    void cleanup() { verifyNothingDiverted(std::move(_network)); }

    void recordsBytesInOrderAndTheClose();
    void abortsAfterTheGivenBytes();
    void neverReadLeavesBytesUnsent();

private:
    std::unique_ptr<LoopbackOnlyNetwork> _network;
};

void TestFakeLabelPrinter::recordsBytesInOrderAndTheClose() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    // Created before the client closes, because a spy does not see signals sent before it existed.
    QSignalSpy closed(&printer, &FakeLabelPrinter::connectionClosed);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, printer.port());
    QVERIFY(client.waitForConnected(5000));
    client.write("first ");
    QVERIFY(client.waitForBytesWritten(5000));
    // Waiting for the six bytes of "first " keeps the two writes from arriving as one, which the
    // check for two arrivals relies on. Until the printer has accepted, value(0) gives a default
    // connection with no bytes.
    QTRY_COMPARE_WITH_TIMEOUT(printer.connections().value(0).bytes.size(), 6, 5000);
    client.write("second");
    client.disconnectFromHost();
    QVERIFY(closed.wait(5000));

    QCOMPARE(printer.connections().size(), 1);
    const FakeLabelPrinter::Connection &connection = printer.connections().first();
    QCOMPARE(connection.bytes, QByteArray("first second"));
    QVERIFY(connection.arrivals.size() >= 2);
    QVERIFY(connection.arrivalOf(0) <= connection.arrivalOf(6));
    // Byte 6 is the first of "second" and byte 11 the last of the twelve, so the close may not be
    // stamped earlier than the final data. closedAt is tested for a value before it is read.
    QVERIFY(connection.closedAt && *connection.closedAt >= connection.arrivalOf(11));
    QVERIFY(*connection.closedAt <= printer.now());
}

void TestFakeLabelPrinter::abortsAfterTheGivenBytes() {
    FakeLabelPrinter printer(FakeLabelPrinter::Mode::readThenAbort, 4);
    QVERIFY(printer.listen());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, printer.port());
    QVERIFY(client.waitForConnected(5000));
    // Waited for on the event loop: the printer reads on it too.
    QSignalSpy disconnected(&client, &QTcpSocket::disconnected);
    client.write("abcdefgh");
    QVERIFY(disconnected.wait(5000));
    // The limit of 4 cuts the eight bytes sent: "efgh" must not be recorded, even if it came in
    // the same packet.
    QCOMPARE(printer.connections().first().bytes, QByteArray("abcd"));
    QVERIFY(printer.connections().first().closedAt);
}

// A stream larger than the kernel's loopback buffers stays partly in the sender's hands.
void TestFakeLabelPrinter::neverReadLeavesBytesUnsent() {
    FakeLabelPrinter printer(FakeLabelPrinter::Mode::neverRead);
    QVERIFY(printer.listen());
    QSignalSpy opened(&printer, &FakeLabelPrinter::connectionOpened);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, printer.port());
    QVERIFY(client.waitForConnected(5000));
    // waitForConnected does not run the event loop, so the printer gets to accept the connection
    // during this wait.
    QVERIFY(opened.wait(5000));
    client.write(QByteArray(32 * 1024 * 1024, 'x'));
    // The kernel takes what its buffers hold; then nothing moves for a while.
    while (client.waitForBytesWritten(300)) {
    }
    // The loop ends once 300 ms pass without progress, and what is left then sits in the socket's
    // own buffer.
    QVERIFY(client.bytesToWrite() > 0);
    QCOMPARE(printer.connections().size(), 1);
    QVERIFY(printer.connections().first().bytes.isEmpty());
    // Drops the unsent bytes. disconnectFromHost would first wait for them to be written, and this
    // printer does not read them.
    client.abort();
}

KORDAL_TEST_MAIN(TestFakeLabelPrinter)
#include "tst_fake_label_printer.moc"
