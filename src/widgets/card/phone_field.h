#pragma once

#include <QLineEdit>

// The phone dialog's field: it shows a cursor, takes the focus and allows selection, but only the
// keypad changes its text. Typed keys, paste, cut, undo, drops, the middle-button paste and the
// context menu change nothing, and input methods are off, so no system keyboard opens. A tap puts the
// cursor at the end of the text; taking the focus selects nothing, so the first key goes at the end.
class PhoneField : public QLineEdit {
    Q_OBJECT

public:
    explicit PhoneField(QWidget *parent = nullptr);

    // Where the keypad writes: the selection's anchor, or the cursor when nothing is selected.
    int baseOffset() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF _pressedAt;
};
