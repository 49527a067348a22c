/*
 * Adds a text field to the base dialog and lets a callback decide whether accepting closes it.
 * Both a click on the accept button and Enter in the field end up in the same handler, which
 * passes the text to the callback and closes on true; on false the dialog stays open with the text
 * kept.
 */
#include "word_entry_dialog.h"

#include "screens/settings/settings_style.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The question dialog with a field under its text (the field's label); its accept button asks first.
WordEntryDialog::WordEntryDialog(const QString &title, const QString &fieldLabel,
                                 std::function<bool(const QString &)> entered, QWidget *parent)
    : AwaitableDialog({.title = title, .text = fieldLabel, .rejectText = u"ביטול"_s, .acceptText = u"הוסף"_s},
                      parent)
    , _entered(std::move(entered))
    , _field(new QLineEdit(this)) {
    setObjectName(u"word_entry_dialog"_s);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    _field->setObjectName(u"word_dialog_field"_s);
    _field->setAccessibleName(fieldLabel);
    _field->setMinimumHeight(settingsTouchTarget);
    // Relies on the base dialog's layout being a QVBoxLayout with the place under its text at
    // index 2; the cast is not checked, so a change there has to be followed here.
    static_cast<QVBoxLayout *>(layout())->insertWidget(2, _field);
    // With a direct connection to accept() left in place, the dialog would close whatever the
    // callback answers.
    disconnect(acceptButton(), &QPushButton::clicked, this, &QDialog::accept);
    connect(acceptButton(), &QPushButton::clicked, this, [this] {
        if (_entered(_field->text()))
            accept();
    });
    connect(_field, &QLineEdit::returnPressed, acceptButton(), &QPushButton::click);
}

void WordEntryDialog::showEvent(QShowEvent *event) {
    AwaitableDialog::showEvent(event);
    // Comes after the base class's handling, so the field is the last to ask for focus.
    _field->setFocus(Qt::OtherFocusReason);
}
