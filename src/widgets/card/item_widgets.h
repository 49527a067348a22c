#pragma once

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/card_icon_button.h"

#include <QWidget>

#include <functional>
#include <vector>

class CardLabel;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class RichRunText;

// The item lines of a ticket card, each built once and refreshed from its part of the model.

// The per-item customer-message button. While its message failed it pulses with the card's blink
// value, read at paint time, so a blink step only repaints it.
class ReadyItemSmsButton : public CardIconButton {
    Q_OBJECT

public:
    explicit ReadyItemSmsButton(QWidget *parent = nullptr);
    void apply(const SmsButtonModel &model);
    void setBlinkSource(std::function<double()> blink);
    const SmsButtonModel &model() const { return _model; }

private:
    SmsButtonModel _model;
    std::function<double()> _blink;
};

// Name with quantity, the printed mark, the message button and the price.
class ItemHeader : public QWidget {
    Q_OBJECT

public:
    explicit ItemHeader(QWidget *parent = nullptr);
    void apply(const ItemHeaderModel &model);
    // The card's blink value, for the message button.
    void setBlinkSource(std::function<double()> blink);
    // None until the line first shows it.
    ReadyItemSmsButton *smsButton() const { return _sms; }
    RichRunText *name() const { return _name; }

signals:
    void messageRequested();

private:
    RichRunText *const _name;
    CardLabel *const _price;
    QHBoxLayout *const _row;
    // Most lines show neither when a card is built: each is made when first shown.
    QLabel *_printed = nullptr;
    ReadyItemSmsButton *_sms = nullptr;
    std::function<double()> _blink;
};

// A list of questions under a small gap, each painted as one `CardTextLines`.
class ItemQuestions : public QWidget {
    Q_OBJECT

public:
    ItemQuestions(const QList<QuestionBlockModel> &questions, QWidget *parent);
};

class CommentPartItem;

// The comment: its parts with the answers of the questions they took and then the questions no part
// took, or the whole comment as one paragraph. One painted widget: its column lays out an item per part
// as it laid out a `RichRunText` per part and a `CardTextLines` per list of answers and per question,
// and paints each part where the column put it. Its accessible name is its texts, one line each.
class ItemCommentWithQuestions : public QWidget {
    Q_OBJECT

public:
    ItemCommentWithQuestions(const CommentViewModel &model, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The parts' font: the widget's at the comment's size.
    QFont _partFont() const;

    int _pixelSize = 0;
    // Owned by the column.
    std::vector<CommentPartItem *> _parts;
};

// One item block. The widget is the block's whole row: the drawn box and, above and below it, its
// share of the gaps to the neighbouring blocks, so the tap area (all of it but the message button)
// reaches its neighbours while the box keeps its look.
class ItemWidget : public QWidget {
    Q_OBJECT

public:
    explicit ItemWidget(QWidget *parent = nullptr);
    void apply(const ItemLineModel &model);
    const ItemLineModel &model() const { return _model; }
    ItemHeader *header() const { return _header; }
    // The gap shares above and below the box, in pixels.
    void setRowShares(int above, int below);
    // Where the box is drawn, in the widget's coordinates.
    QRect boxRect() const;

signals:
    void tapped(int index);
    void messageRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _rebuildBody(const ItemBodyModel &body);

    ItemLineModel _model;
    bool _applied = false;
    int _shareAbove = 0;
    int _shareBelow = 0;
    ItemHeader *const _header;
    QWidget *_body = nullptr;
    QVBoxLayout *const _column;
};

// The item blocks in the order of the shown items.
class ItemsList : public QWidget {
    Q_OBJECT

public:
    explicit ItemsList(QWidget *parent = nullptr);
    void apply(const QList<ItemLineModel> &items);
    void setBlinkSource(std::function<double()> blink);
    // Repaints the message buttons that pulse.
    void repaintPulsing();
    // The block showing the item at this position of the full item list, or none.
    ItemWidget *itemWidget(int index) const;
    const QList<ItemWidget *> &itemWidgets() const { return _items; }

signals:
    void itemTapped(int index);
    void itemMessageRequested(int index);

private:
    QVBoxLayout *const _column;
    QList<ItemWidget *> _items;
    std::function<double()> _blink;
};
