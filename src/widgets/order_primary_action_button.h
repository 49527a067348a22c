#pragma once

#include "models/order_primary_action_state.h"

#include <QPushButton>

#include <functional>

// The full-width green "Delivered" button at the foot of a ticket, with the check-in-a-circle icon and
// the catalogue's label ("Delivered" without a catalogue). It reacts to a click or a tap only while the
// state is enabled; otherwise it is grey and inert. The card keeps the widget as its handle to scroll
// the button into view; its object name is the button key when one is given.
class OrderPrimaryActionButton : public QPushButton {
    Q_OBJECT

public:
    explicit OrderPrimaryActionButton(QWidget *parent = nullptr);

    void setButtonKey(const QString &key);
    void setState(const OrderPrimaryActionState &state);
    void setOnPressed(std::function<void()> onPressed);
    void setFontSize(double fontSize);
    // Re-reads the label from the installed catalogue.
    void retranslate();

    const OrderPrimaryActionState &state() const { return _state; }
    double fontSize() const { return _fontSize; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    OrderPrimaryActionState _state;
    std::function<void()> _onPressed;
    double _fontSize = 16;
};
