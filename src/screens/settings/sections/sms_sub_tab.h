#pragma once

#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"
#include "screens/settings/models/sms_form.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class BusyButton;
class QButtonGroup;
class QLineEdit;
class QRadioButton;
class SettingsSwitchTile;

// What the page gives the SMS sub-tab to show: its copies (the provider and the switches), its field
// texts and whether a test message is being sent.
struct SmsSubTabView {
    SettingsCopies copies{};
    SettingsFieldTexts fields{};
    bool isSendingTestSms = false;
};

// The SMS sub-tab of the technician area, one column of five cards: the provider, the chosen
// provider's gateway form (none for a provider the page does not know), the customer-updates switch, the
// tile to the template page and the test message. It holds no setting: apply() shows the page's, and
// every edit is reported by a signal. Whoever holds it lets it scroll.
//
// The page applies its view at every refresh and connects each signal to its handler
// (SettingsScreen::_connectSmsSubTab).
class SmsSubTab : public QWidget {
    Q_OBJECT

public:
    explicit SmsSubTab(QWidget *parent = nullptr);
    ~SmsSubTab() override;

    void apply(const SmsSubTabView &view);

signals:
    // A provider picked by the user, only when it is not the one shown.
    void providerPicked(const QString &provider);
    void switchToggled(SmsForm::Switch control, bool on);
    // Each edit of a gateway field, with the field's text as typed.
    void textEdited(SmsForm::Text text, const QString &typed);
    // Each edit of the test number, which only the next save or a test stores.
    void testNumberEdited(const QString &typed);
    void templateRequested();
    void testSmsRequested();

private:
    QWidget *_buildSmsSubTab();
    QWidget *_buildProviderCard();
    QWidget *_buildActiveTrailSmsSettings();
    QWidget *_buildMessengerSmsSettings();
    QWidget *_buildCustomerUpdatesCard();
    QWidget *_buildTemplateTile();
    QWidget *_buildTestCard();

    QRadioButton *_providerButton(const QString &title, const QString &provider, QWidget *parent);
    QWidget *_switchRow(SmsForm::Switch control, const QString &name, const QString &title,
                        const QString &subtitle, QWidget *parent);
    QWidget *_textRow(SmsForm::Text text, const QString &name, const QString &label, const QString &hint,
                      Qt::InputMethodHints hints, QWidget *parent);

    SmsSubTabView _view;
    QButtonGroup *const _providers;
    QWidget *_activeTrailCard = nullptr;
    QWidget *_messengerCard = nullptr;
    QList<std::pair<SmsForm::Switch, SettingsSwitchTile *>> _switches;
    QList<std::pair<SmsForm::Text, QLineEdit *>> _texts;
    QLineEdit *_testNumber = nullptr;
    BusyButton *_send = nullptr;
};
