#pragma once

#include "widgets/awaitable_dialog.h"

#include <QString>

#include <functional>

class QLineEdit;

// A dialog of the language filters tab: a title, one text field (focused as it opens) and "ביטול" and
// "הוסף". "הוסף" hands the field's text to `entered`, which says whether the dialog closes. Opened
// with open(); it deletes itself once closed.
class WordEntryDialog : public AwaitableDialog {
    Q_OBJECT

public:
    WordEntryDialog(const QString &title, const QString &fieldLabel,
                    std::function<bool(const QString &)> entered, QWidget *parent);

    QLineEdit *field() const { return _field; }
    QPushButton *addButton() const { return acceptButton(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    const std::function<bool(const QString &)> _entered;
    QLineEdit *const _field;
};
