/*
 * Runs the main screen against a fake label printer and checks which print callbacks it offers,
 * what reaches the printer and which message is shown. Each test first writes the printer settings
 * with store(), then builds a source and a screen and starts the source; only then does it ask for
 * the callbacks, which depend on those settings. A callback returns a task that the test awaits,
 * while the outcome for the user arrives separately through transientMessageRequested.
 */
#include "screens/main_screen.h"

#include "models/ruk_order.h"
#include "preferences/preference_store.h"
#include "printer/text_raster_renderer.h"
#include "screens/main_screen_fixture.h"
#include "support/await_or_fail.h"
#include "support/fake_label_printer.h"
#include "support/test_main.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The order holds a single item, which is why a successful print of the whole order reports 1
// label.
RukOrder sampleOrder() {
    RukOrder order;
    order.orderId = u"42"_s;
    order.customerName = u"רון"_s;
    order.method = u"takeaway"_s;
    RukItem burger;
    burger.name = u"המבורגר"_s;
    order.items = {burger};
    return order;
}

struct PrinterSettings {
    bool enabled = true;
    QString ip = u"127.0.0.1"_s;
    int port = 9100;
    bool printOnTap = true;
    QString profile = u"sewoo"_s;
};

// The writes run one after another, and && stops at the first that fails, so true means that all
// five went through. Call it before the source starts, or the screen may load without these
// values.
[[nodiscard]] bool store(const PrinterSettings &settings) {
    PreferenceStore &preferences = PreferenceStore::instance();
    return awaitOrFail(preferences.setBool(u"label_printer_enabled"_s, settings.enabled)) &&
           awaitOrFail(preferences.setString(u"label_printer_ip"_s, settings.ip)) &&
           awaitOrFail(preferences.setInt(u"label_printer_port"_s, settings.port)) &&
           awaitOrFail(preferences.setBool(u"print_single_ruk_on_item_tap"_s, settings.printOnTap)) &&
           awaitOrFail(preferences.setString(u"label_printer_profile"_s, settings.profile));
}

// The one message the screen asked for, as "text | milliseconds".
QString onlyMessage(const QSignalSpy &messages) {
    // Any other count is returned as text, such as "0 messages", so a failed comparison shows what
    // happened and first() is never called on an empty list.
    if (messages.size() != 1)
        return u"%1 messages"_s.arg(messages.size());
    return messages.first().at(0).toString() + u" | "_s +
           QString::number(messages.first().at(1).value<std::chrono::milliseconds>().count());
}

} // namespace

class TestMainScreenPrinting : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }

    void cleanup() {
        // The switch is static and would outlive a test that returns early at a failed check, so
        // it is set back here after every test.
        TextRasterRenderer::setReadBackFailsForTesting(false);
        _world.end();
    }

    void callbacksFollowTheSettings_data();
    void callbacksFollowTheSettings();
    void printsToThePrinterWithItsMessages();
    void refusedPrinterShowsTheFailure();
    void readBackFailureStopsAtTheScreen();
    void screenGoneMeanwhileShowsNothing();

private:
    MainScreenFixture::World _world;
};

// The order callback needs an enabled printer and an IP that is more than spaces; the item
// callback needs print on tap as well. Each of the first four rows breaks one of these conditions,
// and the last meets them all.
void TestMainScreenPrinting::callbacksFollowTheSettings_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("printOnTap");
    QTest::addColumn<bool>("orderCallback");
    QTest::addColumn<bool>("itemCallback");
    QTest::newRow("enabled, empty IP") << true << QString() << true << false << false;
    QTest::newRow("enabled, blank IP") << true << u"   "_s << true << false << false;
    QTest::newRow("print on tap off") << true << u"127.0.0.1"_s << false << true << false;
    QTest::newRow("print on tap, printer disabled") << false << u"127.0.0.1"_s << true << false << false;
    QTest::newRow("both on") << true << u"127.0.0.1"_s << true << true << true;
}

void TestMainScreenPrinting::callbacksFollowTheSettings() {
    QFETCH(bool, enabled);
    QFETCH(QString, ip);
    QFETCH(bool, printOnTap);
    QFETCH(bool, orderCallback);
    QFETCH(bool, itemCallback);
    QVERIFY(store({.enabled = enabled, .ip = ip, .printOnTap = printOnTap}));
    MainScreenFixture::Source source;
    MainScreen screen(source);
    QVERIFY(source.start());
    const LabelPrintCallbacks callbacks = screen.labelPrintCallbacks();
    // The cast only asks whether a callback is set, without calling it. An action that is not
    // available is expected as an empty callback.
    QCOMPARE(bool(callbacks.onPrintOrderLabels), orderCallback);
    QCOMPARE(bool(callbacks.onPrintItem), itemCallback);
    QCOMPARE(screen.isLabelPrinterUsable(), orderCallback);
    QCOMPARE(screen.isPrintOnTap(), itemCallback);
}

void TestMainScreenPrinting::printsToThePrinterWithItsMessages() {
    FakeLabelPrinter printer;
    // Listening comes before store(), because the settings need the port on which the fake printer
    // can be reached.
    QVERIFY(printer.listen());
    QVERIFY(store({.port = printer.port()}));
    MainScreenFixture::Source source;
    MainScreen screen(source);
    QVERIFY(source.start());
    // The spy is attached after the start, so it records only messages sent from here on.
    QSignalSpy messages(&screen, &MainScreen::transientMessageRequested);
    const LabelPrintCallbacks callbacks = screen.labelPrintCallbacks();
    const RukOrder order = sampleOrder();

    // Printing an item answers with its success, which is compared as a value. For the whole order
    // only the completion is checked, and its outcome is read from the message.
    QCOMPARE(awaitOrFail(callbacks.onPrintItem(order, order.items.first())), std::optional(true));
    QCOMPARE(onlyMessage(messages), u"✅ הודפס קוז | 2000"_s);
    // Without clearing, the next check would see both messages and get "2 messages".
    messages.clear();
    QVERIFY(awaitOrFail(callbacks.onPrintOrderLabels(order)));
    QCOMPARE(onlyMessage(messages), u"הודפסו 1 תוויות בהצלחה | 3000"_s);
    // Each of the two prints opens its own connection.
    QCOMPARE(printer.connections().size(), 2);
    QVERIFY(!printer.connections().first().bytes.isEmpty());
}

void TestMainScreenPrinting::refusedPrinterShowsTheFailure() {
    const quint16 port = closedLoopbackPort();
    QVERIFY(store({.port = port}));
    MainScreenFixture::Source source;
    MainScreen screen(source);
    QVERIFY(source.start());
    QSignalSpy messages(&screen, &MainScreen::transientMessageRequested);
    const LabelPrintCallbacks callbacks = screen.labelPrintCallbacks();
    const RukOrder order = sampleOrder();

    QCOMPARE(awaitOrFail(callbacks.onPrintItem(order, order.items.first()), 10s), std::optional(false));
    QCOMPARE(onlyMessage(messages), u"שגיאת הדפסה: חיבור נכשל: Connection refused | 2000"_s);
    messages.clear();
    // The task completes normally although the print failed; the failure shows only in the
    // message.
    QVERIFY(awaitOrFail(callbacks.onPrintOrderLabels(order), 10s));
    QCOMPARE(onlyMessage(messages), u"ההדפסה נכשלה (חיבור נכשל: Connection refused) | 3000"_s);
}

// The renderer's failure is an error, not a print result; it must end as a message, and the screen
// goes on printing once the renderer works again.
void TestMainScreenPrinting::readBackFailureStopsAtTheScreen() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    QVERIFY(store({.port = printer.port(), .profile = u"raster"_s}));
    MainScreenFixture::Source source;
    MainScreen screen(source);
    QVERIFY(source.start());
    QSignalSpy messages(&screen, &MainScreen::transientMessageRequested);
    const LabelPrintCallbacks callbacks = screen.labelPrintCallbacks();
    const RukOrder order = sampleOrder();

    // Switched on only after the screen has started, so just the prints below meet the failure.
    TextRasterRenderer::setReadBackFailsForTesting(true);
    QCOMPARE(awaitOrFail(callbacks.onPrintItem(order, order.items.first())), std::optional(false));
    QCOMPARE(onlyMessage(messages), u"שגיאת הדפסה: Exception: Failed to rasterize label image | 2000"_s);
    messages.clear();
    QVERIFY(awaitOrFail(callbacks.onPrintOrderLabels(order)));
    QCOMPARE(onlyMessage(messages), u"ההדפסה נכשלה (Exception: Failed to rasterize label image) | 3000"_s);
    // Rendering fails before the screen connects, so neither attempt reaches the printer.
    QVERIFY(printer.connections().isEmpty());

    TextRasterRenderer::setReadBackFailsForTesting(false);
    QCOMPARE(awaitOrFail(screen.labelPrintCallbacks().onPrintItem(order, order.items.first())),
             std::optional(true));
    // The two failed attempts left no connection, so this one belongs to the print that worked.
    QCOMPARE(printer.connections().size(), 1);
}

// The answer still reaches the card; the message has nowhere to go.
void TestMainScreenPrinting::screenGoneMeanwhileShowsNothing() {
    FakeLabelPrinter printer;
    QVERIFY(printer.listen());
    QVERIFY(store({.port = printer.port()}));
    MainScreenFixture::Source source;
    auto screen = std::make_unique<MainScreen>(source);
    QVERIFY(source.start());
    int messages = 0;
    QObject::connect(screen.get(), &MainScreen::transientMessageRequested, [&messages] { ++messages; });
    const RukOrder order = sampleOrder();
    // A QCoro task starts running at once and returns at its first suspension, so the print is
    // already under way when the screen is destroyed. The callbacks object is a temporary that is
    // gone after this statement, while the order lives until the end of the test.
    QCoro::Task<bool> printing = screen->labelPrintCallbacks().onPrintItem(order, order.items.first());
    screen.reset();
    // The task can only be moved, not copied. Its answer must still be true without the screen.
    QCOMPARE(awaitOrFail(std::move(printing)), std::optional(true));
    QCOMPARE(messages, 0);
    // The label was still sent: losing the screen drops the message, not the print.
    QCOMPARE(printer.connections().size(), 1);
}

KORDAL_TEST_MAIN(TestMainScreenPrinting)
#include "tst_main_screen_printing.moc"
