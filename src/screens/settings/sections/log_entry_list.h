#pragma once

#include "screens/settings/models/log_entry_card_model.h"
#include "services/logs/log_entry.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <vector>

class LogEntryCard;

// A scrolling column of log cards that makes card widgets, and reads the entries' details, for the rows
// in view only, reusing the widgets as the list scrolls: a log of a thousand long entries costs a
// screenful of widgets and decoded details. Fingers scroll it; a drag past the top (a pull) asks for a
// new read.
class LogEntryList : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int margin = 12;

    explicit LogEntryList(QWidget *parent = nullptr);

    // Shows these entries' cards, all closed, from the top.
    void setEntries(const QList<LogEntry> &entries);
    qsizetype count() const { return _entries.size(); }
    // The cards in view, top to bottom.
    QList<LogEntryCard *> shownCards() const;

signals:
    void pulled();
    void copyRequested(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void _toggle(LogEntryCard *card);
    void _measure();
    void _placeCards();
    LogEntryCard *_cardFor(qsizetype row);
    int _rowHeight(qsizetype row) const;
    const LogEntryCardView &_viewOf(qsizetype row);

    QList<LogEntry> _entries;
    // The cards' views of the rows that have been in view.
    QHash<qsizetype, LogEntryCardView> _views;
    std::vector<bool> _opened;
    // Heights of opened rows at the current width; a closed row is a card's closed height.
    QHash<qsizetype, int> _openedHeights;
    // Where each row starts, and the total after the last.
    std::vector<int> _tops;
    QHash<qsizetype, LogEntryCard *> _shown;
    QList<LogEntryCard *> _spare;
    bool _pulling = false;
};
