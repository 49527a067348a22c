/*
 * Builds the SMS settings as one column of cards and keeps them in step with a view handed in from
 * outside. The build methods run once, from the constructor, and the row helpers register each
 * provider button, switch and gateway field in _providers, _switches and _texts beside the value
 * it stands for. apply() walks these three to push a whole view into the widgets. User edits go
 * the other way, as signals only, so a switch or provider pick that the owner does not adopt is
 * turned back by the next apply().
 */
#include "sms_sub_tab.h"

#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "settings/settings_keys.h"
#include "widgets/kit/busy_button.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int smsCardIconPixels = 22;
constexpr int smsCardTitlePixels = 17;
constexpr int smsTileHeight = 64;

// The glyph is a character of the icon font, which means nothing when read aloud, so every caller
// has to pass a name for screen readers.
QLabel *smsCardIcon(const IconGlyph &icon, const QString &name, QWidget *parent) {
    auto *label = new QLabel(icon.text(), parent);
    label->setFont(Icons::font(smsCardIconPixels));
    label->setAccessibleName(name);
    return label;
}

// A card's first line: its icon and its bold title.
QWidget *smsCardHeading(const IconGlyph &icon, const QString &iconName, const QString &title,
                        QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(smsCardIcon(icon, iconName, row));
    // The stretch of 1 gives the title all the spare width, so the icon keeps its own size and
    // stays next to it.
    layout->addWidget(settingsLabel(title, smsCardTitlePixels, row, true), 1);
    return row;
}

} // namespace

// _providers is made before the body runs because _providerButton() adds to it while the cards are
// being built. Everything created here has this widget or one of its children as parent, so
// nothing needs deleting by hand.
SmsSubTab::SmsSubTab(QWidget *parent)
    : QWidget(parent)
    , _providers(new QButtonGroup(this)) {
    setObjectName(u"sms_sub_tab"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The cards have to be in the tree before the loop below: findChildren() searches all levels,
    // but sees only the labels that exist at that moment.
    layout->addWidget(_buildSmsSubTab());
    // The English labels and notes would stand at the far side of the right-to-left page.
    for (QLabel *label : findChildren<QLabel *>())
        alignAtPageStart(label);
    // Shows the default view, so the gateway cards are already shown or hidden to match it before
    // the owner's first call. It uses the cards, _testNumber and _send without null checks and
    // therefore has to come after the build.
    apply(_view);
}

SmsSubTab::~SmsSubTab() = default;

QWidget *SmsSubTab::_buildSmsSubTab() {
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(_buildProviderCard());
    // Both gateway cards are built and stay in the layout for good; apply() only shows or hides
    // them. A hidden widget takes no room in a box layout, so the column closes up without being
    // rebuilt.
    _activeTrailCard = _buildActiveTrailSmsSettings();
    _messengerCard = _buildMessengerSmsSettings();
    layout->addWidget(_activeTrailCard);
    layout->addWidget(_messengerCard);
    layout->addWidget(_buildCustomerUpdatesCard());
    layout->addWidget(_buildTemplateTile());
    layout->addWidget(_buildTestCard());
    return column;
}

QWidget *SmsSubTab::_buildProviderCard() {
    QWidget *card = settingsCard(u"sms_provider_card"_s, this);
    card->layout()->addWidget(smsCardHeading(Icons::sms, u"SMS"_s, u"ספק SMS"_s, card));
    card->layout()->addWidget(_providerButton(u"ActiveTrail"_s, SmsForm::activeTrailProvider, card));
    card->layout()->addWidget(_providerButton(u"Messenger Service"_s, SmsForm::messengerProvider, card));
    return card;
}

// The provider's id is kept in two places: as a property, which apply() reads to find the button
// to check, and in the click handler, which reports it.
QRadioButton *SmsSubTab::_providerButton(const QString &title, const QString &provider, QWidget *parent) {
    QRadioButton *button = SettingsHelpers::buildRadioButton(title, u"sms_provider_"_s + provider, parent);
    button->setProperty("provider", provider);
    _providers->addButton(button);
    // A radio button emits clicked for a user's tap but not for setChecked(), so apply() cannot
    // set this off. A tap on the button that is already checked does emit it, and the comparison
    // drops that one. _view still holds the old provider at this point, since only apply() changes
    // it.
    connect(button, &QRadioButton::clicked, this, [this, provider] {
        if (provider != _view.copies.smsProvider)
            emit providerPicked(provider);
    });
    return button;
}

// Each row helper both registers its control and returns the widget to lay out, so the enum value
// passed here is all that ties a row to its setting. A new row needs an enum value that
// SmsForm::copyOf() or SmsForm::fieldOf() can resolve.
QWidget *SmsSubTab::_buildActiveTrailSmsSettings() {
    QWidget *card = settingsCard(u"sms_activetrail_card"_s, this);
    // The cast is unchecked and relies on settingsCard() giving its card a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    using SmsForm::Switch;
    using SmsForm::Text;
    layout->addWidget(settingsLabel(u"הגדרות ActiveTrail SMS"_s, smsCardTitlePixels, card, true));
    layout->addWidget(_switchRow(Switch::activeTrailEnabled, u"sms_activetrail_enabled"_s,
                                 u"הפעל ActiveTrail SMS"_s, {}, card));
    // The hint is read from the setting's own default instead of being written out, so the two
    // cannot drift apart.
    layout->addWidget(_textRow(Text::activeTrailBaseUrl, u"sms_activetrail_base_url"_s, u"Base URL"_s,
                               ScreenSettingKeys::instance().activeTrailSmsBaseUrl.defaultValue, Qt::ImhNone,
                               card));
    // _textRow() returns the labelled row and not the field, so the field is looked up inside it
    // to set the echo mode.
    QWidget *authorization = _textRow(
        Text::activeTrailAuthHeader, u"sms_activetrail_auth_header"_s, u"Authorization Header"_s,
        u"Bearer YOUR_API_KEY"_s, Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText, card);
    // A secret: shown masked only, and never offered to a predictive keyboard.
    authorization->findChild<QLineEdit *>()->setEchoMode(QLineEdit::Password);
    layout->addWidget(authorization);
    layout->addWidget(_textRow(Text::activeTrailFromName, u"sms_activetrail_from_name"_s,
                               u"From Name (אותיות אנגליות בלבד, עד 11 תווים)"_s, u"MyStore"_s, Qt::ImhNone,
                               card));
    layout->addWidget(_textRow(Text::activeTrailProfileId, u"sms_activetrail_profile_id"_s,
                               u"Profile ID (אופציונלי)"_s, u"12345"_s, Qt::ImhDigitsOnly, card));
    layout->addWidget(_textRow(Text::activeTrailCampaignPrefix, u"sms_activetrail_campaign_prefix"_s,
                               u"Campaign Prefix"_s, u"Order Ready - "_s, Qt::ImhNone, card));
    layout->addWidget(_textRow(Text::activeTrailUnsubscribeText, u"sms_activetrail_unsubscribe_text"_s,
                               u"Unsubscribe Text (אופציונלי)"_s, u"להסרה שלח STOP"_s, Qt::ImhNone, card));
    layout->addWidget(_switchRow(Switch::activeTrailCanUnsubscribe, u"sms_activetrail_can_unsubscribe"_s,
                                 u"אפשר ביטול הרשמה"_s, {}, card));
    layout->addWidget(_switchRow(Switch::activeTrailAllowInsecureSsl, u"sms_activetrail_allow_insecure_ssl"_s,
                                 u"דלג על אימות תעודת SSL"_s,
                                 u"לפתרון שגיאת CERTIFICATE_VERIFY_FAILED - פחות מאובטח"_s, card));
    return card;
}

QWidget *SmsSubTab::_buildMessengerSmsSettings() {
    QWidget *card = settingsCard(u"sms_messenger_card"_s, this);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    using SmsForm::Switch;
    using SmsForm::Text;
    layout->addWidget(settingsLabel(u"הגדרות Messenger Service SMS"_s, smsCardTitlePixels, card, true));
    layout->addWidget(
        _switchRow(Switch::messengerEnabled, u"sms_messenger_enabled"_s, u"הפעל Messenger SMS"_s, {}, card));
    layout->addWidget(
        _textRow(Text::messengerBaseUrl, u"sms_messenger_base_url"_s, u"Base URL"_s, {}, Qt::ImhNone, card));
    layout->addWidget(
        _textRow(Text::messengerPort, u"sms_messenger_port"_s, u"Port"_s, u"443"_s, Qt::ImhDigitsOnly, card));
    layout->addWidget(
        _textRow(Text::messengerSender, u"sms_messenger_sender"_s, u"Sender"_s, {}, Qt::ImhNone, card));
    layout->addWidget(_textRow(Text::messengerBranchId, u"sms_messenger_branch_id"_s, u"Branch ID"_s, {},
                               Qt::ImhNone, card));
    layout->addWidget(_textRow(Text::messengerBranchGroupId, u"sms_messenger_branch_group_id"_s,
                               u"Branch Group ID (אופציונלי)"_s, {}, Qt::ImhNone, card));
    layout->addWidget(_textRow(Text::messengerParentBranchId, u"sms_messenger_parent_branch_id"_s,
                               u"Parent Branch ID (אופציונלי)"_s, {}, Qt::ImhNone, card));
    layout->addWidget(_textRow(Text::messengerCustomerId, u"sms_messenger_customer_id"_s,
                               u"Customer ID (אופציונלי)"_s, {}, Qt::ImhNone, card));
    layout->addWidget(_textRow(Text::messengerCategory, u"sms_messenger_category"_s, u"Category"_s,
                               u"ORDER"_s, Qt::ImhNone, card));
    // This switch is worded in the negative: on means that no record is kept. Neither apply() nor
    // the signal inverts it, so the stored value has the same sense.
    layout->addWidget(_switchRow(Switch::messengerShouldNotSaveRecord,
                                 u"sms_messenger_should_not_save_record"_s, u"אל תשמור רשומה"_s, {}, card));
    return card;
}

// This switch belongs to no provider, so apply() sets it like the others but leaves its card
// visible whichever gateway is chosen.
QWidget *SmsSubTab::_buildCustomerUpdatesCard() {
    QWidget *card = settingsCard(u"sms_customer_updates_card"_s, this);
    card->layout()->addWidget(_switchRow(
        SmsForm::Switch::customerOrderUpdates, u"sms_customer_updates"_s,
        u"Enable customer updates during order"_s,
        u"Shows a ready-item SMS button when the order has a phone number. This will increase SMS usage."_s,
        card));
    return card;
}

// The whole row is the control: the edit icon, the title over its subtitle, the forward arrow.
QWidget *SmsSubTab::_buildTemplateTile() {
    QWidget *card = settingsCard(u"sms_template_card"_s, this);
    auto *tile = new QPushButton(card);
    tile->setObjectName(u"sms_template_tile"_s);
    tile->setFlat(true);
    // A push button takes its size from its own text and icon, not from a layout placed on it.
    // Without this minimum the tile would be as low as an empty button and cut off its two lines
    // of text.
    tile->setMinimumHeight(smsTileHeight);
    // The button has no text of its own, only labels laid over it, so its name and description for
    // screen readers are set by hand.
    tile->setAccessibleName(u"ערוך תבנית SMS"_s);
    tile->setAccessibleDescription(u"הגדר את תוכן ה-SMS שנשלח ללקוח"_s);
    TapArea::install(tile);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(smsCardIcon(Icons::edit, u"עריכה"_s, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(settingsLabel(u"ערוך תבנית SMS"_s, settingsTextPixels + 1, tile));
    texts->addWidget(settingsLabel(u"הגדר את תוכן ה-SMS שנשלח ללקוח"_s, settingsSmallPixels, tile));
    layout->addLayout(texts, 1);
    // The page reads right to left, so forward points left.
    layout->addWidget(smsCardIcon(Icons::chevronLeft, u"פתח"_s, tile));
    // The labels lie on top of the button, so they are made transparent to the mouse and a press
    // on a text or icon reaches the tile. This has to follow the last label added, as later ones
    // would be missed.
    for (QLabel *label : tile->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(tile, &QPushButton::clicked, this, &SmsSubTab::templateRequested);
    card->layout()->addWidget(tile);
    return card;
}

QWidget *SmsSubTab::_buildTestCard() {
    QWidget *card = settingsCard(u"sms_test_card"_s, this);
    card->layout()->addWidget(smsCardHeading(Icons::send, u"שליחה"_s, u"בדיקת שליחת SMS"_s, card));
    // The test number is not registered in _texts: it has its own signal and its own line in
    // apply().
    _testNumber = SettingsHelpers::buildTextField(u"sms_test_phone"_s, u"05xxxxxxxx"_s,
                                                  Qt::ImhDialableCharactersOnly, card);
    // textEdited comes from the user's typing and not from setText(), so showing a view does not
    // report the number back.
    connect(_testNumber, &QLineEdit::textEdited, this, &SmsSubTab::testNumberEdited);
    card->layout()->addWidget(SettingsHelpers::buildLabelledField(u"מספר טלפון לבדיקה"_s, _testNumber, card));
    _send = new BusyButton(Icons::send, u"שלח SMS בדיקה"_s, u"שולח..."_s, BusyButton::Look::filled, card);
    _send->setObjectName(u"sms_send_test"_s);
    TapArea::install(_send);
    // The request carries no number; the owner has already received it through testNumberEdited().
    connect(_send, &QPushButton::clicked, this, &SmsSubTab::testSmsRequested);
    card->layout()->addWidget(_send);
    return card;
}

// _switches keeps the tile itself even when the returned widget is a wrapper that adds the note.
// apply() can then set the tile directly, and the return value serves only for layout.
QWidget *SmsSubTab::_switchRow(SmsForm::Switch control, const QString &name, const QString &title,
                               const QString &subtitle, QWidget *parent) {
    SettingsSwitchTile *tile = SettingsHelpers::buildSwitchTile(title, parent);
    tile->setObjectName(name);
    TapArea::install(tile);
    // The enum value is captured by copy, so one signal can serve every switch and still say which
    // of them was tapped.
    connect(tile, &SettingsSwitchTile::clicked, this,
            [this, control](bool on) { emit switchToggled(control, on); });
    _switches.append({control, tile});
    if (subtitle.isEmpty())
        return tile;
    return SettingsHelpers::buildWithNote(tile, subtitle, 16, parent);
}

// Works like _switchRow(): the field goes into _texts for apply(), and the labelled row around it
// is returned for the layout.
QWidget *SmsSubTab::_textRow(SmsForm::Text text, const QString &name, const QString &label,
                             const QString &hint, Qt::InputMethodHints hints, QWidget *parent) {
    QLineEdit *field = SettingsHelpers::buildTextField(name, hint, hints, parent);
    connect(field, &QLineEdit::textEdited, this,
            [this, text](const QString &typed) { emit textEdited(text, typed); });
    _texts.append({text, field});
    return SettingsHelpers::buildLabelledField(label, field, parent);
}

// Safe to repeat at any time, since it sets every control from the view and reads nothing back
// from the widgets. The constructor passes _view itself, so the argument may be the very member
// assigned here.
void SmsSubTab::apply(const SmsSubTabView &view) {
    _view = view;
    const QString &provider = view.copies.smsProvider;
    // No button stays checked for a provider the page does not know.
    _providers->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, which would leave the old provider
    // marked when none matches. With exclusivity off, each button simply follows the comparison.
    for (QAbstractButton *button : _providers->buttons())
        button->setChecked(button->property("provider").toString() == provider);
    // Switched on again so that the user's next pick unchecks the other button.
    _providers->setExclusive(true);
    // With the Messenger id the first card hides and the second shows; with an id that equals
    // neither constant both hide.
    _activeTrailCard->setVisible(provider == SmsForm::activeTrailProvider);
    _messengerCard->setVisible(provider == SmsForm::messengerProvider);
    for (const auto &[control, tile] : std::as_const(_switches)) {
        // Keeps whatever the tile emits on a change of state from reaching switchToggled(), where
        // it would look like a user's tap. The blocker ends with each turn of the loop.
        const QSignalBlocker blocker(tile);
        // copyOf() is called first and gives a pointer to a member, which is then read from this
        // view's copies. The registered pair therefore never holds a value, only where to find it.
        tile->setChecked(view.copies.*SmsForm::copyOf(control));
    }
    for (const auto &[text, field] : std::as_const(_texts))
        SettingsHelpers::showFieldText(field, view.fields.*SmsForm::fieldOf(text));
    SettingsHelpers::showFieldText(_testNumber, view.fields.smsTestPhone);
    // Busy and disabled go together, so a second test cannot be requested while one is being sent.
    _send->setBusy(view.isSendingTestSms);
    _send->setEnabled(!view.isSendingTestSms);
}
