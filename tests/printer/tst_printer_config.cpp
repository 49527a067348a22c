#include "printer/printer_config.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPrinterConfig : public QObject {
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
};

void TestPrinterConfig::validity_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("valid");

    QTest::newRow("usable") << true << u" 192.0.2.10 "_s << 9100 << true;
    QTest::newRow("disabled") << false << u"192.0.2.10"_s << 9100 << false;
    QTest::newRow("blank address") << true << u"   "_s << 9100 << false;
    QTest::newRow("port zero") << true << u"192.0.2.10"_s << 0 << false;
    QTest::newRow("highest port") << true << u"192.0.2.10"_s << 65535 << true;
    QTest::newRow("port too high") << true << u"192.0.2.10"_s << 65536 << false;
}

void TestPrinterConfig::validity() {
    QFETCH(bool, enabled);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, valid);
    PrinterConfig config;
    config.enabled = enabled;
    config.ip = ip;
    config.port = port;
    QCOMPARE(config.isValid(), valid);
}

KORDAL_TEST_MAIN(TestPrinterConfig)
#include "tst_printer_config.moc"
