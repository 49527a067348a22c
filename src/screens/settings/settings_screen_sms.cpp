// The SMS sub-tab's handlers: its edits into the copies, saved at once, the test message, and the
// template page it opens.

#include "settings_screen.h"

#include "screens/settings/models/sms_form.h"
#include "screens/settings/settings_screen_services.h"
#include "screens/sms_template_screen.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "settings/settings_keys.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

SmsSubTabView SettingsScreen::_smsSubTabView() const {
    return {.copies = _held.copies, .fields = _fields, .isSendingTestSms = _isSendingTestSms};
}

void SettingsScreen::_connectSmsSubTab(SmsSubTab *subTab) {
    connect(subTab, &SmsSubTab::providerPicked, this, [this](const QString &provider) {
        SettingsCopies copies = _held.copies;
        copies.smsProvider = provider;
        _keepAndSave(copies);
    });
    connect(subTab, &SmsSubTab::switchToggled, this, [this](SmsForm::Switch control, bool on) {
        SettingsCopies copies = _held.copies;
        copies.*SmsForm::copyOf(control) = on;
        _keepAndSave(copies);
    });
    connect(subTab, &SmsSubTab::textEdited, this, [this](SmsForm::Text text, const QString &typed) {
        SettingsCopies copies = _held.copies;
        SmsForm::keepText(copies, _fields, text, typed);
        _keepAndSave(copies);
    });
    // Stored by the next save of any kind, and by a test.
    connect(subTab, &SmsSubTab::testNumberEdited, this,
            [this](const QString &typed) { _fields.smsTestPhone = typed; });
    connect(subTab, &SmsSubTab::templateRequested, this, &SettingsScreen::_openSmsTemplate);
    connect(subTab, &SmsSubTab::testSmsRequested, this,
            [this] { detach(_sendTestSms(), u"SettingsScreen: Error sending test SMS: "_s); });
}

// One send per press with the form as it stands now, whatever was stored before. The button stays off
// until it ends, nothing is sent again, and nothing is shown once the page has gone.
QCoro::Task<> SettingsScreen::_sendTestSms() {
    const QString number = SmsForm::testNumber(_fields);
    if (number.isEmpty()) {
        _showMessage(SmsForm::missingNumberMessage());
        co_return;
    }
    if (_isSendingTestSms)
        co_return;
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<Services> services = _services;
    const SettingsCopies copies = _held.copies;
    const SettingsFieldTexts fields = _fields;
    _isSendingTestSms = true;
    _refresh();
    QString message;
    try {
        co_await services->screen->setSmsTestPhone(number);
        const QString storedTemplate = co_await services->screen->getSmsTemplate();
        const QString text = SmsForm::testMessage(storedTemplate);
        Json result;
        if (SmsForm::testsMessenger(copies)) {
            result = co_await MessengerSmsService::sendTestSms(
                SmsForm::messengerConfig(copies, fields), SmsForm::messengerCustomerId(fields), number, text);
        } else {
            std::optional<QByteArray> authorities = co_await loadBundledActiveTrailCerts();
            result = co_await ActiveTrailSmsService::sendTestSms(
                SmsForm::activeTrailConfig(copies, fields, std::move(authorities)), number, text);
        }
        message = SmsForm::resultMessage(result);
    } catch (const std::exception &error) {
        message = SmsForm::failureMessage(errorText(error));
    }
    if (!self)
        co_return;
    _showMessage(message);
    _isSendingTestSms = false;
    _refresh();
}

// The page of the window's stack, over this one, with this page's settings service.
void SettingsScreen::_openSmsTemplate() {
    if (!_navigator.push || !_navigator.pop || _smsTemplatePage)
        return;
    auto *page = new SmsTemplateScreen(_services->screen);
    _smsTemplatePage = page;
    connect(page, &SmsTemplateScreen::transientMessageRequested, this,
            &SettingsScreen::transientMessageRequested);
    connect(page, &SmsTemplateScreen::finished, this, [this, page] {
        _navigator.pop(page);
        detach(_afterSmsTemplateClosed(), u"SettingsScreen: Error reading the notification mode: "_s);
    });
    _navigator.push(page);
}

// The template page may have stored another notification mode, and every full save (each leave runs
// one) writes the mode from the customer-updates copy: the copy follows the stored mode, so that save
// keeps it. Nothing is saved here.
QCoro::Task<> SettingsScreen::_afterSmsTemplateClosed() {
    const QPointer<SettingsScreen> self(this);
    const std::shared_ptr<Services> services = _services;
    const QString mode = co_await services->screen->getDefaultCustomerNotificationMode();
    if (!self)
        co_return;
    _held.copies.customerOrderUpdatesEnabled = customerOrderUpdatesFor(mode);
    _refresh();
}
