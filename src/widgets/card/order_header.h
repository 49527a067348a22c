#pragma once

#include "widgets/card/ruk_card_content_model.h"

#include <QWidget>

class CardBox;
class CardIconButton;
class CardLabel;
class ElidedLabel;
class QLabel;
class QSpacerItem;

// The header's parts, each built once and refreshed from its part of the model.

// Shows or hides a part of a card's content. Showing a hidden widget lays its children out at once for
// its size then; a part shown in a content that is not on screen yet is laid out when the content is
// shown, for the size it has there, and not once more before.
void setPartVisible(QWidget *part, bool visible);

// A part made after the widget it goes into was polished is polished at once, as it would have been
// with its siblings had it been made with them: a font or a style sheet set before polishing shows
// otherwise than one set after it (the method icon's line height).
void polishLikeItsSiblings(QWidget *part);

// Enlarge, print all, the invoice id (elided), the mark of the "INMANAGE" source and the active time.
class OrderIdRow : public QWidget {
    Q_OBJECT

public:
    explicit OrderIdRow(QWidget *parent = nullptr);
    void apply(const OrderIdRowModel &model);

signals:
    void enlargeRequested();
    void printAllRequested();

private:
    CardIconButton *const _enlarge;
    QSpacerItem *const _printGap;
    CardIconButton *const _print;
    ElidedLabel *const _number;
    QSpacerItem *const _sourceGap;
    QLabel *_sourceMark = nullptr;
    QSpacerItem *const _activeGap;
    ElidedLabel *const _activeTime;
};

// The add-or-edit button, the phone label and the number (or "not available").
class PhoneNumberRow : public QWidget {
    Q_OBJECT

public:
    explicit PhoneNumberRow(QWidget *parent = nullptr);
    void apply(const CustomerRowsModel &model);

signals:
    void editPhoneRequested();

private:
    CardIconButton *const _edit;
    CardLabel *const _label;
    CardLabel *const _number;
};

// The customer's name line and the phone row.
class CustomerInfo : public QWidget {
    Q_OBJECT

public:
    explicit CustomerInfo(QWidget *parent = nullptr);
    void apply(const CustomerRowsModel &model);
    PhoneNumberRow *phoneRow() const { return _phone; }

private:
    CardLabel *const _name;
    PhoneNumberRow *const _phone;
};

// The service method's box: icon and label in the method's colour.
class MethodDisplay : public QWidget {
    Q_OBJECT

public:
    explicit MethodDisplay(QWidget *parent = nullptr);
    void apply(const MethodBoxModel &model);

private:
    CardBox *const _box;
    QLabel *const _icon;
    CardLabel *const _label;
};

// A rounded box with one white bold text: the ready mark and the restored mark.
class ReadyBadge : public QWidget {
    Q_OBJECT

public:
    explicit ReadyBadge(QWidget *parent = nullptr);
    void apply(const CardBadgeModel &model);
    QString text() const;

private:
    CardBox *const _box;
    CardLabel *const _label;
};

// The ticket header: on the start side the restored badge, the order id row, the terminal, branch,
// cashier and customer rows and the method box; on the end side the ready badge.
class OrderHeader : public QWidget {
    Q_OBJECT

public:
    explicit OrderHeader(QWidget *parent = nullptr);
    void apply(const RukCardHeaderModel &model);

signals:
    void enlargeRequested();
    void printAllRequested();
    void editPhoneRequested();

private:
    RukCardHeaderModel _model;
    bool _applied = false;
    ReadyBadge *const _restored;
    OrderIdRow *const _orderIdRow;
    CardLabel *const _terminal;
    CardLabel *const _branch;
    CardLabel *const _cashier;
    CustomerInfo *const _customer;
    MethodDisplay *const _method;
    ReadyBadge *const _ready;
};
