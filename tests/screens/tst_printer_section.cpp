/*
 * Drives the label-printer part of the settings page against a fake printer on the loopback and
 * checks what the user sees, what is stored and what bytes go out. A test stores its starting
 * values, opens a real settings page through openSection, acts on widgets found by object name,
 * and then reads the outcome from the widgets, from storage or from the fake printer. The page
 * takes its network access from a scoped environment, so a test that needs another prober or local
 * address has to install it before the page opens. Prints and scans run as coroutines, so results
 * are mostly polled, and cleanup has to let held probes finish before the object they use is
 * destroyed.
 */
#include "screens/settings/sections/printer_section.h"

#include "database/database_service.h"
#include "printer/label_builder.h"
#include "printer/printer_profile.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/models/printer_form.h"
#include "screens/settings/sections/technician_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/fake_label_printer.h"
#include "support/guarded_prober.h"
#include "support/loopback_only_network.h"
#include "support/scoped_settings_page_environment.h"
#include "support/technician_sub_tab.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <climits>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The defaults double as the baseline of the tests: storePrinter({}) means an enabled printer with
// an empty address, port 9100, one copy and the sewoo profile with code page 13. A test names just
// the members it wants different.
struct StoredPrinter {
    bool enabled = true;
    QString ip{};
    int port = 9100;
    int copies = 1;
    int codepage = 13;
    QString profile = u"sewoo"_s;
};

// The label-printer settings as the settings screen stores them, before the page opens.
void storePrinter(const StoredPrinter &printer) {
    // The settings go in as a parameter, not a capture, because a coroutine copies its parameters
    // into its own frame, where they last as long as it runs.
    awaitOrFail([](StoredPrinter stored) -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettingsService screen;
        co_await screen.initialize(&database);
        co_await screen.setLabelPrinterEnabled(stored.enabled);
        co_await screen.setLabelPrinterIp(stored.ip);
        co_await screen.setLabelPrinterPort(stored.port);
        co_await screen.setLabelPrinterCopies(stored.copies);
        co_await screen.setLabelPrinterCodepage(stored.codepage);
        co_await screen.setLabelPrinterProfile(stored.profile);
    }(printer));
}

// Reads through a database and settings service of its own, not through the page, so a match
// proves the value reached storage and isn't merely held by a widget.
StoredPrinter readStoredPrinter() {
    return *awaitOrFail([]() -> QCoro::Task<StoredPrinter> {
        DatabaseService database;
        ScreenSettingsService screen;
        co_await screen.initialize(&database);
        StoredPrinter stored;
        stored.enabled = co_await screen.getLabelPrinterEnabled();
        stored.ip = co_await screen.getLabelPrinterIp();
        stored.port = co_await screen.getLabelPrinterPort();
        stored.copies = co_await screen.getLabelPrinterCopies();
        stored.codepage = co_await screen.getLabelPrinterCodepage();
        stored.profile = co_await screen.getLabelPrinterProfile();
        co_return stored;
    }());
}

QCoro::Task<std::optional<QString>> fixedLocalAddress() {
    co_return u"127.0.0.77"_s;
}

// A prober that records every host and answers none; while held, its answers wait for the release.
class HeldProber {
public:
    NetworkScanner::Prober prober() {
        // The lambda is a plain function that hands back the member coroutine's task. The host is
        // therefore recorded at the moment of the call, before any waiting. It captures this, so
        // the HeldProber has to outlive every probe started through it.
        return [this](QString host) -> QCoro::Task<std::optional<ScanResult>> {
            probed.append(host);
            return answerWhenReleased(&answered);
        };
    }
    void hold() { _held = true; }
    void release() { _held = false; }

    // Grows when a probe starts, while answered grows when one ends. The two sizes are equal
    // exactly when no probe is still waiting, which is what cleanup relies on before destroying
    // the object.
    QStringList probed;
    qsizetype answered = 0;

private:
    // While held, it looks again every 5 ms, and those sleeps need a running event loop. When not
    // held, the loop is skipped and the probe answers without suspending. The count goes up just
    // before the empty answer is returned, after the last read of _held.
    QCoro::Task<std::optional<ScanResult>> answerWhenReleased(qsizetype *answers) {
        while (_held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        ++*answers;
        co_return std::nullopt;
    }

    // Starts out false, so a prober nobody holds reports "nothing here" for a host at once.
    bool _held = false;
};

void tapByFinger(QWidget *widget) {
    // Created on the first tap and shared by later ones, so repeated taps don't register a new
    // touch device each time.
    static QPointingDevice *const device = QTest::createTouchDevice();
    // Aimed at where the widget stands once the layouts waiting to run have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint centre = widget->rect().center();
    // The temporary touch sequence sends its event when it is destroyed at the end of the
    // statement. Press and release are separate statements so that they arrive as two events, in
    // that order. Positions are given in window coordinates because the event is aimed at the
    // window, which then finds the widget under the point.
    QTest::touchEvent(widget->window(), device).press(0, widget->mapTo(widget->window(), centre));
    QTest::touchEvent(widget->window(), device).release(0, widget->mapTo(widget->window(), centre));
}

} // namespace

class TestPrinterSection : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no state carries over. The order matters: the
    // environment has to exist before its hooks are replaced, and the fake printer has to be
    // listening before its port can be given to the guard.
    void init() {
        QVERIFY(_world.start());
        _environment = std::make_unique<ScopedSettingsPageEnvironment>();
        SettingsPageEnvironment &environment = _environment->environment();
        environment.ipEchoUrl = QUrl();
        environment.localAddress = fixedLocalAddress;
        _printer = std::make_unique<FakeLabelPrinter>();
        QVERIFY(_printer->listen());
        _guard = std::make_unique<GuardedProber>(_printer->port());
        environment.printerProber = _guard->prober();
        // Created here but not installed. A test that wants it puts its prober into the
        // environment itself; otherwise the guarded prober stays in place.
        _held = std::make_unique<HeldProber>();
    }

    // The page goes first, so that nothing on screen is left to react while the rest is taken
    // down. The world was started first in init and ends last.
    void cleanup() {
        _page.reset();
        // Every probe a test held answers before its prober goes.
        _held->release();
        // Waiting spins the event loop, which the sleeping probes need in order to wake and notice
        // the release. Destroying the prober while one still slept would leave that coroutine
        // reading a dead object.
        QTRY_COMPARE(_held->answered, _held->probed.size());
        _held.reset();
        _printer.reset();
        _environment.reset();
        _guard.reset();
        _world.end();
    }

    void formNumbersRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("number");
        QTest::newRow("digits") << u"9100"_s << std::optional(9100);
        QTest::newRow("blanks around") << u" 80 "_s << std::optional(80);
        QTest::newRow("signed") << u"+7"_s << std::optional(7);
        QTest::newRow("empty") << QString() << std::optional<int>();
        QTest::newRow("letters") << u"91a0"_s << std::optional<int>();
        // 99999999999 is above the int maximum of 2147483647 and is expected to be capped there,
        // not treated as unreadable. A number that is too large thus stays distinct from a missing
        // one, which would fall back to the default.
        QTest::newRow("too long for int") << u"99999999999"_s << std::optional(INT_MAX);
    }

    void formNumbersRead() {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, number);
        QCOMPARE(PrinterForm::wholeNumber(text), number);
        // The fallback applies only where no number could be read: "91a0" and the empty text give
        // 9100, while " 80 " gives 80 and the capped value stays INT_MAX.
        QCOMPARE(PrinterForm::wholeNumberOr(text, 9100), number.value_or(9100));
    }

    void formGivesConfigAndCopies() {
        SettingsFieldTexts fields;
        fields.labelPrinterIp = u" 10.0.0.5 "_s;
        // An empty port has to come out as 9100 in the config below, just as the blanks around the
        // address have to be gone there.
        fields.labelPrinterPort = QString();
        fields.labelPrinterCopies = u"3"_s;
        SettingsCopies copies;
        copies.labelPrinterProfile = u"epson"_s;
        copies.labelPrinterCodepage = 21;
        const PrinterConfig test = PrinterForm::configFor(PrinterForm::PrintKind::test, fields, copies);
        QCOMPARE(test, (PrinterConfig{.enabled = true,
                                      .ip = u"10.0.0.5"_s,
                                      .port = 9100,
                                      .copies = 3,
                                      .profileId = u"epson"_s,
                                      .codepage = 21}));
        // A diagnosis print goes out once even though the form asks for 3 copies.
        QCOMPARE(PrinterForm::configFor(PrinterForm::PrintKind::diagnosis, fields, copies).copies, 1);
        // A profile brings its own code page.
        QCOMPARE(PrinterForm::withProfile(copies, u"raster"_s).labelPrinterCodepage, 255);
        QCOMPARE(PrinterForm::withProfile(copies, u"epson"_s).labelPrinterCodepage, 21);
        // Text that holds no number stores the default instead of keeping the earlier value: 9100
        // for the port, and 1 for the copies below.
        QCOMPARE(PrinterForm::withPort(copies, u"abc"_s).labelPrinterPort, 9100);
        QCOMPARE(PrinterForm::withCopies(copies, QString()).labelPrinterCopies, 1);
    }

    // Off: everything but the switch is disabled, the values still shown. Stored values the tables do
    // not know show the defaults' entries and are not rewritten.
    void shouldHaveDefaultValue() {
        // Code page 99 and the profile "unknown" stand for stored values that have no entry in the
        // combo boxes.
        storePrinter({.enabled = false, .ip = u"10.0.0.9"_s, .codepage = 99, .profile = u"unknown"_s});
        PrinterSection *section = openSection();
        QVERIFY(!section->isScanning());
        QCOMPARE(field(u"printer_ip"_s)->text(), u"10.0.0.9"_s);
        QCOMPARE(field(u"printer_port"_s)->text(), u"9100"_s);
        for (const QString &name : {u"printer_ip"_s, u"printer_port"_s, u"printer_copies"_s})
            QVERIFY(!field(name)->isEnabled());
        for (const QString &name : {u"printer_profile"_s, u"printer_codepage"_s})
            QVERIFY(!section->findChild<QComboBox *>(name)->isEnabled());
        for (const QString &name : {u"printer_scan"_s, u"printer_test_print"_s, u"printer_diagnosis_print"_s})
            QVERIFY(!button(name)->isEnabled());
        QVERIFY(section->findChild<QAbstractButton *>(u"printer_enabled"_s)->isEnabled());
        QCOMPARE(section->findChild<QComboBox *>(u"printer_profile"_s)->currentText(), u"SEWOO (SLK / LK)"_s);
        QCOMPARE(section->findChild<QComboBox *>(u"printer_codepage"_s)->currentData().toInt(), 13);
        QVERIFY(!section->findChild<QLabel *>(u"printer_status"_s)->isVisible());
        // Opening the page must not write the displayed fallbacks back: the boxes show SEWOO and
        // 13 while storage still holds "unknown" and 99.
        QCOMPARE(readStoredPrinter().profile, u"unknown"_s);
        QCOMPARE(readStoredPrinter().codepage, 99);
        // Visible buttons have to be at least 48 high to be hit by a finger. The object name is
        // printed on failure to show which one is too small.
        for (QWidget *control : section->findChildren<QWidget *>()) {
            if (qobject_cast<QAbstractButton *>(control) && control->isVisible())
                QVERIFY2(control->height() >= 48, qPrintable(control->objectName()));
        }
    }

    // Each edit is stored at once: the address as typed, the numbers as read, a profile with its code
    // page; the port and copies keep digits only.
    void editsAreStoredAtOnce() {
        // The stored address is empty, so the keys typed below make up the whole field text. The
        // port starts as 9100.
        storePrinter({});
        PrinterSection *section = openSection();
        QTest::keyClicks(field(u"printer_ip"_s), u" 10.0.0.7"_s);
        // The letter is dropped and the digit is appended to the existing text, so 9100 becomes
        // 91001. Editing does not limit the range: that number is stored as it stands, and a port
        // beyond range is reported when printing or scanning.
        QTest::keyClicks(field(u"printer_port"_s), u"a1"_s);
        QCOMPARE(field(u"printer_port"_s)->text(), u"91001"_s);
        field(u"printer_copies"_s)->clear();
        // The field was cleared and refuses the letter, so it stays empty, yet the stored number
        // of copies is 1, the fallback for an empty text.
        QTest::keyClicks(field(u"printer_copies"_s), u"x"_s);
        QCOMPARE(field(u"printer_copies"_s)->text(), QString());
        auto *profiles = section->findChild<QComboBox *>(u"printer_profile"_s);
        const int raster = profiles->findData(u"raster"_s);
        profiles->setCurrentIndex(raster);
        // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to imitate the choice.
        emit profiles->activated(raster);
        // Storing is asynchronous, so the test polls. The profile was edited last, and its arrival
        // is taken as the sign that the earlier edits can be read too.
        QTRY_COMPARE(readStoredPrinter().profile, u"raster"_s);
        const StoredPrinter stored = readStoredPrinter();
        QCOMPARE(stored.ip, u" 10.0.0.7"_s);
        QCOMPARE(stored.port, 91001);
        QCOMPARE(stored.copies, 1);
        QCOMPARE(stored.codepage, 255);
        QCOMPARE(section->findChild<QComboBox *>(u"printer_codepage"_s)->currentData().toInt(), 255);
    }

    void prints_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("connections");
        // "fake" and "closed" are placeholders that the test turns into port numbers. Qt Test runs
        // the data function before init, so the fake printer and its port don't exist yet.
        const QString fake = u"fake"_s;
        QTest::newRow("test, padded address")
            << u"test"_s << u" 127.0.0.1 "_s << fake << u"✅ הדפסת הבדיקה נשלחה בהצלחה"_s << 1;
        QTest::newRow("diagnosis") << u"diagnosis"_s << u"127.0.0.1"_s << fake
                                   << u"✅ הדפסת אבחון נשלחה — בחר את הסקשן עם עברית תקינה"_s << 1;
        const QString invalid = u"❌ כתובת IP חסרה או פורט לא תקין"_s;
        QTest::newRow("empty address") << u"test"_s << u"  "_s << fake << invalid << 0;
        // Port 0 and port 70000 lie on either side of the valid range 1 to 65535. Both are
        // expected to be turned down before any connection is made, hence the 0 in the last
        // column.
        QTest::newRow("port 0") << u"test"_s << u"127.0.0.1"_s << u"0"_s << invalid << 0;
        QTest::newRow("port 70000") << u"diagnosis"_s << u"127.0.0.1"_s << u"70000"_s << invalid << 0;
        // Only the start of the message is given, because the text after it is the reason for the
        // failure. The test compares with startsWith for this row's sake.
        QTest::newRow("closed port") << u"test"_s << u"127.0.0.1"_s << u"closed"_s << u"❌ חיבור נכשל: "_s
                                     << 0;
    }

    // A print sends what the form holds now, the job its builder makes for those values.
    void prints() {
        QFETCH(QString, kind);
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, status);
        QFETCH(int, connections);
        // The port is left at its default here and typed in below, which shows that the print uses
        // what the form holds and not what was stored when the page opened.
        storePrinter({.ip = ip, .codepage = 15, .profile = u"snbc"_s});
        openSection();
        QLineEdit *portField = field(u"printer_port"_s);
        portField->clear();
        const QString portText = port == u"fake"_s     ? QString::number(_printer->port())
                                 : port == u"closed"_s ? QString::number(closedLoopbackPort())
                                                       : port;
        QTest::keyClicks(portField, portText);
        QPushButton *print =
            button(kind == u"test"_s ? u"printer_test_print"_s : u"printer_diagnosis_print"_s);
        auto *statusLabel = _page->findChild<QLabel *>(u"printer_status"_s);
        tapByFinger(print);
        // The status text is checked as soon as the label shows, so the first thing it displays
        // has to be the outcome of the print.
        QTRY_VERIFY(statusLabel->isVisible());
        QVERIFY2(statusLabel->text().startsWith(status), qPrintable(statusLabel->text()));
        // The fake printer notices a connection through the event loop, possibly after the page
        // has reported its status, so the count is polled.
        QTRY_COMPARE(_printer->connections().size(), connections);
        if (connections > 0) {
            const PrinterProfile &profile = PrinterProfile::fromId(u"snbc"_s);
            // The expected bytes are built with the same code page 15 and profile as stored above.
            // The diagnosis label takes no code page, only the profile.
            const QByteArray job = kind == u"test"_s ? LabelBuilder::buildTestLabel(15, profile)
                                                     : LabelBuilder::buildDiagnosisLabel(profile);
            // The bytes may arrive in several pieces, so the comparison is repeated until the job
            // is complete.
            QTRY_COMPARE(_printer->connections().first().bytes, job);
        }
        QVERIFY(print->isEnabled());
    }

    // While one print runs, neither button takes another; the busy one says so.
    void onePrintAtATime() {
        storePrinter({.ip = u"127.0.0.1"_s, .port = _printer->port()});
        openSection();
        QPushButton *test = button(u"printer_test_print"_s);
        QPushButton *diagnosis = button(u"printer_diagnosis_print"_s);
        tapByFinger(test);
        // Checked without waiting: the busy state has to show by the time the tap returns,
        // otherwise a quick second tap could start another print. The accessible name of the other
        // button stays as it was, though it is disabled too.
        QCOMPARE(test->accessibleName(), u"מדפיס..."_s);
        QCOMPARE(diagnosis->accessibleName(), u"אבחון קידוד"_s);
        QVERIFY(!test->isEnabled());
        QVERIFY(!diagnosis->isEnabled());
        QTRY_VERIFY(test->isEnabled());
        QCOMPARE(test->accessibleName(), u"בדיקת הדפסה"_s);
        QCOMPARE(_printer->connections().size(), 1);
    }

    // The fake printer answers on the loopback, found as .1 of the local /24; a tap on its row fills and
    // stores the address and empties the list.
    void scanFindsAndSelects() {
        // The address is left empty, so the one found in the field at the end can only have come
        // from the tapped row.
        storePrinter({.port = _printer->port()});
        PrinterSection *section = openSection();
        tapByFinger(button(u"printer_scan"_s));
        QVERIFY(section->isScanning());
        QCOMPARE(button(u"printer_scan"_s)->accessibleName(), u"עצור"_s);
        // A scan tries up to 254 hosts, which can take longer than the usual five seconds of
        // QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(!section->isScanning(), 15000);
        auto *results = section->findChild<QWidget *>(u"printer_scan_results"_s);
        QVERIFY(results->isVisible());
        QList<QPushButton *> rows = section->findChildren<QPushButton *>(u"printer_scan_result"_s);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first()->accessibleName().startsWith(u"127.0.0.1, פורט "_s +
                                                          QString::number(_printer->port()) + u" · "_s));
        // The guard keeps a list of hosts it turned away. An empty list shows that the scan stayed
        // within what the guard allows.
        QVERIFY(_guard->refused().isEmpty());
        tapByFinger(rows.first());
        QCOMPARE(field(u"printer_ip"_s)->text(), u"127.0.0.1"_s);
        QVERIFY(!results->isVisible());
        QTRY_COMPARE(readStoredPrinter().ip, u"127.0.0.1"_s);
    }

    void scanEndsWithAMessage_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("localAddress");
        QTest::addColumn<QString>("message");
        // The message names port 9100 although the field is empty, so the scan has to use the same
        // fallback as the form.
        QTest::newRow("none found, empty port")
            << QString() << true << u"לא נמצאו התקנים בפורט 9100 ברשת המקומית"_s;
        QTest::newRow("no local address") << u"9100"_s << false << u"לא ניתן לאתר כתובת IP מקומית"_s;
        QTest::newRow("port beyond range") << u"70000"_s << true << u"שגיאה: "_s;
    }

    void scanEndsWithAMessage() {
        QFETCH(QString, port);
        QFETCH(bool, localAddress);
        QFETCH(QString, message);
        HeldProber &prober = *_held;
        // A port beyond range fails in the real probe, which the loopback /24 keeps on this machine.
        const bool beyondRange = port == u"70000"_s;
        // Set before openSection, as is the local address below, so that the page finds the
        // replacements when it opens. The prober is not held, so a whole scan without finds ends
        // quickly.
        _environment->environment().printerProber = beyondRange ? NetworkScanner::Prober() : prober.prober();
        if (!localAddress) {
            _environment->environment().localAddress = []() -> QCoro::Task<std::optional<QString>> {
                co_return std::nullopt;
            };
        }
        storePrinter({});
        PrinterSection *section = openSection();
        field(u"printer_port"_s)->clear();
        QTest::keyClicks(field(u"printer_port"_s), port);
        tapByFinger(button(u"printer_scan"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!section->isScanning(), 15000);
        auto *text = section->findChild<QLabel *>(u"printer_scan_message_text"_s);
        QVERIFY(text->isVisible());
        QVERIFY2(text->text().startsWith(message), qPrintable(text->text()));
        QVERIFY(!section->findChild<QWidget *>(u"printer_scan_results"_s)->isVisible());
        // A /24 has 254 host addresses, .1 to .254, and each is probed once. Without a local
        // address there is no range to scan, and in the row beyond range this prober isn't the one
        // installed, so both expect 0.
        QCOMPARE(prober.probed.size(), localAddress && !beyondRange ? 254 : 0);
    }

    // A cancelled scan idles at once; a newer scan's view is never overwritten by the older one.
    void cancelThenNewScan() {
        HeldProber &prober = *_held;
        prober.hold();
        _environment->environment().printerProber = prober.prober();
        storePrinter({});
        PrinterSection *section = openSection();
        tapByFinger(button(u"printer_scan"_s));
        // Waits until the first scan really has probes hanging. Cancelling earlier would leave no
        // old answers to compete with the new scan.
        QTRY_VERIFY(!prober.probed.isEmpty());
        tapByFinger(button(u"printer_scan"_s));
        QVERIFY(!section->isScanning());
        QCOMPARE(button(u"printer_scan"_s)->accessibleName(), u"סרוק"_s);
        // The same button starts and cancels. This third tap starts a second scan while the probes
        // of the first are still held, so the release below lets old and new answers arrive
        // together.
        tapByFinger(button(u"printer_scan"_s));
        QVERIFY(section->isScanning());
        prober.release();
        QTRY_VERIFY_WITH_TIMEOUT(!section->isScanning(), 15000);
        // The message of the second scan has to be the one left standing. An old scan that still
        // wrote to the view could have changed it or ended the scanning state early.
        QCOMPARE(section->findChild<QLabel *>(u"printer_scan_message_text"_s)->text(),
                 u"לא נמצאו התקנים בפורט 9100 ברשת המקומית"_s);
    }

    // Nothing reaches a section or page that has gone.
    void goneMidway_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("scan") << u"printer_scan"_s;
        QTest::newRow("print") << u"printer_test_print"_s;
    }

    void goneMidway() {
        QFETCH(QString, action);
        HeldProber &prober = *_held;
        // Holding the probes guarantees that the scan is still under way when the page is
        // destroyed. In the print row this prober isn't used.
        prober.hold();
        _environment->environment().printerProber = prober.prober();
        storePrinter({.ip = u"127.0.0.1"_s, .port = _printer->port()});
        openSection();
        tapByFinger(button(action));
        _page.reset();
        prober.release();
        // Both runs end on their own, with nothing left to show them.
        if (action == u"printer_scan"_s) {
            // The count has to reach 50, well short of the 254 hosts of a full scan. The probes
            // still answer after the page is gone, because the prober belongs to the test and not
            // to the page.
            QTRY_COMPARE_WITH_TIMEOUT(prober.answered, qsizetype(50), 10000);
        } else {
            QTRY_VERIFY(!_printer->connections().isEmpty() && _printer->connections().first().closedAt);
            // Keeps the event loop running a little longer, so that a late continuation reaching
            // for the destroyed page would run inside this test and not in a later one.
            QTest::qWait(100);
        }
    }

private:
    // Opens the page and brings the printer section into view; the values to show must be stored
    // beforehand. The two callbacks do nothing, since no test here needs them. The returned
    // section belongs to _page and is gone after _page.reset().
    PrinterSection *openSection() {
        _page = std::make_unique<SettingsScreen>([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {});
        // Tall enough that the whole Integrations sub-tab shows without scrolling.
        _page->resize(1280, 3600);
        _page->show();
        // Failures here end the program with qFatal, because QVERIFY expands to a bare return and
        // can't be used in a function that returns a value.
        if (!QTest::qWaitFor([this] { return _page->isLoaded(); }, 10000))
            qFatal("the settings page did not load");
        if (!showTechnicianSubTab(*_page, TechnicianTab::integrationsSubTab))
            qFatal("the technician area did not unlock");
        auto *section = _page->findChild<PrinterSection *>();
        // The window has to be exposed before touch events are sent to it and visibility is
        // checked.
        if (!section || !QTest::qWaitForWindowExposed(_page.get()))
            qFatal("the printer section is not shown");
        return section;
    }

    // Searches the whole page by object name, so it works only after openSection. The widget
    // belongs to the page, and a name that isn't found gives null.
    QLineEdit *field(const QString &name) const { return _page->findChild<QLineEdit *>(name); }
    QPushButton *button(const QString &name) const { return _page->findChild<QPushButton *>(name); }

    // Members are destroyed in reverse order of declaration, so even if cleanup stops early the
    // page goes first and the world last.
    MainScreenFixture::World _world;
    std::unique_ptr<ScopedSettingsPageEnvironment> _environment;
    std::unique_ptr<FakeLabelPrinter> _printer;
    std::unique_ptr<GuardedProber> _guard;
    std::unique_ptr<HeldProber> _held;
    std::unique_ptr<SettingsScreen> _page;
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
KORDAL_TEST_MAIN(TestPrinterSection)
#include "tst_printer_section.moc"
