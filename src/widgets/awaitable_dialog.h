#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

class QLabel;
class QVBoxLayout;
class QPushButton;

// A question in a dialog that a coroutine awaits instead of a nested event loop: a title, a text and
// two buttons. It floats over its window and is opened with open(); Esc or a press beside it answers
// no, as the reject button does, unless the dialog is made not dismissible: then only its buttons (or
// its owner, closing it) end it, and a press beside it reaches nothing. An empty text or button text
// leaves that part out, so a dialog of content alone shows only what addContent gave it.
class AwaitableDialog : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        QString text;
        QString rejectText;
        QString acceptText;
    };

    AwaitableDialog(const Texts &texts, QWidget *parent, bool dismissible = true);

    // Puts the widget (made with this dialog as its parent) below the text, above the buttons.
    void addContent(QWidget *content);
    bool isDismissible() const { return _dismissible; }

    // Opens the dialog and gives true once it is accepted; false when it is rejected or destroyed
    // unanswered. The dialog stays the caller's: it is neither hidden nor deleted afterwards.
    QCoro::Task<bool> ask();

    QPushButton *rejectButton() const { return _reject; }
    QPushButton *acceptButton() const { return _accept; }

    // Esc and a press beside the dialog come here; a dialog that is not dismissible stays open.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    const bool _dismissible;
    QLabel *const _title;
    QLabel *const _text;
    QPushButton *const _reject;
    QPushButton *const _accept;
    QVBoxLayout *const _content;
};
