/*
 * Edits the phone number of one order and hands a changed copy of that order to a callback. Each
 * keypad key goes through onKeyPressed(), which lets applyKey() work out the new text and cursor
 * and writes both back to the field. save() trims and cleans the text, builds the updated order
 * and waits for the callback; the dialog may be destroyed during that wait. _saving covers the
 * same span and keeps a second save from starting.
 */
#include "phone_number_dialog.h"

#include "l10n/app_localizations.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/phone_field.h"
#include "widgets/card/touch_screen_keypad.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"
#include "widgets/toast_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int dialogMaximumWidth = 400;
constexpr int padding = 16;
constexpr int rowGap = 16;

QIcon phoneIcon() {
    QPixmap pixmap(24, 24);
    // A new pixmap holds undefined pixels, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(Icons::font(20));
    painter.setPen(QColor(0x616161));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, Icons::phone.text());
    return QIcon(pixmap);
}

} // namespace

PhoneDialogTexts PhoneDialogTexts::forCatalogue(const AppLocalizations *catalogue) {
    if (!catalogue)
        return {u"ערוך מספר טלפון"_s, u"מספר טלפון"_s, u"הזן מספר טלפון"_s,
                u"ביטול"_s,           u"שמור"_s,       u"נשמר בהצלחה"_s};
    QString label = LocalizationHelper(catalogue).phoneLabel();
    label.remove(u':');
    return {
        catalogue->editPhone(), label, catalogue->enterPhoneNumber(), catalogue->cancel(), catalogue->save(),
        catalogue->save()};
}

// Members are initialised in the order the class declares them; _texts must stay ahead of the
// labels and buttons, which read it here.
PhoneNumberDialog::PhoneNumberDialog(RukOrder order, const AppLocalizations *catalogue, SaveOrder onSave,
                                     QWidget *window)
    : QDialog(window)
    , _order(std::move(order))
    , _texts(PhoneDialogTexts::forCatalogue(catalogue))
    , _onSave(std::move(onSave))
    , _title(new QLabel(_texts.title, this))
    , _fieldLabel(new QLabel(_texts.fieldLabel, this))
    , _field(new PhoneField(this))
    , _keypad(new TouchScreenKeypad([this](const QString &key) { onKeyPressed(key); }, this))
    , _cancel(new QPushButton(_texts.cancel, this))
    , _saveButton(new QPushButton(_texts.save, this)) {
    setObjectName(u"phone_number_dialog"_s);
    _title->setObjectName(u"phone_dialog_title"_s);
    _fieldLabel->setObjectName(u"phone_field_label"_s);
    _field->setObjectName(u"phone_field"_s);
    _cancel->setObjectName(u"phone_cancel"_s);
    _saveButton->setObjectName(u"phone_save"_s);
    setModal(true);
    setWindowTitle(_texts.title);
    // As wide as allowed, so the keys are large; narrower only on a narrower window.
    setMaximumWidth(dialogMaximumWidth);
    // A window 360 wide gives 360 - 32 = 328; one 1000 wide is capped at 400, which equals the
    // maximum and fixes the width. The lower bound of 0 catches windows narrower than the two
    // paddings.
    setMinimumWidth(window ? qBound(0, window->width() - 2 * padding, dialogMaximumWidth)
                           : dialogMaximumWidth);
    _title->setTextFormat(Qt::PlainText);
    _fieldLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(22);
    _title->setFont(titleFont);
    QFont fieldFont = _field->font();
    fieldFont.setPixelSize(20);
    _field->setFont(fieldFont);
    _field->setMinimumHeight(48);
    _field->setPlaceholderText(_texts.hint);
    _field->setAccessibleName(_texts.fieldLabel);
    // An order without a number leaves the field empty, which lets the placeholder show.
    _field->setText(_order.phoneNumber().value_or(QString()));
    // The icon at the dialog's start side; the number itself always reads left to right.
    _field->addAction(phoneIcon(), layoutDirection() == Qt::RightToLeft ? QLineEdit::TrailingPosition
                                                                        : QLineEdit::LeadingPosition);
    for (QPushButton *button : {_cancel, _saveButton})
        button->setMinimumSize(TapArea::minimumSide, TapArea::minimumSide);
    // Enter, which the field ignores, reaches the dialog and presses Save. Cancel gives up
    // auto-default because it would otherwise become the default button whenever it has the focus.
    _saveButton->setDefault(true);
    _cancel->setAutoDefault(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowGap);
    column->addWidget(_title);
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(4);
    fieldColumn->addWidget(_fieldLabel);
    fieldColumn->addWidget(_field);
    column->addLayout(fieldColumn);
    column->addWidget(_keypad);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_saveButton);
    column->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, [this] { detach(save(), u"PhoneNumberDialog: "_s); });
    _field->setFocus();
}

PhoneNumberDialog::~PhoneNumberDialog() = default;

// A selection is not replaced: the key goes in at its anchor. With "0501" and the "50" selected
// from left to right, "7" gives "07501" with the cursor at 2. setText() moves the cursor to the
// end, so the position has to be set after it.
void PhoneNumberDialog::onKeyPressed(const QString &key) {
    const PhoneFieldEdit edit = applyKey(_field->text(), _field->baseOffset(), key);
    _field->setText(edit.text);
    _field->setCursorPosition(edit.cursor);
}

QCoro::Task<> PhoneNumberDialog::save() {
    // save() is public and can be called without the button, so disabling the button alone would
    // not stop a second run.
    if (_saving)
        co_return;
    const QString text = _field->text().trimmed();
    if (text.isEmpty()) {
        _showMessage(_texts.hint, true, ToastHost::defaultDuration);
        co_return;
    }
    const QString number = cleanPhoneNumber(text);
    if (number.isEmpty()) {
        _showMessage(u"מספר טלפון לא תקין"_s, true, 4s);
        co_return;
    }
    const RukOrder updated = withPhoneNumber(_order, number);
    const SaveOrder onSave = _onSave;
    // From here to the check of self, the code after the wait may use only locals. The copied
    // callback and the updated order live in the coroutine's frame and stay valid for onSave even
    // if the dialog is destroyed meanwhile.
    QPointer<PhoneNumberDialog> self(this);
    _saving = true;
    _saveButton->setEnabled(false);
    QString failure;
    try {
        co_await onSave(updated);
    } catch (const std::exception &error) {
        failure = errorText(error);
    } catch (...) {
        failure = u"Exception: unknown error"_s;
    }
    // Logged before the check of self, so a failure leaves a trace even when the dialog is gone.
    // An empty text stands for success.
    if (!failure.isEmpty())
        console(u"Error saving phone number: "_s + failure);
    if (!self)
        co_return;
    // Reset on both outcomes, so that after a failure the user can press Save again with the text
    // still in the field.
    _saving = false;
    _saveButton->setEnabled(true);
    if (!failure.isEmpty()) {
        _showMessage(u"שגיאה בשמירה: "_s + failure, true, ToastHost::defaultDuration);
        co_return;
    }
    // Replaced only after a successful save; a failed one leaves the order as it was, and the next
    // try starts from it.
    _order = updated;
    _showMessage(_texts.saved, false, 2s);
    accept();
}

PhoneFieldEdit PhoneNumberDialog::applyKey(const QString &text, int baseOffset, const QString &key) {
    const int length = int(text.size());
    // A negative offset means the end, and one past the end is pulled back to it. For "0521",
    // backspace at 2 removes the character at index 1 and gives "021" with the cursor at 1; at 0
    // it changes nothing. Key "7" at -1 gives "05217" with the cursor at 5.
    const int at = baseOffset < 0 ? length : qMin(baseOffset, length);
    if (key == u"backspace"_s) {
        if (text.isEmpty() || at == 0)
            return {text, at};
        return {QString(text).remove(at - 1, 1), at - 1};
    }
    return {QString(text).insert(at, key), at + int(key.size())};
}

QString PhoneNumberDialog::cleanPhoneNumber(const QString &text) {
    // The plus counts only as the very first character, which is why save() trims beforehand. "+12
    // 3-4" becomes "+1234" and "12+3.4" becomes "1234"; text without a digit, such as "-.", comes
    // back empty and save() rejects it.
    const bool international = text.startsWith(u'+');
    QString digits;
    for (const QChar c : QStringView(text).mid(international ? 1 : 0)) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits.isEmpty() ? QString() : (international ? u"+"_s : QString()) + digits;
}

RukOrder PhoneNumberDialog::withPhoneNumber(const RukOrder &order, const QString &number) {
    if (order.source == u"INMANAGE"_s)
        return order.copyWith({.phoneIndexed = number});
    return order.copyWith({.customerPhone = number});
}

void PhoneNumberDialog::_showMessage(const QString &text, bool failure, std::chrono::milliseconds duration) {
    // The toast belongs to the parent's window and not to the dialog, so the success message can
    // outlast the closing. Without a parent no message is shown.
    if (parentWidget())
        ToastHost::of(parentWidget()->window())
            ->showMessage(text, failure ? ToastHost::Variant::failure : ToastHost::Variant::success,
                          duration);
}
