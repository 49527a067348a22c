/*
 * Narrows a line edit to moving the cursor, selecting and copying by filtering its events before
 * the base class acts on them. Text set from code is not filtered, so a caller can read
 * baseOffset(), work out the new text and write it back with setText(). Press and release work as
 * a pair: the press stores its position, and the release measures from it to tell a tap from a
 * drag.
 */
#include "phone_field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Keys that move the cursor or the selection, or copy; none of them changes the text.
bool movesOrCopies(QKeyEvent *event) {
    static const QList<QKeySequence::StandardKey> allowed{QKeySequence::MoveToNextChar,
                                                          QKeySequence::MoveToPreviousChar,
                                                          QKeySequence::MoveToStartOfLine,
                                                          QKeySequence::MoveToEndOfLine,
                                                          QKeySequence::MoveToNextWord,
                                                          QKeySequence::MoveToPreviousWord,
                                                          QKeySequence::SelectNextChar,
                                                          QKeySequence::SelectPreviousChar,
                                                          QKeySequence::SelectStartOfLine,
                                                          QKeySequence::SelectEndOfLine,
                                                          QKeySequence::SelectNextWord,
                                                          QKeySequence::SelectPreviousWord,
                                                          QKeySequence::SelectAll,
                                                          QKeySequence::Copy,
                                                          QKeySequence::MoveToStartOfDocument,
                                                          QKeySequence::MoveToEndOfDocument};
    // The list names what may pass, so a key press matching none of it, such as a digit or Paste,
    // is refused.
    return std::any_of(allowed.cbegin(), allowed.cend(),
                       [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

} // namespace

PhoneField::PhoneField(QWidget *parent)
    : QLineEdit(parent) {
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    // Fixed even inside a right-to-left dialog, so the field's leading position is its left side.
    setLayoutDirection(Qt::LeftToRight);
}

int PhoneField::baseOffset() const {
    if (!hasSelectedText())
        return cursorPosition();
    // The cursor sits at one end of the selection and the anchor at the other: with 1 to 3
    // selected by moving right the result is 1, by moving left it is 3.
    return cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
}

// A line edit selects all of its text when the focus comes by the tab key, as a dialog gives it at
// opening; the keypad would then write at the selection's start.
void PhoneField::focusInEvent(QFocusEvent *event) {
    QFocusEvent plain(event->type(), Qt::OtherFocusReason);
    QLineEdit::focusInEvent(&plain);
}

void PhoneField::keyPressEvent(QKeyEvent *event) {
    // An ignored key goes on to the parent widget, so Enter and Escape still reach the dialog
    // around the field.
    if (movesOrCopies(event))
        QLineEdit::keyPressEvent(event);
    else
        event->ignore();
}

void PhoneField::inputMethodEvent(QInputMethodEvent *event) {
    // Composed text arrives here and not as key presses, so the key filter alone would not stop
    // it.
    event->ignore();
}

QVariant PhoneField::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled)
        return false;
    return QLineEdit::inputMethodQuery(query);
}

void PhoneField::contextMenuEvent(QContextMenuEvent *event) {
    event->ignore();
}

void PhoneField::dragEnterEvent(QDragEnterEvent *event) {
    event->ignore();
}

void PhoneField::dropEvent(QDropEvent *event) {
    event->ignore();
}

void PhoneField::mousePressEvent(QMouseEvent *event) {
    // The middle button pastes the X selection into a line edit.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    _pressedAt = event->globalPosition();
    QLineEdit::mousePressEvent(event);
}

void PhoneField::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    // With a drag distance of 10, a move of 4 across and 5 down gives 9, a tap; 6 and 5 give 11,
    // and the selection stays. The base class has handled the release by now, so end(false)
    // decides the final cursor.
    const bool tap =
        event->button() == Qt::LeftButton &&
        (event->globalPosition() - _pressedAt).manhattanLength() <= QApplication::startDragDistance();
    if (tap)
        end(false);
}
