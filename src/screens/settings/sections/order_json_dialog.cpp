/*
 * Presents a JSON text in a read-only editor with a copy and a close button. The text is passed in
 * once, at construction; copying hands it out through a signal, so the clipboard is left to the
 * receiver.
 */
#include "order_json_dialog.h"

#include "screens/settings/settings_style.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/kit/motion.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The window has no frame and thus no title bar, so the title is shown as a label in the layout.
OrderJsonDialog::OrderJsonDialog(const QString &orderKey, const QString &json, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , _text(new QPlainTextEdit(json, this)) {
    const QString title = u"JSON - הזמנה "_s + orderKey;
    setObjectName(u"history_json_dialog"_s);
    setAccessibleName(title);
    setAttribute(Qt::WA_StyledBackground);
    _text->setObjectName(u"history_json_text"_s);
    _text->setAccessibleName(title);
    _text->setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags of its own and would drop the
    // selection by keyboard.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long lines keep their length and are reached by scrolling sideways.
    _text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // JSON reads left to right whatever the page's direction.
    _text->setLayoutDirection(Qt::LeftToRight);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    _text->setFont(mono);
    enableTouchScrolling(_text);
    QPushButton *copy = settingsDialogButton(u"העתק"_s, u"history_json_copy"_s, this);
    QPushButton *close = settingsDialogButton(u"סגור"_s, u"history_json_close"_s, this);
    // Takes the text from the editor at the click, so the dialog keeps no second copy.
    connect(copy, &QPushButton::clicked, this, [this] { emit copyRequested(_text->toPlainText()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(settingsLabel(title, 20, this, true));
    layout->addWidget(_text, 1);
    layout->addLayout(buttons);
    setMinimumSize(720, 520);
}

// Placed on each show, after the base class has handled the event.
void OrderJsonDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOverOwner(this);
}
