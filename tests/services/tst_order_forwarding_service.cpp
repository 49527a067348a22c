/*
 * Checks the settings under which an order is not forwarded: the feature switched off, or switched
 * on with the key or the address empty. Each row is saved to a temporary preference store, an
 * empty order is forwarded through a service that reads those settings, and the captured console
 * lines are compared as a whole list.
 */
#include "services/forwarding/order_forwarding_service.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Forwarding itself is checked through the create route (tests/api), with an endpoint that records it.
class TestOrderForwardingService : public QObject {
    Q_OBJECT

private slots:
    void sendsNothingUntilSetUp_data();
    void sendsNothingUntilSetUp();
};

void TestOrderForwardingService::sendsNothingUntilSetUp_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    // Every console line of the forwarding: an attempt to send would write more.
    QTest::addColumn<QStringList>("lines");

    // A loopback address, so that even an attempt to send would stay on this machine.
    const QString url = u"http://127.0.0.1:9/orders"_s;
    const QStringList skipped{u"ExternalApiClient: API URL or Key is empty, skipping send"_s};
    // Address and key are both filled, so the switch alone stops the order, and it does so without
    // a console line.
    QTest::newRow("switched off") << false << url << u"k-123"_s << QStringList();
    QTest::newRow("without a key") << true << url << QString() << skipped;
    QTest::newRow("without an address") << true << QString() << u"k-123"_s << skipped;
}

void TestOrderForwardingService::sendsNothingUntilSetUp() {
    QFETCH(bool, enabled);
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QStringList, lines);

    const TemporaryPreferenceStore preferences;
    QVERIFY(awaitOrFail(preferences.store().setBool(u"external_api_enabled"_s, enabled)));
    QVERIFY(awaitOrFail(preferences.store().setString(u"external_api_url"_s, url)));
    QVERIFY(awaitOrFail(preferences.store().setString(u"external_api_key"_s, key)));
    const OrderForwardingService forwarding(std::make_shared<ScreenSettingsService>());
    // Created after the settings are saved, so the captured lines belong to the forwarding.
    ConsoleCapture console;
    QVERIFY(awaitOrFail(forwarding.forward(RukOrder())));
    QCOMPARE(console.lines(), lines);
}

KORDAL_TEST_MAIN(TestOrderForwardingService)
#include "tst_order_forwarding_service.moc"
