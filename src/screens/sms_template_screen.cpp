/*
 * Builds an editor for three stored SMS settings and keeps its widgets in step with a few member
 * fields. The constructor lays out the bar and the body, then starts the load. A click or an edit
 * changes the state, sets _hasChanges and calls _refresh, which writes the fields back into the
 * widgets and renders the preview again. The template text itself lives in the text field, not in
 * a member. Loading and saving are coroutines that share _isLoading, and after a wait they must
 * check that the page still exists before touching a member.
 */
#include "sms_template_screen.h"

#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "services/sms/activetrail_sms_service.h"
#include "settings/screen_settings_service.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/laid_out_text.h"
#include "widgets/kit/motion.h"
#include "widgets/kit/tap_area.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString templateFinalOnlyMode = u"final_only"_s;
// A stored mode is compared with this exact text and whatever differs counts as final_only, so if
// the text changed, a setting saved under the old one would load as the other mode.
const QString templateInProgressMode = u"in_progress"_s;
const QString templateSamplePhone = u"0501234567"_s;
constexpr int templateTitlePixels = 20;
constexpr int templateBarHeight = 64;
constexpr int templateHeadingPixels = 17;
constexpr int templateFieldLines = 8;

// The order the preview is rendered on; its times are the moment the page opened, so the pickup time
// shown is that moment.
RukOrder previewSampleOrder() {
    // Read once, so the four times below are equal; separate readings could fall on two sides of a
    // minute.
    const DateTime now = DateTime::currentLocal();
    RukOrder order;
    order.malvoId = u"example"_s;
    order.docType = u"order"_s;
    order.invoiceId = u"12345"_s;
    order.orderId = u"12345"_s;
    order.globalOrderId = 12345;
    order.dailyOrderId = 1;
    order.customerName = u"נועה לוי"_s;
    order.customerPhone = templateSamplePhone;
    order.branchName = u"סניף תל אביב"_s;
    order.posName = u"קופה 1"_s;
    order.currency = u"ILS"_s;
    order.amount = 150;
    order.igulAgorot = 0;
    order.method = u"takeaway"_s;
    order.onlineUtc = now;
    order.offlineUtc = now;
    order.addedAt = now;
    order.completedAt = now;
    order.customerNotificationMode = templateFinalOnlyMode;
    return order;
}

QLabel *templateHeading(const QString &text, QWidget *parent) {
    return settingsLabel(text, templateHeadingPixels, parent, true);
}

// A box in the theme's card look, its pieces in a column.
QWidget *templateShadedBox(const QString &name, QWidget *parent) {
    QWidget *box = settingsCard(name, parent);
    // The box must come from settingsCard with its layout already set, since the caller adds its
    // labels to that same layout.
    box->layout()->setContentsMargins(12, 8, 12, 8);
    return box;
}

} // namespace

// The widgets start as children of the page because their pointers are const and must be set here;
// the build methods then move most of them into the bar or the scrolled content. Either way a Qt
// parent owns them and they go with the page.
SmsTemplateScreen::SmsTemplateScreen(std::shared_ptr<ScreenSettingsService> settings, QWidget *parent)
    : QWidget(parent)
    , _settings(std::move(settings))
    , _sampleOrder(previewSampleOrder())
    , _back(SettingsHelpers::buildBackButton(u"sms_template_back"_s, this))
    , _save(SettingsHelpers::buildIconButton(Icons::save, u"שמור"_s, u"sms_template_save"_s, this))
    , _body(new QStackedWidget(this))
    , _sendSwitch(SettingsHelpers::buildSwitchTile(u"שלח SMS כאשר הזמנה מוכנה"_s, this))
    , _finalOnly(
          SettingsHelpers::buildRadioButton(u"SMS סופי בלבד"_s, u"sms_template_mode_final_only"_s, this))
    , _inProgress(
          SettingsHelpers::buildRadioButton(u"עדכונים בזמן הכנה"_s, u"sms_template_mode_in_progress"_s, this))
    , _templateField(new QPlainTextEdit(this))
    , _previewText(new LaidOutText(this))
    , _saveButton(new QPushButton(u"שמור הגדרות"_s, this)) {
    setObjectName(u"sms_template_screen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    layout->addWidget(_buildBody(), 1);
    // Aligns only the labels that exist by now, so it has to follow both build calls.
    _alignLabels();
    _refresh();
    // Started last because the load fills widgets and calls _refresh, which need the finished
    // page. The constructor does not wait for the settings to arrive.
    detach(_loadSettings(), u"SmsTemplateScreen: Error loading settings: "_s);
}

SmsTemplateScreen::~SmsTemplateScreen() = default;

QWidget *SmsTemplateScreen::_buildAppBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(u"sms_template_app_bar"_s);
    bar->setProperty("kordalRole", u"app_bar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(templateBarHeight);
    auto *title = new QLabel(u"תבנית SMS - הזמנה מוכנה"_s, bar);
    title->setObjectName(u"sms_template_title"_s);
    title->setTextFormat(Qt::PlainText);
    setSettingsFont(title, templateTitlePixels, true);
    _back->setParent(bar);
    _save->setParent(bar);
    // Goes through _leave and not straight to finished, so that a save in progress can hold the
    // page back.
    connect(_back, &QToolButton::clicked, this, &SmsTemplateScreen::_leave);
    // This button and the one under the preview run the same coroutine. It sets _isLoading before
    // its first wait, so a click on either one during a save returns without writing.
    connect(_save, &QToolButton::clicked, this,
            [this] { detach(_saveSettings(), u"SmsTemplateScreen: Error saving settings: "_s); });
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->addWidget(_back);
    layout->addWidget(title, 1);
    layout->addWidget(_save);
    return bar;
}

QWidget *SmsTemplateScreen::_buildBody() {
    _body->setObjectName(u"sms_template_body"_s);
    auto *progressPage = new QWidget(_body);
    auto *progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(SettingsHelpers::buildBusyIndicator(u"sms_template_progress"_s, progressPage),
                              0, Qt::AlignCenter);

    auto *area = new QScrollArea(_body);
    area->setObjectName(u"sms_template_scroll"_s);
    auto *content = new QWidget(area);
    QVBoxLayout *column = SettingsHelpers::buildScrollingColumn(area, content);
    column->setSpacing(10);

    _sendSwitch->setObjectName(u"sms_template_send_when_ready"_s);
    TapArea::install(_sendSwitch);
    // The handler records the user's choice in the field first; _refresh then sets the switch from
    // that field, which makes the field and not the widget the source of what is saved.
    connect(_sendSwitch, &SettingsSwitchTile::clicked, this, [this](bool on) {
        _sendWhenReady = on;
        _hasChanges = true;
        _refresh();
    });
    column->addWidget(SettingsHelpers::buildWithNote(
        _sendSwitch, u"הפעל שליחת SMS אוטומטית כאשר כל הפריטים מוכנים"_s, 16, content));
    column->addWidget(_buildNotificationModeSection(content));

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    column->addWidget(templateHeading(u"תבנית הודעת SMS"_s, content));
    column->addWidget(settingsLabel(u"ההודעה תישלח ללקוח כאשר ההזמנה מוכנה. ניתן להשתמש במקראים הבאים:"_s,
                                    settingsTextPixels, content));
    column->addWidget(_buildPlaceholderBox(content));

    _templateField->setObjectName(u"sms_template_text"_s);
    _templateField->setParent(content);
    _templateField->setPlaceholderText(u"הכנס כאן את תבנית ה-SMS..."_s);
    _templateField->setAccessibleName(u"תבנית הודעת SMS"_s);
    // Tab moves the focus on instead of typing a tab character into the message, so the keyboard
    // can get out of the field.
    _templateField->setTabChangesFocus(true);
    setSettingsFont(_templateField, settingsTextPixels);
    // Measured after the font is set, as the height depends on it. With a line spacing of 20 and a
    // document margin of 4 the field is 8 * 20 + 2 * 4 + 8 = 176 pixels high; longer templates
    // scroll inside it.
    const QFontMetrics metrics(_templateField->font());
    _templateField->setFixedHeight(templateFieldLines * metrics.lineSpacing() +
                                   2 * int(_templateField->document()->documentMargin()) + 8);
    // Loading fills the field with its signals blocked, so only the user's edits count.
    connect(_templateField, &QPlainTextEdit::textChanged, this, &SmsTemplateScreen::_onTemplateEdited);
    column->addWidget(_templateField);

    column->addWidget(templateHeading(u"תצוגה מקדימה:"_s, content));
    column->addWidget(_buildPreviewBox(content));

    _saveButton->setObjectName(u"sms_template_save_button"_s);
    _saveButton->setParent(content);
    _saveButton->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_saveButton, settingsTextPixels, true);
    TapArea::install(_saveButton);
    connect(_saveButton, &QPushButton::clicked, this,
            [this] { detach(_saveSettings(), u"SmsTemplateScreen: Error saving settings: "_s); });
    column->addWidget(_saveButton);
    // Takes up the spare height, so that on a tall window the pieces stay together at the top.
    column->addStretch(1);

    // The order matters: _refresh picks the pages by number, 0 for progress and 1 for the
    // settings.
    _body->addWidget(progressPage);
    _body->addWidget(area);
    return _body;
}

QWidget *SmsTemplateScreen::_buildNotificationModeSection(QWidget *parent) {
    auto *section = new QWidget(parent);
    section->setObjectName(u"sms_template_mode"_s);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(templateHeading(u"מצב עדכון לקוח (ברירת מחדל להזמנות חדשות)"_s, section));
    layout->addWidget(settingsLabel(
        u"בחר אם הלקוח מקבל רק SMS סופי כשההזמנה מוכנה, או גם עדכוני התקדמות בזמן ההכנה (כאשר כפתור \"עדכון לקוח\" יופיע על כל קוז)."_s,
        settingsSmallPixels, section));
    // The two choices sit in boxes of their own, so a group keeps them exclusive.
    auto *group = new QButtonGroup(section);
    group->addButton(_finalOnly);
    group->addButton(_inProgress);
    layout->addWidget(_buildModeChoice(_finalOnly, templateFinalOnlyMode,
                                       u"התנהגות קיימת - SMS אחד כשכל הפריטים מוכנים"_s, section));
    layout->addWidget(_buildModeChoice(_inProgress, templateInProgressMode,
                                       u"בנוסף ל-SMS הסופי, מציג כפתור \"עדכון לקוח\" כשפריט מוכן"_s,
                                       section));
    return section;
}

// A choice of the mode: its title as the radio button, its subtitle under it.
QWidget *SmsTemplateScreen::_buildModeChoice(QRadioButton *button, const QString &mode,
                                             const QString &subtitle, QWidget *parent) {
    // Listens to clicked, which Qt sends for the user's action but not for setChecked. With
    // toggled, the setChecked calls in _refresh would mark a freshly loaded page as changed. The
    // mode is captured by value because the handler outlives this call.
    connect(button, &QRadioButton::clicked, this, [this, mode] { _onNotificationModeChanged(mode); });
    return SettingsHelpers::buildWithNote(button, subtitle, 28, parent);
}

// The placeholders as plain lines: they are typed into the template by hand.
QWidget *SmsTemplateScreen::_buildPlaceholderBox(QWidget *parent) {
    QWidget *box = templateShadedBox(u"sms_template_placeholders"_s, parent);
    box->layout()->addWidget(settingsLabel(u"מקראים זמינים:"_s, settingsTextPixels, box, true));
    for (const QString &line :
         {u"{{order_id}} - מספר הזמנה"_s, u"{{branch_name}} - שם הסניף"_s, u"{{pickup_time}} - שעת איסוף"_s,
          u"{{customer_name}} - שם הלקוח"_s, u"{{ruk_number}} - מספר קוז"_s})
        box->layout()->addWidget(settingsLabel(line, settingsSmallPixels, box));
    return box;
}

QWidget *SmsTemplateScreen::_buildPreviewBox(QWidget *parent) {
    auto *box = new QFrame(parent);
    box->setObjectName(u"sms_template_preview"_s);
    box->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *phoneRow = new QHBoxLayout;
    auto *icon = new QLabel(Icons::phone.text(), box);
    icon->setFont(Icons::font(20));
    // The icon is a character of an icon font, so a screen reader needs a word to say in its
    // place.
    icon->setAccessibleName(u"טלפון"_s);
    phoneRow->addWidget(icon);
    // Set once, since the sample order is const; of this box only _previewText changes later. The
    // fallback keeps the row filled if the order yields no number.
    QLabel *phone = settingsLabel(_sampleOrder.phoneNumber().value_or(templateSamplePhone),
                                  settingsTextPixels, box, true);
    phone->setObjectName(u"sms_template_preview_phone"_s);
    phoneRow->addWidget(phone, 1);
    layout->addLayout(phoneRow);
    _previewText->setObjectName(u"sms_template_preview_text"_s);
    _previewText->setParent(box);
    setSettingsFont(_previewText, settingsTextPixels);
    layout->addWidget(_previewText);
    return box;
}

QString SmsTemplateScreen::preview() const {
    return _getPreview();
}

// The field's text as it stands, blanks included.
QString SmsTemplateScreen::_getPreview() const {
    const QString text = _templateField->toPlainText();
    // The notice stands in for an empty field in the preview only. Saving reads the field itself,
    // so an empty template is stored as empty and the notice never reaches the settings.
    if (text.isEmpty())
        return u"(תבנית ריקה)"_s;
    return ActiveTrailSmsService::renderTemplate(text, _sampleOrder);
}

// Each read waits for the one before; a failure leaves the fields as they were.
QCoro::Task<> SmsTemplateScreen::_loadSettings() {
    // The page may be destroyed during any of the waits below while this coroutine goes on. The
    // QPointer then turns null, and the local shared pointer keeps the service alive for the
    // remaining reads.
    const QPointer<SmsTemplateScreen> self(this);
    const std::shared_ptr<ScreenSettingsService> settings = _settings;
    _isLoading = true;
    _refresh();
    try {
        // All three values go into locals before any of them is shown, so if the third read
        // throws, the first two are not applied on their own.
        const bool sendWhenReady = co_await settings->getSmsTemplateSendWhenReady();
        const QString storedTemplate = co_await settings->getSmsTemplate();
        const QString mode = co_await settings->getDefaultCustomerNotificationMode();
        if (self) {
            _sendWhenReady = sendWhenReady;
            {
                const QSignalBlocker blocker(_templateField);
                _templateField->setPlainText(storedTemplate);
            }
            // Brings an unknown or empty stored value down to final_only, which keeps the promise
            // that notificationMode() is one of the two strings.
            _notificationMode =
                mode == templateInProgressMode ? templateInProgressMode : templateFinalOnlyMode;
            _hasChanges = false;
        }
    } catch (const std::exception &error) {
        if (self)
            emit transientMessageRequested(u"שגיאה בטעינת ההגדרות: "_s + errorText(error),
                                           ToastHost::defaultDuration);
    }
    if (!self)
        co_return;
    // Reached after a failed load as well, otherwise the page would stay on the progress
    // indicator.
    _isLoading = false;
    _refresh();
}

// The three writes in order, each awaited; a failure keeps the page changed, so the save can be repeated.
QCoro::Task<> SmsTemplateScreen::_saveSettings() {
    if (_isLoading || !_hasChanges)
        co_return;
    const QPointer<SmsTemplateScreen> self(this);
    const std::shared_ptr<ScreenSettingsService> settings = _settings;
    // The values are copied before the first wait, so all three writes carry what the page held at
    // the click, and they can still be completed if the page is destroyed meanwhile.
    const bool sendWhenReady = _sendWhenReady;
    const QString templateText = _templateField->toPlainText();
    const QString mode = _notificationMode;
    // _isLoading shows the progress page and blocks another save; _isSaving is kept apart because
    // leaving waits for a save but not for a load.
    _isLoading = true;
    _isSaving = true;
    _refresh();
    try {
        // The writes are separate: if the second throws, the first is already stored. A repeated
        // save writes all three again, which brings them back in line.
        co_await settings->setSmsTemplateSendWhenReady(sendWhenReady);
        co_await settings->setSmsTemplate(templateText);
        co_await settings->setDefaultCustomerNotificationMode(mode);
        if (self) {
            _hasChanges = false;
            emit transientMessageRequested(u"ההגדרות נשמרו בהצלחה"_s, ToastHost::defaultDuration);
        }
    } catch (const std::exception &error) {
        if (self)
            emit transientMessageRequested(u"שגיאה בשמירת ההגדרות: "_s + errorText(error),
                                           ToastHost::defaultDuration);
    }
    if (!self)
        co_return;
    _isLoading = false;
    _isSaving = false;
    _refresh();
    // Also runs after a failed save, since the user has already asked to leave. The signal comes
    // last because the opener may dispose of the page in answer to it, and no member is touched
    // afterwards.
    if (_leaveAfterSave)
        emit finished();
}

void SmsTemplateScreen::_leave() {
    // Pressing back again during the save only sets the flag again, so finished is sent once when
    // the writes end. During a load the page leaves at once.
    if (_isSaving) {
        _leaveAfterSave = true;
        return;
    }
    emit finished();
}

void SmsTemplateScreen::_onNotificationModeChanged(const QString &mode) {
    if (mode.isEmpty())
        return;
    _notificationMode = mode == templateInProgressMode ? templateInProgressMode : templateFinalOnlyMode;
    _hasChanges = true;
    _refresh();
}

// An edit counts even if it restores the stored text, as nothing is compared with the stored
// value.
void SmsTemplateScreen::_onTemplateEdited() {
    _hasChanges = true;
    _refresh();
}

// Brings the widgets in line with the state fields and can be called at any time, as it changes
// none of those fields. Whoever changes one must call it afterwards.
void SmsTemplateScreen::_refresh() {
    _body->setCurrentIndex(_isLoading ? 0 : 1);
    // The bar's button disappears while there is nothing to save, whereas the one in the body
    // stays in place and is only disabled.
    _save->setVisible(_hasChanges);
    _save->setEnabled(!_isLoading);
    _saveButton->setEnabled(_hasChanges && !_isLoading);
    {
        // Blocked so that setting the switch from the field cannot come back as a user's change.
        const QSignalBlocker blocker(_sendSwitch);
        _sendSwitch->setChecked(_sendWhenReady);
    }
    // Qt ignores unchecking the checked button of an exclusive group. Going from final_only to
    // in_progress, this call therefore has no effect and the next one moves the mark; going back,
    // this call already does it.
    _finalOnly->setChecked(_notificationMode == templateFinalOnlyMode);
    _inProgress->setChecked(_notificationMode == templateInProgressMode);
    const QString preview = _getPreview();
    // Skipped when the text is the same, so a change of the switch or the mode leaves the preview
    // alone.
    if (_previewText->text() != preview)
        _previewText->setText(preview);
}

void SmsTemplateScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The arrow and the alignments are fixed for one direction, so neither follows a change by
        // itself.
        SettingsHelpers::pointBackArrow(_back);
        _alignLabels();
    }
}

// A label aligns by its own text's direction, so a line that starts with a placeholder would stand at
// the far side: every label starts where the page reads from.
void SmsTemplateScreen::_alignLabels() {
    // AlignAbsolute below stops Qt from mirroring left and right in a right-to-left widget;
    // without it AlignRight would end up on the left there.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel *label : findChildren<QLabel *>())
        label->setAlignment(Qt::AlignAbsolute | start | Qt::AlignVCenter);
    // The template reads in the page's direction too.
    QTextOption option = _templateField->document()->defaultTextOption();
    // Works on a copy of the document's current option, so its other settings, such as wrapping,
    // survive when it is put back.
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignAbsolute | start);
    _templateField->document()->setDefaultTextOption(option);
}

// No guard: back closes the page, unsaved edits dropped.
void SmsTemplateScreen::keyPressEvent(QKeyEvent *event) {
    // Key_Back is the back key of devices such as Android phones. Returning without calling the
    // base class keeps the key from travelling on to the parent widgets.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        _leave();
        return;
    }
    QWidget::keyPressEvent(event);
}
