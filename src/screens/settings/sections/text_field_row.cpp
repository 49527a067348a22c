/*
 * Puts a label, a line edit and an optional note in a column, all set up from one control
 * descriptor. The descriptor's key goes into the object names, and its kind decides the input
 * hints and the masking. Typing leaves through textTyped, while showText() sets the field
 * silently. The descriptor is kept by reference and must outlive the row.
 */
#include "text_field_row.h"

#include "screens/settings/models/integrations_model.h"
#include "screens/settings/settings_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int fieldLabelPixels = 14;
constexpr int fieldEditPixels = 16;
constexpr int fieldNotePixels = 12;

} // namespace

TextFieldRow::TextFieldRow(const IntegrationsTextField &control, QWidget *parent, const QString &note)
    : QWidget(parent)
    , _control(control)
    , _label(settingsLabel(control.label, fieldLabelPixels, this))
    , _edit(new QLineEdit(this)) {
    setObjectName(u"settings_row_"_s + control.key);
    _edit->setObjectName(u"settings_field_"_s + control.key);
    _edit->setPlaceholderText(control.hint);
    _edit->setInputMethodHints(inputHintsOf(control.kind));
    _edit->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_edit, fieldEditPixels);
    if (control.kind == TextFieldKind::secret)
        _edit->setEchoMode(QLineEdit::Password);
    // A control without a label is announced by its hint, so the field is not left nameless.
    _edit->setAccessibleName(control.label.isEmpty() ? control.hint : control.label);
    _label->setBuddy(_edit);
    alignAtPageStart(_label);
    connect(_edit, &QLineEdit::textEdited, this, &TextFieldRow::textTyped);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(_label);
    layout->addWidget(_edit);
    if (!note.isEmpty()) {
        QLabel *noteLabel = settingsLabel(note, fieldNotePixels, this);
        noteLabel->setObjectName(u"settings_note_"_s + control.key);
        noteLabel->setForegroundRole(QPalette::PlaceholderText);
        alignAtPageStart(noteLabel);
        layout->addWidget(noteLabel);
    }
}

void TextFieldRow::showText(const QString &text) {
    if (_edit->text() == text)
        return;
    // Keeps listeners that reached the field through edit() from hearing of a text the user did
    // not type.
    const QSignalBlocker blocker(_edit);
    _edit->setText(text);
}

// The accessible name was copied at construction and does not follow the label, so both are
// changed together.
void TextFieldRow::setLabel(const QString &label) {
    _label->setText(label);
    _edit->setAccessibleName(label);
}
