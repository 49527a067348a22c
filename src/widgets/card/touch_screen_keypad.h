#pragma once

#include <QWidget>

#include <functional>

class KeypadButton;

// The phone dialog's digit keypad: a light grey rounded panel with four rows of three keys (9 8 7,
// 6 5 4, 3 2 1, . 0 -) and "⌫" across the full width below. Rows follow the reading direction, so a
// row's first key stands at the right in Hebrew and Arabic. Each key calls onKeyPressed with its label;
// "⌫" calls it with "backspace".
class TouchScreenKeypad : public QWidget {
    Q_OBJECT

public:
    explicit TouchScreenKeypad(std::function<void(const QString &key)> onKeyPressed,
                               QWidget *parent = nullptr);

    // The keys as they stand, row by row, each row in its order from first to last.
    QList<QList<KeypadButton *>> rows() const { return _rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(const QString &)> _onKeyPressed;
    QList<QList<KeypadButton *>> _rows;
};
