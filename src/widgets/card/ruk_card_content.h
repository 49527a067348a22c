#pragma once

#include "widgets/card/ruk_card_content_model.h"

#include <QWidget>

class CardLabel;
class ItemsList;
class ItemWidget;
class OrderHeader;
class OrderPrimaryActionButton;

// The time the order came in, in Hebrew in every UI language.
class OrderTimeDisplay : public QWidget {
    Q_OBJECT

public:
    explicit OrderTimeDisplay(QWidget *parent = nullptr);
    void apply(const CardTextLine &line);

private:
    CardLabel *const _line;
};

// The amount and the rounding lines; present with no line when only the rounding is on and it is 0.
class OrderSummary : public QWidget {
    Q_OBJECT

public:
    explicit OrderSummary(QWidget *parent = nullptr);
    void apply(const OrderSummaryModel &model);

private:
    CardLabel *const _amount;
    CardLabel *const _rounding;
};

// The body of a ticket card, top to bottom: header, order time, item lines, summary and the primary
// button. Built once; apply() refreshes only the parts whose model changed, and an equal model
// touches nothing. Every action goes out as a signal; item signals carry the item's position in the
// order's full item list.
class RukCardContent : public QWidget {
    Q_OBJECT

public:
    explicit RukCardContent(QWidget *parent = nullptr);

    void apply(const RukCardContentModel &model);
    const RukCardContentModel &model() const { return _model; }

    // The card's blink value (0 to 1), read by the pulsing message buttons when they paint; a change
    // repaints them and nothing else.
    void setBlinkValue(double blink);
    double blinkValue() const { return _blink; }

    // The card's handle to its primary button, to scroll it into view.
    OrderPrimaryActionButton *primaryButton() const { return _primary; }
    // The block of the item at this position of the full item list, or none when it is not shown.
    ItemWidget *itemWidget(int index) const;

signals:
    void enlargeRequested();
    void printAllRequested();
    void editPhoneRequested();
    void itemTapped(int index);
    void itemMessageRequested(int index);
    void primaryPressed();

private:
    RukCardContentModel _model;
    bool _applied = false;
    double _blink = 0;
    OrderHeader *const _header;
    OrderTimeDisplay *const _orderTime;
    ItemsList *const _items;
    OrderSummary *const _summary;
    QWidget *const _primaryBox;
    OrderPrimaryActionButton *const _primary;
};
