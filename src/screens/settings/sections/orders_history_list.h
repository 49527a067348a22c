#pragma once

#include "screens/settings/sections/order_history_card.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class OrderHistoryListModel;

// The scrolling list of history cards. It makes card widgets only for the lines in view and hands them
// to other lines as the list scrolls, so a list of 200 000 lines holds a screenful of cards. A closed
// card's height follows from its line (how many subtitle lines it has); an opened one is measured. A
// finger drags and flicks it; a drag past the top, let go, is a pull.
class OrdersHistoryList : public QAbstractScrollArea {
    Q_OBJECT

public:
    OrdersHistoryList(const OrderHistoryListModel *model, QWidget *parent = nullptr);

    // Opens the card with what is known of its order, or closes it (none). Cards open until the list is
    // replaced.
    void setOpening(const QString &orderKey, std::optional<OrderHistoryOpening> opening);
    bool isOpen(const QString &orderKey) const { return _openings.contains(orderKey); }
    // The card widgets made so far, shown or kept for reuse.
    const QList<OrderHistoryCard *> &cards() const { return _cards; }
    // The card showing that line now, if it is in view.
    OrderHistoryCard *cardShowing(const QString &orderKey) const;
    // Readies the list, while it waits hidden for its first lines, for the size it will be shown at, one
    // step of a millisecond or two per event-loop turn: it measures the closed cards, then makes the card
    // widgets a screenful of the smallest cards takes and paints each once off screen, so the turn that
    // shows the lines only fills them and its frame paints warm. It stops once lines are set.
    void prepare(QSize size);

signals:
    void toggleRequested(const OrderHistoryRow &row);
    void restoreRequested(const OrderHistoryRow &row);
    void jsonRequested(const OrderHistoryRow &row);
    void copyRequested(const OrderHistoryRow &row);
    void pulled();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _reset();
    void _measure();
    int _heightOf(int row) const;
    void _rebuildTops();
    void _layoutCards();
    OrderHistoryCard *_newCard();
    OrderHistoryCard *_probeCard();
    void _prepareStep();
    void _paintOffScreen(OrderHistoryCard *card);

    const OrderHistoryListModel *const _model;
    QHash<QString, OrderHistoryOpening> _openings;
    QHash<QString, int> _openedHeights;
    // Each line's number of subtitle lines, counted once per list: laying out 200 000 lines again (a
    // card opened, the width changed) then reads no line.
    std::vector<std::uint8_t> _subtitleCounts;
    // Closed heights by the number of subtitle lines, for the viewport's width; a closed card whose
    // height does not follow its width keeps them when the width changes (the scroll bar's arrival).
    std::vector<int> _closedHeights;
    bool _closedFollowWidth = true;
    int _measuredWidth = -1;
    // Where each line's card begins, and the end of the last.
    std::vector<int> _tops;
    QList<OrderHistoryCard *> _cards;
    // Made at the first measure, not in the turn that makes the view.
    OrderHistoryCard *_probe = nullptr;
    bool _preparing = false;
    // The size the list will be shown at, while it readies itself.
    QSize _preparedSize;
    bool _pullArmed = false;
};
