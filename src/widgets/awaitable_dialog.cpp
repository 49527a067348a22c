/*
 * Shows a dialog and turns its end into one bool that a coroutine awaits. The buttons finish the
 * dialog through done() or accept(), QDialog then emits finished, and openAndAwait() passes the
 * result to the Completion on which the caller is suspended. Destroying the dialog takes the same
 * path with false. Placement happens at each show, when the size of the content is known.
 */
#include "awaitable_dialog.h"

#include "utils/completion.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int touchHeight = 48;

QPushButton *dialogButton(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setMinimumHeight(touchHeight);
    return button;
}

} // namespace

// A popup closes itself, rejected, at a press outside it, which a modal dialog swallows: so a dialog
// that is not dismissible is a modal one.
AwaitableDialog::AwaitableDialog(const Texts &texts, QWidget *parent, bool dismissible)
    : QDialog(parent, (dismissible ? Qt::Popup : Qt::Dialog) | Qt::FramelessWindowHint)
    , _dismissible(dismissible)
    , _title(new QLabel(texts.title, this))
    , _text(new QLabel(texts.text, this))
    , _reject(dialogButton(texts.rejectText, u"dialog_reject"_s, this))
    , _accept(dialogButton(texts.acceptText, u"dialog_accept"_s, this))
    , _layout(new QVBoxLayout(this)) {
    setObjectName(u"awaitable_dialog"_s);
    setAccessibleName(texts.title);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kordalRole", u"dialog"_s);
    _title->setObjectName(u"dialog_title"_s);
    // Left to itself a QLabel guesses the format, and a text that looks like markup would be
    // rendered as such.
    _title->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _text->setObjectName(u"dialog_text"_s);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _title->setVisible(!texts.title.isEmpty());
    _text->setVisible(!texts.text.isEmpty());
    _reject->setVisible(!texts.rejectText.isEmpty());
    _accept->setVisible(!texts.acceptText.isEmpty());
    setModal(!dismissible);
    // Calls done() directly because reject() is overridden to do nothing in a dialog that is not
    // dismissible; through reject() this button could not close one.
    connect(_reject, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(_accept, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_reject);
    buttons->addWidget(_accept);
    _layout->setContentsMargins(24, 20, 24, 16);
    _layout->setSpacing(16);
    _layout->addWidget(_title);
    _layout->addWidget(_text);
    _layout->addLayout(buttons);
    setMinimumWidth(360);
}

void AwaitableDialog::addContent(QWidget *content) {
    // The row of buttons is the last item, so count() - 1 is the place just above it. With title,
    // text and buttons the first piece goes to index 2 and the next to 3, which keeps pieces in
    // the order they were added.
    _layout->insertWidget(_layout->count() - 1, content);
}

QCoro::Task<bool> openAndAwait(QDialog *dialog) {
    auto answer = std::make_shared<Completion<bool>>();
    // Both signals below can fire for one dialog: an accepted one settles with true, and deleting
    // it later emits destroyed. The shared flag lets only the first through, so the Completion is
    // resolved once.
    auto settle = [answer, settled = std::make_shared<bool>(false)](bool accepted) {
        if (!std::exchange(*settled, true))
            answer->resolve(accepted);
    };
    // The handlers hold the shared state and never the dialog, so they can still run during its
    // destruction. They are connected before open(), so that no ending is missed.
    QObject *const context = QCoreApplication::instance();
    QObject::connect(dialog, &QDialog::finished, context,
                     [settle](int result) { settle(result == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, context, [settle] { settle(false); });
    dialog->open();
    co_return co_await *answer;
}

QCoro::Task<bool> AwaitableDialog::ask() {
    return openAndAwait(this);
}

// Its window's direction unless it was given one of its own.
void centreOverOwner(QDialog *dialog) {
    if (QWidget *const owner = dialog->parentWidget()) {
        // A dialog is a window and does not inherit its parent's direction by itself, so it is
        // copied here.
        if (!dialog->testAttribute(Qt::WA_SetLayoutDirection))
            dialog->setLayoutDirection(owner->layoutDirection());
        // The size must be settled before the centre is taken. For an 800x600 window at (100, 50)
        // the global centre is (499, 349); a 360x200 dialog has its own centre at (179, 99) and
        // moves to (320, 250).
        dialog->adjustSize();
        const QWidget *const window = owner->window();
        const QPoint centre = window->mapToGlobal(window->rect().center());
        dialog->move(centre - dialog->rect().center());
    }
}

// Centred over its window, whose direction it takes unless it was given one.
void AwaitableDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOverOwner(this);
}

void AwaitableDialog::reject() {
    if (_dismissible)
        QDialog::reject();
}
