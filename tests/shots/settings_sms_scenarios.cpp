// The SMS sub-tab of the technician area over the settings page in the shell, for each provider and
// while a test message is on its way, and the SMS template page opened from it with an edit not yet
// saved, in Hebrew and in English. Every SMS setting a scenario shows is written before the shell starts.

#include "database/database_service.h"
#include "main_window_setup.h"
#include "screens/settings/sections/sms_sub_tab.h"
#include "screens/settings/settings_screen.h"
#include "screens/sms_template_screen.h"
#include "settings/screen_settings_service.h"
#include "shot_scenario.h"
#include "support/fake_sms_gateway.h"
#include "support/technician_sub_tab.h"
#include "utils/kordal_error.h"
#include "widgets/kit/busy_button.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The two gateways filled in as a site would, the provider chosen, and the template page's settings.
QCoro::Task<> storeSmsShotSettings(QString provider, int messengerPort) {
    const auto database = std::make_shared<DatabaseService>();
    ScreenSettingsService settings;
    co_await settings.initialize(database.get());
    co_await settings.setSmsProvider(provider);
    co_await settings.setActiveTrailSmsEnabled(true);
    co_await settings.setActiveTrailSmsBaseUrl(u"https://webapi.mymarketing.co.il"_s);
    co_await settings.setActiveTrailSmsAuthHeader(u"Bearer 3f9c2a7e"_s);
    co_await settings.setActiveTrailSmsFromName(u"Kordal"_s);
    co_await settings.setActiveTrailSmsCampaignPrefix(u"Order Ready - "_s);
    co_await settings.setActiveTrailSmsUnsubscribeText(QString());
    co_await settings.setActiveTrailSmsCanUnsubscribe(false);
    co_await settings.setActiveTrailAllowInsecureSsl(false);
    co_await settings.setMessengerSmsEnabled(true);
    co_await settings.setMessengerSmsBaseUrl(u"http://127.0.0.1"_s);
    co_await settings.setMessengerSmsPort(messengerPort);
    co_await settings.setMessengerSmsSender(u"Kordal"_s);
    co_await settings.setMessengerSmsBranchId(u"b-{{branch_name}}"_s);
    co_await settings.setMessengerSmsParentBranchId(u"p-{{order_id}}"_s);
    co_await settings.setMessengerSmsCategory(u"ORDER"_s);
    co_await settings.setSmsTestPhone(u"0501234567"_s);
    co_await settings.setSmsTemplate(u"הזמנה {{order_id}} מוכנה לאיסוף"_s);
    co_await settings.setSmsTemplateSendWhenReady(true);
    co_await settings.setDefaultCustomerNotificationMode(u"final_only"_s);
    co_await database->close();
}

struct SmsShot {
    std::unique_ptr<KordalMainApp> shell;
    SmsSubTab *subTab = nullptr;
};

// The shell with its settings page loaded on the technician tab.
QCoro::Task<SmsShot> smsPage(QString provider, QString locale, int messengerPort = 443) {
    const MainWindowSetup::Settings language{{u"app_locale"_s, locale}};
    co_await MainWindowSetup::resetWorld(language);
    co_await storeSmsShotSettings(provider, messengerPort);
    std::unique_ptr<KordalMainApp> started = co_await MainWindowSetup::startedShell();
    SmsShot shot{.shell = std::move(started)};
    shot.shell->resize(shotSize);
    shot.shell->show();
    QTest::mouseClick(shot.shell->findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
    // The pointer rests away from every control, so nothing shows hovered.
    QTest::mouseMove(shot.shell.get(), QPoint(shot.shell->width() / 2, shot.shell->height() - 1));
    auto *page = shot.shell->findChild<SettingsScreen *>();
    if (!page || !QTest::qWaitFor([page] { return page->isLoaded(); }, 10000))
        throw KordalError(u"the settings page never loaded"_s);
    if (!showTechnicianSubTab(*page, TechnicianTab::smsSubTab))
        throw KordalError(u"the technician area did not unlock"_s);
    shot.subTab = page->findChild<SmsSubTab *>();
    if (!shot.subTab)
        throw KordalError(u"the SMS sub-tab is missing"_s);
    co_return std::move(shot);
}

void bringIntoView(QWidget *widget) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(ancestor))
            area->ensureWidgetVisible(widget, 0, 16);
    }
}

ShotScenario providerScenario(const QString &provider) {
    return {u"settings_sms_"_s + provider, [provider]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                SmsShot shot = co_await smsPage(provider, u"he_IL"_s);
                co_return std::move(shot.shell);
            }};
}

// The test on its way to a gateway that never answers: the button off, with its spinner.
QCoro::Task<std::unique_ptr<QWidget>> sending() {
    auto gateway = std::make_unique<FakeSmsGateway>();
    gateway->setDefaultAnswer(FakeSmsGateway::Answer::stall());
    if (!gateway->listen())
        throw KordalError(u"the gateway cannot listen"_s);
    SmsShot shot = co_await smsPage(u"messenger"_s, u"he_IL"_s, gateway->port());
    gateway->setParent(shot.shell.get());
    gateway.release();
    auto *send = shot.subTab->findChild<BusyButton *>(u"sms_send_test"_s);
    bringIntoView(send);
    send->click();
    if (!send->isBusy())
        throw KordalError(u"the test did not start"_s);
    co_return std::move(shot.shell);
}

// The template page over the settings page, its template edited and not yet saved.
ShotScenario templateScenario(const QString &name, const QString &locale) {
    return {name, [locale]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                SmsShot shot = co_await smsPage(u"activetrail"_s, locale);
                shot.subTab->findChild<QPushButton *>(u"sms_template_tile"_s)->click();
                auto *templatePage = shot.shell->findChild<SmsTemplateScreen *>();
                if (!templatePage ||
                    !QTest::qWaitFor([templatePage] { return !templatePage->isLoading(); }, 10000))
                    throw KordalError(u"the template page never loaded"_s);
                auto *field = templatePage->findChild<QPlainTextEdit *>(u"sms_template_text"_s);
                field->moveCursor(QTextCursor::End);
                field->insertPlainText(u" - {{branch_name}}, {{pickup_time}}"_s);
                if (!templatePage->hasChanges())
                    throw KordalError(u"the edit did not count"_s);
                // Down to the preview and the save button.
                bringIntoView(templatePage->findChild<QWidget *>(u"sms_template_save_button"_s));
                QTest::mouseMove(shot.shell.get(), QPoint(shot.shell->width() / 2, shot.shell->height() - 1));
                co_return std::move(shot.shell);
            }};
}

const bool registered = registerShotScenarios({
    providerScenario(u"activetrail"_s),
    providerScenario(u"messenger"_s),
    {u"settings_sms_sending"_s, sending},
    templateScenario(u"sms_template_changed"_s, u"he_IL"_s),
    templateScenario(u"sms_template_changed_en"_s, u"en_US"_s),
});

} // namespace
