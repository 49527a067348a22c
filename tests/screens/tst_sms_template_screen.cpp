/*
 * Drives the SMS template page with simulated typing and clicks, and checks what it shows, what it
 * stores and when it counts as changed. Every test runs between init, which starts the fixture
 * world and one settings service, and cleanup, which takes them apart again in reverse order.
 * Tests seed values with storeTemplateSettings before openTemplatePage, so that the page's load
 * finds them, and read results back with readTemplateSettings through a separate service. The last
 * test opens the template page from the whole settings page instead, to check that the two do not
 * overwrite each other's notification mode.
 */
#include "screens/sms_template_screen.h"

#include "database/database_service.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/sections/sms_sub_tab.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "settings/screen_settings_service.h"
#include "support/await_or_fail.h"
#include "support/scoped_settings_page_environment.h"
#include "support/technician_sub_tab.h"
#include "support/test_main.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Plain values, so that a test can seed all three with designated initializers. The member
// defaults are overwritten by readTemplateSettings and say nothing about the page's own defaults.
struct StoredTemplateSettings {
    bool sendWhenReady = true;
    QString text{};
    QString mode{};
};

// The three settings of the page, as it reads them, through a service of their own.
StoredTemplateSettings readTemplateSettings() {
    // The lambda captures nothing on purpose: captures live in the lambda object and not in the
    // coroutine frame, so they would dangle if that object went first.
    return *awaitOrFail([]() -> QCoro::Task<StoredTemplateSettings> {
        // The settings service is declared after the database it points to, so it is destroyed
        // first when the frame ends.
        DatabaseService database;
        ScreenSettingsService settings;
        co_await settings.initialize(&database);
        StoredTemplateSettings stored;
        stored.sendWhenReady = co_await settings.getSmsTemplateSendWhenReady();
        stored.text = co_await settings.getSmsTemplate();
        stored.mode = co_await settings.getDefaultCustomerNotificationMode();
        co_return stored;
    }());
}

void storeTemplateSettings(const StoredTemplateSettings &stored) {
    // The values come in as a by-value parameter, which is copied into the coroutine frame and so
    // stays valid across each co_await.
    awaitOrFail([](StoredTemplateSettings values) -> QCoro::Task<> {
        DatabaseService database;
        ScreenSettingsService settings;
        co_await settings.initialize(&database);
        co_await settings.setSmsTemplateSendWhenReady(values.sendWhenReady);
        co_await settings.setSmsTemplate(values.text);
        co_await settings.setDefaultCustomerNotificationMode(values.mode);
    }(stored));
}

// The template field's text replaced by typing.
void typeTemplate(QPlainTextEdit *field, const QString &text) {
    field->setFocus();
    // Emptying the field by a key press makes the removal an edit of its own. With an empty text
    // it is the whole edit, and the "empty" row still expects the page to count as changed.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // One key at a time with its text, Hebrew letters too.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Qt Test runs init and cleanup around every data row, not just every test, so no row works on the
// page or services of the row before. A slot ending in _data fills the table for the test of the
// same name.
class TestSmsTemplateScreen : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(_world.start());
        _environment = std::make_unique<ScopedSettingsPageEnvironment>();
        _environment->environment().ipEchoUrl = QUrl();
        _database = std::make_shared<DatabaseService>();
        _settings = std::make_shared<ScreenSettingsService>();
        // The service gets a bare pointer, so _database has to outlive _settings.
        QVERIFY(awaitOrFail(_settings->initialize(_database.get())));
    }

    void cleanup() {
        // Pages go first because they use the settings service, then the service, then the
        // database, which is closed while its object still exists. The world ends last, once
        // nothing works on its files any more.
        _page.reset();
        _settingsPage.reset();
        _settings.reset();
        QVERIFY(awaitOrFail(_database->close()));
        _database.reset();
        _environment.reset();
        _world.end();
    }

    // Clean after the load: nothing marked, no save control working; the stored values shown.
    void shouldHaveDefaultValue() {
        openTemplatePage();
        QVERIFY(!_page->hasChanges());
        QVERIFY(_page->sendWhenReady());
        QCOMPARE(_page->notificationMode(), u"final_only"_s);
        // isVisibleTo tells whether the icon would show along with the page, so the result does
        // not depend on the window being exposed. The two save controls differ when clean: the
        // icon is hidden, the button stays but is disabled.
        QVERIFY(!saveIcon()->isVisibleTo(_page.get()));
        QVERIFY(!saveButton()->isEnabled());
        QVERIFY(_page->findChild<QRadioButton *>(u"sms_template_mode_final_only"_s)->isChecked());
        QCOMPARE(_page->findChild<QLabel *>(u"sms_template_preview_phone"_s)->text(), u"0501234567"_s);
        QCOMPARE(_page->findChild<QWidget *>(u"sms_template_preview_text"_s)->accessibleName(),
                 u"הזמנה 12345 מוכנה לאיסוף"_s);
    }

    // The preview follows each edit, rendered on the sample order.
    void previewFollowsTheTemplate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preview");
        QTest::newRow("order number")
            << u"הזמנה {{order_id}} מוכנה לאיסוף"_s << u"הזמנה 12345 מוכנה לאיסוף"_s;
        QTest::newRow("ticket number is the invoice") << u"{{ruk_number}}={{order_id}}"_s << u"12345=12345"_s;
        QTest::newRow("branch and name")
            << u"{{branch_name}}: {{customer_name}}"_s << u"סניף תל אביב: נועה לוי"_s;
        // The word "pickup" is a marker and not the expected text: the test body replaces it with
        // the sample order's completion time as HH:mm.
        QTest::newRow("pickup time") << u"{{pickup_time}}"_s << u"pickup"_s;
        // A name the page does not know stays as typed, braces included, while a known one beside
        // it is still filled in.
        QTest::newRow("unknown placeholder") << u"{{table}} {{order_id}}"_s << u"{{table}} 12345"_s;
        QTest::newRow("no placeholders") << u"מוכן!"_s << u"מוכן!"_s;
        // Blanks are a template like any other and are kept. The bracketed notice appears for a
        // text with no characters at all, as in the next row.
        QTest::newRow("blanks only") << u"   "_s << u"   "_s;
        QTest::newRow("empty") << QString() << u"(תבנית ריקה)"_s;
    }

    void previewFollowsTheTemplate() {
        QFETCH(QString, text);
        QFETCH(QString, preview);
        openTemplatePage();
        typeTemplate(templateField(), text);
        if (preview == u"pickup"_s)
            preview = _page->sampleOrder().completedAt->toQDateTime().toString(u"HH:mm"_s);
        QCOMPARE(_page->preview(), preview);
        QCOMPARE(_page->findChild<QWidget *>(u"sms_template_preview_text"_s)->accessibleName(), preview);
        // The "order number" row ends on the same preview the page opens with and must still count
        // as changed: an edit counts, not a difference in the result.
        QVERIFY(_page->hasChanges());
        QVERIFY(saveIcon()->isVisibleTo(_page.get()));
    }

    // Toggled twice the switch is back where it was, and the page still counts as changed; a save
    // stores the three values in order and leaves the page clean.
    void changedUntilSaved() {
        // The stored mode names neither option, so the load has to fall back: the page shows
        // final_only instead.
        storeTemplateSettings({.sendWhenReady = false, .text = u"old"_s, .mode = u"something else"_s});
        openTemplatePage();
        QVERIFY(!_page->sendWhenReady());
        QCOMPARE(_page->notificationMode(), u"final_only"_s);
        auto *toggle = _page->findChild<SettingsSwitchTile *>(u"sms_template_send_when_ready"_s);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!_page->sendWhenReady());
        QVERIFY(_page->hasChanges());
        QVERIFY(saveIcon()->isVisibleTo(_page.get()));
        QVERIFY(saveButton()->isEnabled());
        QTest::mouseClick(_page->findChild<QRadioButton *>(u"sms_template_mode_in_progress"_s),
                          Qt::LeftButton);
        QCOMPARE(_page->notificationMode(), u"in_progress"_s);
        typeTemplate(templateField(), u" {{order_id}} "_s);
        QSignalSpy messages(_page.get(), &SmsTemplateScreen::transientMessageRequested);
        QTest::mouseClick(saveIcon(), Qt::LeftButton);
        // The save has to count as loading from the click on; otherwise this wait would pass at
        // once and the message count would be read too early.
        QTRY_VERIFY(!_page->isLoading());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), u"ההגדרות נשמרו בהצלחה"_s);
        QVERIFY(!_page->hasChanges());
        QVERIFY(!saveIcon()->isVisibleTo(_page.get()));
        QVERIFY(!saveButton()->isEnabled());
        const StoredTemplateSettings stored = readTemplateSettings();
        QVERIFY(!stored.sendWhenReady);
        // The blanks around the placeholder survive, so the template is not trimmed on its way to
        // storage or back.
        QCOMPARE(stored.text, u" {{order_id}} "_s);
        QCOMPARE(stored.mode, u"in_progress"_s);
    }

    // Back closes at once; nothing edited is stored.
    void leavingStoresNothing() {
        // The edits below change each of these three values, so a write of any one of them would
        // show at the end.
        storeTemplateSettings({.sendWhenReady = true, .text = u"kept"_s, .mode = u"final_only"_s});
        openTemplatePage();
        QSignalSpy finished(_page.get(), &SmsTemplateScreen::finished);
        typeTemplate(templateField(), u"dropped"_s);
        QTest::mouseClick(_page->findChild<SettingsSwitchTile *>(u"sms_template_send_when_ready"_s),
                          Qt::LeftButton);
        QTest::mouseClick(_page->findChild<QRadioButton *>(u"sms_template_mode_in_progress"_s),
                          Qt::LeftButton);
        QTest::mouseClick(_page->findChild<QToolButton *>(u"sms_template_back"_s), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        // The page is destroyed before the values are read, so that a write made while it goes
        // would be seen too.
        _page.reset();
        const StoredTemplateSettings stored = readTemplateSettings();
        QVERIFY(stored.sendWhenReady);
        QCOMPARE(stored.text, u"kept"_s);
        QCOMPARE(stored.mode, u"final_only"_s);
    }

    // The page takes the application's direction: English lays it out left to right.
    void followsTheApplicationDirection_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<Qt::ArrowType>("backArrow");
        QTest::newRow("English") << Qt::LeftToRight << Qt::LeftArrow;
        QTest::newRow("Hebrew") << Qt::RightToLeft << Qt::RightArrow;
    }

    void followsTheApplicationDirection() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(Qt::ArrowType, backArrow);
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        // The direction belongs to the whole application, and it is set before the page opens
        // because the page takes its own from there.
        QGuiApplication::setLayoutDirection(direction);
        openTemplatePage();
        QCOMPARE(_page->layoutDirection(), direction);
        QCOMPARE(_page->findChild<QToolButton *>(u"sms_template_back"_s)->arrowType(), backArrow);
        QGuiApplication::setLayoutDirection(before);
    }

    // The template page stores another mode; closing it puts the settings page's copy in line, so the
    // full save of the settings page's leave keeps that mode, also when back comes while the save writes.
    void modeKeptAfterTheSettingsPageLeaves_data() {
        QTest::addColumn<bool>("backWhileSaving");
        QTest::newRow("back after the save") << false;
        QTest::newRow("back while the save writes") << true;
    }

    void modeKeptAfterTheSettingsPageLeaves() {
        QFETCH(bool, backWhileSaving);
        storeTemplateSettings({.sendWhenReady = true, .text = QString(), .mode = u"final_only"_s});
        _settingsPage =
            std::make_unique<SettingsScreen>([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {});
        // A QPointer turns null when its page is deleted, which is how the test sees below that
        // back really closed the page.
        QList<QPointer<QWidget>> pushed;
        _settingsPage->setNavigator({.push =
                                         [&pushed](QWidget *page) {
                                             page->resize(1280, 800);
                                             page->show();
                                             pushed.append(page);
                                         },
                                     .pop = [](QWidget *page) { page->deleteLater(); }});
        _settingsPage->resize(1280, 800);
        _settingsPage->show();
        QVERIFY(QTest::qWaitFor([this] { return _settingsPage->isLoaded(); }, 10000));
        // The copies are the settings page's own view of the stored values: final_only reads as
        // false here, and in_progress as true further down.
        QVERIFY(!_settingsPage->copies().customerOrderUpdatesEnabled);
        QVERIFY(showTechnicianSubTab(*_settingsPage, TechnicianTab::smsSubTab));
        _settingsPage->findChild<QPushButton *>(u"sms_template_tile"_s)->click();
        QCOMPARE(pushed.size(), 1);
        auto *templatePage = qobject_cast<SmsTemplateScreen *>(pushed.first().data());
        QVERIFY(templatePage);
        QTRY_VERIFY(!templatePage->isLoading());
        templatePage->findChild<QRadioButton *>(u"sms_template_mode_in_progress"_s)->click();
        templatePage->findChild<QToolButton *>(u"sms_template_save"_s)->click();
        // In the second row no wait stands between the two clicks, so back arrives while the save
        // may still be writing.
        if (!backWhileSaving) {
            QTRY_VERIFY(!templatePage->isLoading());
            QCOMPARE(readTemplateSettings().mode, u"in_progress"_s);
        }
        templatePage->findChild<QToolButton *>(u"sms_template_back"_s)->click();
        QTRY_VERIFY(pushed.first().isNull());
        QTRY_VERIFY(_settingsPage->copies().customerOrderUpdatesEnabled);
        QSignalSpy finished(_settingsPage.get(), &SettingsScreen::finished);
        // Leaving writes the settings page's copies out in full. With a stale copy, final_only
        // would replace in_progress, and the last comparison would catch it.
        _settingsPage->requestBack();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(readTemplateSettings().mode, u"in_progress"_s);
    }

private:
    void openTemplatePage() {
        _page = std::make_unique<SmsTemplateScreen>(_settings);
        // Simulated clicks go to the centre of a widget, so the page needs a size and a finished
        // layout before a test uses it.
        _page->resize(1280, 800);
        _page->show();
        // Aborts rather than using QVERIFY, which would return from this helper alone and let the
        // test go on with a page that has not loaded.
        if (!QTest::qWaitFor([this] { return !_page->isLoading(); }, 10000))
            qFatal("the template page did not load");
    }

    QPlainTextEdit *templateField() const {
        return _page->findChild<QPlainTextEdit *>(u"sms_template_text"_s);
    }
    QToolButton *saveIcon() const { return _page->findChild<QToolButton *>(u"sms_template_save"_s); }
    QPushButton *saveButton() const { return _page->findChild<QPushButton *>(u"sms_template_save_button"_s); }

    // Declared in order of dependency, so that plain destruction also takes the pages first and
    // the world last.
    MainScreenFixture::World _world;
    std::unique_ptr<ScopedSettingsPageEnvironment> _environment;
    std::shared_ptr<DatabaseService> _database;
    std::shared_ptr<ScreenSettingsService> _settings;
    std::unique_ptr<SmsTemplateScreen> _page;
    // Set by the one test that goes through the settings page. The template page opened there
    // belongs to that test's navigator, not to _page.
    std::unique_ptr<SettingsScreen> _settingsPage;
};

KORDAL_TEST_MAIN(TestSmsTemplateScreen)
#include "tst_sms_template_screen.moc"
