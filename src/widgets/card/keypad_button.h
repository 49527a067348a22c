#pragma once

#include <QAbstractButton>

#include <functional>

// One key of the phone keypad: a white, slightly raised rounded key with a grey border, 50 pixels high,
// its label centred in near-black 20-pixel medium text. A click or a touch tap runs its action; it
// never takes the focus, so the phone field keeps its cursor.
class KeypadButton : public QAbstractButton {
    Q_OBJECT

public:
    KeypadButton(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
