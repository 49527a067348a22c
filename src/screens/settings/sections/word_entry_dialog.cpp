#include "word_entry_dialog.h"

#include "screens/settings/settings_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QPushButton *wordDialogButton(const QString &text, const QString &name, QWidget *parent) {
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    made->setAccessibleName(text);
    made->setMinimumSize(96, settingsTouchTarget);
    made->setAutoDefault(false);
    return made;
}

} // namespace

WordEntryDialog::WordEntryDialog(const QString &title, const QString &fieldLabel,
                                 std::function<bool(const QString &)> entered, QWidget *parent)
    : QDialog(parent)
    , _entered(std::move(entered))
    , _field(new QLineEdit(this))
    , _cancel(wordDialogButton(u"ביטול"_s, u"word_dialog_cancel"_s, this))
    , _add(wordDialogButton(u"הוסף"_s, u"word_dialog_add"_s, this)) {
    setObjectName(u"word_entry_dialog"_s);
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        setLayoutDirection(parent->layoutDirection());
    _field->setObjectName(u"word_dialog_field"_s);
    _field->setAccessibleName(fieldLabel);
    _field->setMinimumHeight(settingsTouchTarget);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_add, &QPushButton::clicked, this, [this] {
        if (_entered(_field->text()))
            accept();
    });
    connect(_field, &QLineEdit::returnPressed, _add, &QPushButton::click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_add);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *heading = settingsLabel(title, 20, this, true);
    heading->setObjectName(u"word_dialog_title"_s);
    layout->addWidget(heading);
    layout->addWidget(settingsLabel(fieldLabel, 13, this));
    layout->addWidget(_field);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

void WordEntryDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    _field->setFocus(Qt::OtherFocusReason);
}
