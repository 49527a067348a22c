/*
 * Drives the settings page's SMS section from the outside: settings go into the database, a real
 * page opens, widgets are typed into and tapped, and the outcome is read from the page's messages,
 * the requests two local fake gateways received and the database. Each test prepares the fakes'
 * answers and stored settings before the page opens, because the page loads them at that point.
 * The first gateway is served over TLS with certificates generated for the run, the second without
 * them. Certificate path and transfer timeouts are static settings of the services, so they are
 * set before each test and put back afterwards.
 */
#include "screens/settings/sections/sms_sub_tab.h"

#include "database/database_service.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/models/sms_form.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "screens/sms_template_screen.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "settings/screen_settings_service.h"
#include "settings/settings_keys.h"
#include "support/await_or_fail.h"
#include "support/fake_sms_gateway.h"
#include "support/scoped_settings_page_environment.h"
#include "support/sms_gateway_settings.h"
#include "support/technician_sub_tab.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "widgets/kit/busy_button.h"

#include <QFile>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

using SmsAnswer = FakeSmsGateway::Answer;

// Compared by exact text in smsTestMessages, so it must match the page's own saved message. If the
// two drift apart, saved messages count as test results and the checks for a single message fail.
const QString smsSavedMessage = u"ההגדרות נשמרו בהצלחה"_s;

// Both gateways as the settings screen stores them, the provider chosen and a template, before the page
// opens.
void storeSmsSettings(const QString &provider, const QString &activeTrailUrl, int messengerPort,
                      const std::optional<QString> &smsTemplate) {
    // The values go in as by-value parameters, not captures: parameters are copied into the
    // coroutine frame and stay valid across each co_await.
    awaitOrFail([](QString chosen, QString url, int port, std::optional<QString> text) -> QCoro::Task<> {
        const auto database = std::make_shared<DatabaseService>();
        co_await saveGatewaySettings(database, chosen, url, port);
        // No template and a blank one are different cases: nullopt leaves the setting unwritten,
        // while a string of blanks is really stored.
        if (text) {
            ScreenSettingsService settings;
            co_await settings.initialize(database.get());
            co_await settings.setSmsTemplate(*text);
        }
    }(provider, activeTrailUrl, messengerPort, smsTemplate));
}

// Reads through a database object of its own, so the result is what was stored and not what the
// page holds in memory.
QString storedSmsTestPhone() {
    return *awaitOrFail([]() -> QCoro::Task<QString> {
        DatabaseService database;
        ScreenSettingsService settings;
        co_await settings.initialize(&database);
        co_return co_await settings.getSmsTestPhone();
    }());
}

// What the page said about tests, without the saved messages of the edits.
QStringList smsTestMessages(const QSignalSpy &spy) {
    QStringList messages;
    for (const QList<QVariant> &arguments : spy) {
        const QString text = arguments.first().toString();
        // Filtered by text because an edit's saved message may arrive after the spy was created,
        // between the messages a test is waiting for.
        if (text != smsSavedMessage)
            messages.append(text);
    }
    return messages;
}

// Brought into view first: the sub-tab is taller than the page.
void tapSmsByFinger(QWidget *widget) {
    // One touch device serves the whole run, being created on the first tap.
    static QPointingDevice *const device = QTest::createTouchDevice();
    // Aimed at where the widget stands once the layouts waiting to run have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Walks all the way up rather than stopping at the first scroll area, so nested areas each
    // scroll their part into view.
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor))
            area->ensureWidgetVisible(widget);
    }
    // Each tap at another place than the one before, so no two taps make a double tap.
    static int taps = 0;
    // The factor runs 1, 2, 3, 4 and starts over: a widget 100 wide is tapped at x = 20, 40, 60,
    // 80, then 20 again, never on its edge. The counter is shared by all tests of the run.
    const QPoint point(widget->width() * (1 + taps++ % 4) / 5, widget->height() / 2);
    // Mapped only after the scrolling above, which moves the widget within its window.
    const QPoint at = widget->mapTo(widget->window(), point);
    // Each touchEvent temporary delivers its events when it is destroyed at the end of the
    // statement, so press and release arrive as two separate events in this order.
    QTest::touchEvent(widget->window(), device).press(0, at);
    QTest::touchEvent(widget->window(), device).release(0, at);
}

// A user's edit: the field's text replaced by typing, a switch set by a click.
void editSmsControl(QWidget *page, const QString &edit) {
    const QString name = edit.section(u'=', 0, 0);
    // Everything after the first '=' is kept as it stands, blanks included:
    // "sms_activetrail_from_name=Kordal " types a trailing blank, and "sms_activetrail_from_name="
    // gives an empty value.
    const QString value = edit.section(u'=', 1);
    if (auto *field = page->findChild<QLineEdit *>(name)) {
        field->setFocus();
        field->selectAll();
        // Deleting the selection as a step of its own is what empties the field when the value is
        // empty, since keyClicks then types nothing. Key events also raise textEdited, which
        // setText would not.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, value);
        return;
    }
    auto *tile = page->findChild<SettingsSwitchTile *>(name);
    // A failure here returns from this helper only; the calling test is marked as failed but
    // carries on.
    QVERIFY2(tile, qPrintable(name));
    // A click toggles, so it is sent only when the state differs. Asking for "off" on a switch
    // already off does nothing.
    if (tile->isChecked() != (value == u"on"_s))
        QTest::mouseClick(tile, Qt::LeftButton);
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of those with data,
// so every row gets new fakes with empty request lists. The class is declared in a .cpp, which is
// why the moc output is included at the end.
class TestSmsSubTab : public QObject {
    Q_OBJECT

private slots:
    // Certificates are generated once and shared by all tests. The file is closed, and so flushed,
    // when pem goes out of scope, before a test can read it.
    void initTestCase() {
        QVERIFY2(_certificates.generate(), qPrintable(_certificates.error()));
        QFile pem(_certsFolder.filePath(u"ca.pem"_s));
        QVERIFY(pem.open(QIODevice::WriteOnly));
        QVERIFY(pem.write(_certificates.authorityA()) > 0);
    }

    // The fakes must be listening before a test body runs, because the tests store the address and
    // port they listen on.
    void init() {
        QVERIFY(_world.start());
        _environment = std::make_unique<ScopedSettingsPageEnvironment>();
        _environment->environment().ipEchoUrl = QUrl();
        setBundledActiveTrailCertsPath(_certsFolder.filePath(u"ca.pem"_s));
        // Keeps a stalled transfer short. The delays used by the slow-answer tests, 200 and 300
        // ms, have to stay well below this limit.
        ActiveTrailSmsService::setTransferTimeout(2s);
        MessengerSmsService::setTransferTimeout(2s);
        _activeTrail = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
        _messenger = std::make_unique<FakeSmsGateway>();
        QVERIFY(_activeTrail->listen());
        QVERIFY(_messenger->listen());
        // Success by default; the two gateways acknowledge with different bodies. Tests that need
        // another answer replace it before sending, and the change goes away with the fake.
        _activeTrail->setDefaultAnswer(SmsAnswer::respond(200, "{}"));
        _messenger->setDefaultAnswer(SmsAnswer::respond(200, R"({"ack":true})"));
    }

    // The page goes first, while the fakes and the environment it works with still exist; the
    // environment goes before the world it was created in.
    void cleanup() {
        _page.reset();
        _activeTrail.reset();
        _messenger.reset();
        // These statics outlive the test objects, so the values from init would otherwise carry
        // over into whatever runs next.
        setBundledActiveTrailCertsPath(u":/assets/certs/activetrail_ca.pem"_s);
        ActiveTrailSmsService::setTransferTimeout(SmsGatewayHttpClient::defaultTransferTimeout);
        MessengerSmsService::setTransferTimeout(MessengerSmsService::defaultTransferTimeout);
        _environment.reset();
        _world.end();
    }

    // Blanks and case must not matter, and order is the fallback: both "promo" and an empty text
    // end up there.
    void categoryFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageCategory>("category");
        QTest::newRow("marketing with blanks") << u" marketing "_s << MessageCategory::marketing;
        QTest::newRow("notification in capitals") << u"NOTIFICATION"_s << MessageCategory::notification;
        QTest::newRow("order") << u"ORDER"_s << MessageCategory::order;
        QTest::newRow("anything else") << u"promo"_s << MessageCategory::order;
        QTest::newRow("empty") << QString() << MessageCategory::order;
    }

    void categoryFromText() {
        QFETCH(QString, text);
        QFETCH(MessageCategory, category);
        QCOMPARE(SmsForm::parseMessengerCategory(text), category);
    }

    // The provider's card only, no card and no radio for a provider the page does not know; the fields'
    // keyboards and the masked secret.
    void shouldHaveDefaultValue_data() {
        QTest::addColumn<QString>("provider");
        QTest::newRow("first gateway") << SmsForm::activeTrailProvider;
        QTest::newRow("second gateway") << SmsForm::messengerProvider;
        // Equal to neither known provider, so both comparisons in the loop expect false: two
        // hidden cards and two unchecked radios.
        QTest::newRow("another provider") << u"sms4all"_s;
    }

    void shouldHaveDefaultValue() {
        QFETCH(QString, provider);
        storeSmsSettings(provider, _activeTrail->baseUrl(), _messenger->port(), std::nullopt);
        SmsSubTab *subTab = openSmsSubTab();
        // Object names are built from the provider's stored id: "messenger" gives
        // sms_messenger_card and sms_provider_messenger. Changing an id therefore means renaming
        // the widgets too.
        for (const QString &known : {SmsForm::activeTrailProvider, SmsForm::messengerProvider}) {
            QCOMPARE(subTab->findChild<QWidget *>(u"sms_"_s + known + u"_card"_s)->isVisible(),
                     provider == known);
            QCOMPARE(subTab->findChild<QRadioButton *>(u"sms_provider_"_s + known)->isChecked(),
                     provider == known);
        }
        auto *secret = subTab->findChild<QLineEdit *>(u"sms_activetrail_auth_header"_s);
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
        const Qt::InputMethodHints secretHints =
            Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
        // Masked before comparing: all three hints have to be set, but further ones are allowed.
        // The phone field below is compared exactly.
        QCOMPARE(secret->inputMethodHints() & secretHints, secretHints);
        QCOMPARE(secret->text(), u"Bearer tok"_s);
        auto *number = subTab->findChild<QLineEdit *>(u"sms_test_phone"_s);
        QCOMPARE(number->inputMethodHints(), Qt::ImhDialableCharactersOnly);
        QCOMPARE(number->placeholderText(), u"05xxxxxxxx"_s);
        QCOMPARE(subTab->findChild<QLineEdit *>(u"sms_activetrail_base_url"_s)->placeholderText(),
                 ScreenSettingKeys::instance().activeTrailSmsBaseUrl.defaultValue);
        QCOMPARE(subTab->findChild<QLineEdit *>(u"sms_messenger_port"_s)->text(),
                 QString::number(_messenger->port()));
        auto *send = subTab->findChild<BusyButton *>(u"sms_send_test"_s);
        QVERIFY(send->isEnabled());
        QCOMPARE(send->accessibleName(), u"שלח SMS בדיקה"_s);
        for (QAbstractButton *control : subTab->findChildren<QAbstractButton *>()) {
            // Buttons on a hidden card count as not visible and are skipped; the rows for the two
            // providers measure each card in turn.
            if (control->isVisible())
                QVERIFY2(control->height() >= 48, qPrintable(control->objectName()));
        }
    }

    // Every edit is stored at once; picking the other provider shows its card.
    void editsAreStoredAtOnce() {
        storeSmsSettings(SmsForm::activeTrailProvider, _activeTrail->baseUrl(), _messenger->port(),
                         std::nullopt);
        SmsSubTab *subTab = openSmsSubTab();
        editSmsControl(_page.get(), u"sms_activetrail_from_name=Shop"_s);
        QTest::mouseClick(subTab->findChild<QRadioButton *>(u"sms_provider_messenger"_s), Qt::LeftButton);
        // Checked without waiting, so the cards have to switch while the click is being handled.
        QVERIFY(subTab->findChild<QWidget *>(u"sms_messenger_card"_s)->isVisible());
        QVERIFY(!subTab->findChild<QWidget *>(u"sms_activetrail_card"_s)->isVisible());
        editSmsControl(_page.get(), u"sms_messenger_should_not_save_record=on"_s);
        // Waits for the last edit to reach the page's own copies before the database is looked at.
        QTRY_VERIFY(_page->copies().messengerSmsShouldNotSaveRecord);
        // Opens the database anew on each call. QTRY_COMPARE calls it again until the values
        // match, which covers writes still under way.
        const auto stored = [] {
            return *awaitOrFail([]() -> QCoro::Task<QStringList> {
                DatabaseService database;
                ScreenSettingsService settings;
                co_await settings.initialize(&database);
                const QString provider = co_await settings.getSmsProvider();
                const QString fromName = co_await settings.getActiveTrailSmsFromName();
                const bool noRecord = co_await settings.getMessengerSmsShouldNotSaveRecord();
                co_return QStringList{provider, fromName, noRecord ? u"on"_s : u"off"_s};
            }());
        };
        QTRY_COMPARE(stored(), (QStringList{u"messenger"_s, u"Shop"_s, u"on"_s}));
    }

    // One row per send: what is stored and edited, the number, the gateways' answer; then the message,
    // which gateway got the request (none when nothing was sent) and what its body carries.
    void sendsTheForm_data() {
        // The message column is only a beginning, matched with startsWith. An empty gateway means
        // that neither fake may see a request, and bodyHas is then not looked at.
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::optional<QString>>("storedTemplate");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("bodyHas");
        const QString at = SmsForm::activeTrailProvider;
        const QString ms = SmsForm::messengerProvider;
        const QString fallback = u"Kordal test message: your SMS settings are working."_s;
        // Nothing stored: the built-in template, sent as it stands.
        const QString standard = u"\"הזמנה {{order_id}} מוכנה לאיסוף\""_s;
        const QString sent = u"Test SMS sent successfully"_s;
        const QString failed = u"Failed to send test SMS: "_s;
        const std::optional<QString> none;
        QTest::newRow("first gateway")
            << at << QStringList() << u"0501234567"_s << none << 200 << sent << at << standard;
        QTest::newRow("second gateway")
            << ms << QStringList() << u"0501234567"_s << none << 200 << sent << ms << standard;
        // A refusal still names a gateway: the request did arrive, and the answer's status and
        // body show up in the message.
        QTest::newRow("first gateway, HTTP 400") << at << QStringList() << u"0501234567"_s << none << 400
                                                 << failed + u"HTTP 400: refused"_s << at << standard;
        QTest::newRow("second gateway, HTTP 400") << ms << QStringList() << u"0501234567"_s << none << 400
                                                  << failed + u"HTTP 400: refused"_s << ms << standard;
        QTest::newRow("blank number") << at << QStringList() << u"   "_s << none << 200
                                      << u"Please enter a phone number"_s << QString() << QString();
        QTest::newRow("number with blanks")
            << at << QStringList() << u" 0501234567 "_s << none << 200 << sent << at << standard;
        QTest::newRow("first gateway off")
            << at << QStringList{u"sms_activetrail_enabled=off"_s} << u"0501234567"_s << none << 200
            << failed + u"ActiveTrail SMS integration is disabled"_s << QString() << QString();
        // The blank survives the edit and is not trimmed away before the check, so a name
        // otherwise made of letters is refused.
        QTest::newRow("from name with a trailing blank")
            << at << QStringList{u"sms_activetrail_from_name=Kordal "_s} << u"0501234567"_s << none << 200
            << failed + u"Configuration error: From name must contain only English letters (A-Z, a-z)"_s
            << QString() << QString();
        // Two edits together: the first empties the from name, and "12a" does not count as a
        // profile id, which leaves neither of the two.
        QTest::newRow("letter in the profile id, no from name")
            << at << QStringList{u"sms_activetrail_from_name="_s, u"sms_activetrail_profile_id=12a"_s}
            << u"0501234567"_s << none << 200
            << failed + u"Configuration error: Either from_name or sms_sending_profile_id must be provided"_s
            << QString() << QString();
        QTest::newRow("unparsable base URL")
            << at << QStringList{u"sms_activetrail_base_url=https://exa mple"_s} << u"0501234567"_s << none
            << 200 << failed + u"FormatException: "_s << QString() << QString();
        QTest::newRow("second gateway port 70000")
            << ms << QStringList{u"sms_messenger_port=70000"_s} << u"0501234567"_s << none << 200
            << failed + u"Configuration error: Port must be between 1 and 65535"_s << QString() << QString();
        // 99999999999 is beyond a 32-bit int (at most 2147483647), so it cannot be read as one; it
        // must give the same range message as 70000.
        QTest::newRow("second gateway port too long for a number")
            << ms << QStringList{u"sms_messenger_port=99999999999"_s} << u"0501234567"_s << none << 200
            << failed + u"Configuration error: Port must be between 1 and 65535"_s << QString() << QString();
        // No card is shown for this provider, yet the test still goes out, through the first
        // gateway.
        QTest::newRow("another provider tests the first gateway")
            << u"sms4all"_s << QStringList() << u"0501234567"_s << none << 200 << sent << at << standard;
        // A stored blank template does not fall back to the built-in one, as a missing template
        // does, but to a fixed test sentence.
        QTest::newRow("blank template") << at << QStringList() << u"0501234567"_s << std::optional(u"  "_s)
                                        << 200 << sent << at << fallback;
        // The stored text has blanks at both ends and the expected one has none, so it is trimmed,
        // while {{order_id}} is sent unfilled.
        QTest::newRow("placeholders stay")
            << ms << QStringList() << u"0501234567"_s << std::optional(u" הזמנה {{order_id}} מוכנה "_s) << 200
            << sent << ms << u"\"הזמנה {{order_id}} מוכנה\""_s;
        QTest::newRow("category with blanks")
            << ms << QStringList{u"sms_messenger_category= marketing "_s} << u"0501234567"_s << none << 200
            << sent << ms << u"\"marketing\""_s;
    }

    // Runs one row: set the answers, store, open, edit, tap once, then check message, requests and
    // stored number.
    void sendsTheForm() {
        QFETCH(QString, provider);
        QFETCH(QStringList, edits);
        QFETCH(QString, number);
        QFETCH(std::optional<QString>, storedTemplate);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, gateway);
        QFETCH(QString, bodyHas);
        // The success body differs by gateway: the first is given "{}" again, the second keeps its
        // ack body from init unless the row asks for an error status.
        _activeTrail->setDefaultAnswer(SmsAnswer::respond(status, status == 200 ? "{}" : "refused"));
        if (status != 200)
            _messenger->setDefaultAnswer(SmsAnswer::respond(status, "refused"));
        storeSmsSettings(provider, _activeTrail->baseUrl(), _messenger->port(), storedTemplate);
        openSmsSubTab();
        for (const QString &edit : std::as_const(edits))
            editSmsControl(_page.get(), edit);
        editSmsControl(_page.get(), u"sms_test_phone="_s + number);
        // Created before the tap, since a refusal such as the blank number's may be reported while
        // the tap is still being handled.
        QSignalSpy messages(_page.get(), &SettingsScreen::transientMessageRequested);
        tapSmsByFinger(_page->findChild<BusyButton *>(u"sms_send_test"_s));
        // The message is awaited first: where no send starts, the sending flag is false from the
        // outset and waiting for it alone would prove nothing.
        QTRY_VERIFY(!smsTestMessages(messages).isEmpty());
        QTRY_VERIFY(!_page->isSendingTestSms());
        const QStringList said = smsTestMessages(messages);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(message), qPrintable(said.first()));
        // Both counts are checked in every row, so a request to the wrong gateway fails even if
        // the message is right.
        QCOMPARE(_activeTrail->requests().size(), gateway == SmsForm::activeTrailProvider ? 1 : 0);
        QCOMPARE(_messenger->requests().size(), gateway == SmsForm::messengerProvider ? 1 : 0);
        if (!gateway.isEmpty()) {
            const FakeSmsGateway &peer =
                gateway == SmsForm::activeTrailProvider ? *_activeTrail : *_messenger;
            QVERIFY2(peer.requests().first().body.contains(bodyHas.toUtf8()), peer.requests().first().body);
        }
        // The number is stored trimmed whatever became of the send: " 0501234567 " becomes
        // "0501234567" and "   " becomes empty. It is read once without retrying, so it must be
        // stored by the time the send has ended.
        QCOMPARE(storedSmsTestPhone(), number.trimmed().isEmpty() ? QString() : number.trimmed());
    }

    // Without the bundled authorities the platform's trust refuses the fake; only the switch lets it in.
    void switchWithoutAuthorityFile_data() {
        QTest::addColumn<bool>("insecure");
        QTest::addColumn<QString>("message");
        QTest::newRow("switch on") << true << u"Test SMS sent successfully"_s;
        QTest::newRow("switch off") << false << u"Failed to send test SMS: "_s;
    }

    void switchWithoutAuthorityFile() {
        QFETCH(bool, insecure);
        QFETCH(QString, message);
        // Replaces the path set by init with a file that was never written; cleanup puts the usual
        // path back.
        setBundledActiveTrailCertsPath(_certsFolder.filePath(u"missing.pem"_s));
        storeSmsSettings(SmsForm::activeTrailProvider, _activeTrail->baseUrl(), _messenger->port(),
                         std::nullopt);
        openSmsSubTab();
        editSmsControl(_page.get(), insecure ? u"sms_activetrail_allow_insecure_ssl=on"_s
                                             : u"sms_activetrail_allow_insecure_ssl=off"_s);
        editSmsControl(_page.get(), u"sms_test_phone=0501234567"_s);
        QSignalSpy messages(_page.get(), &SettingsScreen::transientMessageRequested);
        tapSmsByFinger(_page->findChild<BusyButton *>(u"sms_send_test"_s));
        // Allows more than the five seconds QTRY_VERIFY waits by default.
        QTRY_VERIFY_WITH_TIMEOUT(!smsTestMessages(messages).isEmpty(), 15000);
        QVERIFY2(smsTestMessages(messages).first().startsWith(message),
                 qPrintable(smsTestMessages(messages).first()));
        // With the switch off the connection fails before any HTTP request is sent, so the fake
        // has none to count.
        QCOMPARE(_activeTrail->requests().size(), insecure ? 1 : 0);
    }

    // While a test runs the button is off and says so; a second tap sends nothing more.
    void secondTapSendsNothing() {
        openWithSlowMessenger(300ms);
        QSignalSpy messages(_page.get(), &SettingsScreen::transientMessageRequested);
        auto *send = _page->findChild<BusyButton *>(u"sms_send_test"_s);
        tapSmsByFinger(send);
        // Checked straight after the tap, without waiting: the sending state must be set while the
        // tap is handled, or a quick second tap could slip through.
        QVERIFY(_page->isSendingTestSms());
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->accessibleName(), u"שולח..."_s);
        tapSmsByFinger(send);
        QTRY_VERIFY(!_page->isSendingTestSms());
        QVERIFY(send->isEnabled());
        QCOMPARE(send->accessibleName(), u"שלח SMS בדיקה"_s);
        // Comparing the whole list also rules out a second message from the second tap.
        QCOMPARE(smsTestMessages(messages), QStringList{u"Test SMS sent successfully"_s});
        QCOMPARE(_messenger->requests().size(), 1);
    }

    // A page closed while its test runs shows nothing when the answer comes.
    void pageClosedMidSend() {
        openWithSlowMessenger(200ms);
        auto messages = std::make_unique<QSignalSpy>(_page.get(), &SettingsScreen::transientMessageRequested);
        tapSmsByFinger(_page->findChild<BusyButton *>(u"sms_send_test"_s));
        // Makes sure that the request is under way before the page goes; closing it earlier would
        // not test an answer that arrives late.
        QTRY_COMPARE(_messenger->requests().size(), 1);
        _page.reset();
        // The answer comes and the send ends with nothing left to show it.
        QTest::qWait(600);
        QCOMPARE(smsTestMessages(*messages), QStringList());
    }

    // The tile opens the template page through the page's navigator, with the page's settings.
    void tileOpensTheTemplatePage() {
        storeSmsSettings(SmsForm::activeTrailProvider, _activeTrail->baseUrl(), _messenger->port(),
                         std::nullopt);
        SmsSubTab *subTab = openSmsSubTab();
        tapSmsByFinger(subTab->findChild<QPushButton *>(u"sms_template_tile"_s));
        QCOMPARE(_pushed.size(), 1);
        auto *templatePage = qobject_cast<SmsTemplateScreen *>(_pushed.first().data());
        QVERIFY(templatePage);
        QTRY_VERIFY(!templatePage->isLoading());
        // No template is stored, so this is the built-in text, with 12345 as the preview's value
        // for {{order_id}}.
        QCOMPARE(templatePage->preview(), u"הזמנה 12345 מוכנה לאיסוף"_s);
        // Leads to the navigator's pop, which calls deleteLater. The page is destroyed only once
        // the event loop runs, so the null pointer has to be waited for.
        emit templatePage->finished();
        QTRY_VERIFY(_pushed.first().isNull());
    }

private:
    // The second gateway answering after that delay, and its sub-tab open with a test number typed.
    void openWithSlowMessenger(std::chrono::milliseconds delay) {
        SmsAnswer slow = SmsAnswer::respond(200, R"({"ack":true})");
        slow.delay = delay;
        _messenger->setDefaultAnswer(slow);
        storeSmsSettings(SmsForm::messengerProvider, _activeTrail->baseUrl(), _messenger->port(),
                         std::nullopt);
        openSmsSubTab();
        editSmsControl(_page.get(), u"sms_test_phone=0501234567"_s);
    }

    // Opens a new page on what is stored at this moment and returns its sub-tab, which belongs to
    // _page and is valid until that is reset. Failures end the run with qFatal, because QVERIFY
    // returns without a value and cannot be used here.
    SmsSubTab *openSmsSubTab() {
        _page = std::make_unique<SettingsScreen>([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {});
        _pushed.clear();
        // Pushed pages are only recorded, not shown. Popping deletes them, and the QPointer in
        // _pushed then turns null by itself.
        _page->setNavigator({.push = [this](QWidget *page) { _pushed.append(page); },
                             .pop = [](QWidget *page) { page->deleteLater(); }});
        _page->resize(1280, 800);
        _page->show();
        // Loading is asynchronous, and the technician area is opened only after it has finished.
        if (!QTest::qWaitFor([this] { return _page->isLoaded(); }, 10000))
            qFatal("the settings page did not load");
        if (!showTechnicianSubTab(*_page, TechnicianTab::smsSubTab))
            qFatal("the technician area did not unlock");
        auto *subTab = _page->findChild<SmsSubTab *>();
        // The taps are sent to the window, so it has to be exposed before a test goes on.
        if (!subTab || !QTest::qWaitForWindowExposed(_page.get()))
            qFatal("the SMS sub-tab is not shown");
        return subTab;
    }

    TestCertificates _certificates;
    // Holds ca.pem for the whole run and is removed with the test object.
    QTemporaryDir _certsFolder;
    MainScreenFixture::World _world;
    std::unique_ptr<ScopedSettingsPageEnvironment> _environment;
    std::unique_ptr<FakeSmsGateway> _activeTrail;
    std::unique_ptr<FakeSmsGateway> _messenger;
    std::unique_ptr<SettingsScreen> _page;
    QList<QPointer<QWidget>> _pushed;
};

KORDAL_TEST_MAIN(TestSmsSubTab)
#include "tst_sms_sub_tab.moc"
