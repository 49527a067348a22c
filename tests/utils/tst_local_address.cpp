/*
 * Checks that pickLocalIpv4 gives the first IPv4 address in list order that is neither loopback
 * nor link-local, or nothing if there is none. The lists are fixed, so the result does not depend
 * on the machine's own network.
 */
#include "support/test_main.h"
#include "utils/local_address.h"

#include <QHostAddress>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestLocalAddress : public QObject {
    Q_OBJECT

private slots:
    void picksLocalIpv4_data();
    void picksLocalIpv4();
};

void TestLocalAddress::picksLocalIpv4_data() {
    QTest::addColumn<QList<QHostAddress>>("addresses");
    QTest::addColumn<QString>("picked");
    const auto ip = [](const char *text) { return QHostAddress(QString::fromLatin1(text)); };
    QTest::newRow("loopback and link-local skipped")
        << QList<QHostAddress>{ip("127.0.0.1"), ip("169.254.3.4"), ip("fe80::1"), ip("192.168.1.23"),
                               ip("10.0.0.2")}
        << u"192.168.1.23"_s;
    QTest::newRow("IPv6 first") << QList<QHostAddress>{ip("2001:db8::5"), ip("10.1.2.3")} << u"10.1.2.3"_s;
    QTest::newRow("only loopback and link-local")
        << QList<QHostAddress>{ip("127.0.0.1"), ip("::1"), ip("169.254.0.9")} << QString();
    QTest::newRow("none") << QList<QHostAddress>{} << QString();
}

void TestLocalAddress::picksLocalIpv4() {
    QFETCH(QList<QHostAddress>, addresses);
    QFETCH(QString, picked);
    // No address is turned into a null string, which matches the empty expectation of the last two
    // rows.
    QCOMPARE(pickLocalIpv4(addresses).value_or(QString()), picked);
}

KORDAL_TEST_MAIN(TestLocalAddress)
#include "tst_local_address.moc"
