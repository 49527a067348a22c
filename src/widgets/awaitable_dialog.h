#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

// Opens the dialog with open() and gives true once it is accepted; false when it is rejected or destroyed
// unanswered. The dialog stays the caller's.
QCoro::Task<bool> openAndAwait(QDialog *dialog);

// Centres the dialog over its parent's window and gives it the parent's direction; for showEvent.
void centreOverOwner(QDialog *dialog);

// A question in a dialog that a coroutine awaits instead of a nested event loop: a title, a text and
// two buttons. It floats over its window, in the window's direction unless it was given its own, and is
// opened with open(); Esc or a press beside it answers no, as the reject button does.
class AwaitableDialog : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        QString title{};
        QString text{};
        QString rejectText{};
        QString acceptText{};
    };

    // A dialog that is not dismissible ends only by its buttons (or its owner, closing it): Esc and a
    // press beside it do nothing. An empty title, text or button text leaves that part out.
    AwaitableDialog(const Texts &texts, QWidget *parent, bool dismissible = true);

    // Opens the dialog and gives true once it is accepted; false when it is rejected or destroyed
    // unanswered. The dialog stays the caller's: it is neither hidden nor deleted afterwards.
    QCoro::Task<bool> ask();

    // Puts a further piece (a note, a field) under the text, above the buttons; it becomes the dialog's.
    void addContent(QWidget *content);

    QPushButton *rejectButton() const { return _reject; }
    QPushButton *acceptButton() const { return _accept; }
    bool isDismissible() const { return _dismissible; }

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
    QVBoxLayout *const _layout;
};
