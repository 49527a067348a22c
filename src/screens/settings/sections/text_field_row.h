#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
struct IntegrationsTextField;

// A labelled one-line field of the technician area, with an optional note under it. Its keyboard and
// masking follow the control's kind; `textTyped` comes from the user's edits only.
class TextFieldRow : public QWidget {
    Q_OBJECT

public:
    TextFieldRow(const IntegrationsTextField &control, QWidget *parent, const QString &note = {});

    const IntegrationsTextField &control() const { return _control; }
    QLineEdit *edit() const { return _edit; }
    // Shows the text unless it is shown already, so the cursor of a field being typed in stays.
    void showText(const QString &text);
    void setLabel(const QString &label);

signals:
    void textTyped(const QString &text);

private:
    const IntegrationsTextField &_control;
    QLabel *const _label;
    QLineEdit *const _edit;
};
