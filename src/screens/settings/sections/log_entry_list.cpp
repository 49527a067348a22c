/*
 * Keeps a virtual column of cards: the position of every row is computed, but widgets exist only
 * for the rows in view. _measure() turns row heights into start positions and the scroll range,
 * and _placeCards() uses those positions to find the visible rows, recycle cards that left, and
 * fill and place the rest. New entries, a resize and a toggle run the two in that order, while
 * scrolling needs only the second. Card views are made on first sight and kept by row number until
 * the entries are replaced.
 */
#include "log_entry_list.h"

#include "screens/settings/sections/log_entry_card.h"
#include "widgets/kit/motion.h"

#include <QScrollBar>
#include <QScrollEvent>
#include <QScroller>

#include <algorithm>

namespace {

// How far past the top the list moves under a finger (the scroller resists, so the finger travels
// some three times as far) before a pull asks for a new read.
constexpr double pullDistance = 20;

} // namespace

LogEntryList::LogEntryList(QWidget *parent)
    : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("log_entry_list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    enableTouchScrolling(this);
    // A short list is pulled too.
    QScroller *const scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    scroller->setScrollerProperties(properties);
    // Fires when the drag ends, whatever state follows it. std::exchange() clears the flag while
    // reading it, so one pull emits one signal.
    connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state != QScroller::Dragging && std::exchange(_pulling, false))
            emit pulled();
    });
}

// All the state keyed by row number is reset before measuring, since _rowHeight() reads _opened
// and old numbers would point at other entries. The cards in use move to the spares. _placeCards()
// is called explicitly because setValue(0) causes no scroll when the bar already stands at 0.
void LogEntryList::setEntries(const QList<LogEntry> &entries) {
    _entries = entries;
    _views.clear();
    _opened.assign(size_t(entries.size()), false);
    _openedHeights.clear();
    for (LogEntryCard *card : std::as_const(_shown)) {
        card->hide();
        _spare.append(card);
    }
    _shown.clear();
    _measure();
    verticalScrollBar()->setValue(0);
    _placeCards();
}

QList<LogEntryCard *> LogEntryList::shownCards() const {
    QList<qsizetype> rows = _shown.keys();
    std::sort(rows.begin(), rows.end());
    QList<LogEntryCard *> cards;
    for (qsizetype row : rows)
        cards.append(_shown.value(row));
    return cards;
}

void LogEntryList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    _measure();
    _placeCards();
}

// The distances are not needed: each card's place is computed afresh from the scroll bar's value.
void LogEntryList::scrollContentsBy(int, int) {
    _placeCards();
}

// The scroller reports how far a drag has gone past the ends; past the top far enough is a pull, which
// counts once the finger lets go.
bool LogEntryList::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::Scroll) {
        const auto *scroll = static_cast<QScrollEvent *>(event);
        // The overshoot is negative above the top. Once set, the flag stays until the drag ends,
        // even if the finger moves back.
        if (QScroller::scroller(viewport())->state() == QScroller::Dragging &&
            scroll->overshootDistance().y() <= -pullDistance)
            _pulling = true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int LogEntryList::_rowHeight(qsizetype row) const {
    return _opened[size_t(row)] ? _openedHeights.value(row, LogEntryCard::closedHeight)
                                : LogEntryCard::closedHeight;
}

// Two closed rows give the starts 12 and 96 and the end 180; the total is 180 - 8 + 12 = 184, so a
// viewport 100 high scrolls from 0 to 84. _tops is filled before setRange(), because a shrinking
// range can move the bar and so run _placeCards() at once.
void LogEntryList::_measure() {
    _tops.assign(size_t(_entries.size()) + 1, margin);
    for (qsizetype row = 0; row < _entries.size(); ++row)
        _tops[size_t(row) + 1] = _tops[size_t(row)] + _rowHeight(row) + spacing;
    const int total = _entries.isEmpty() ? 0 : _tops.back() - spacing + margin;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

// Cards for the rows that reach into the view, at their places; the others go back to the spares. An
// opened card whose height at this width differs from the one measured moves the rows below it.
void LogEntryList::_placeCards() {
    const int offset = verticalScrollBar()->value();
    const int bottom = offset + viewport()->height();
    const int width = std::max(0, viewport()->width() - 2 * margin);
    // Finds the last row starting at or above the offset. With starts 12 and 96, an offset of 100
    // gives row 1; an offset of 0 comes before the first start and is clamped to row 0. The end
    // position is left out of the search, so _tops must not be empty: _measure() has to have run
    // before.
    const auto after = std::upper_bound(_tops.begin(), _tops.end() - 1, offset);
    qsizetype row = std::max<qsizetype>(0, qsizetype(after - _tops.begin()) - 1);
    QList<qsizetype> inView;
    for (; row < _entries.size() && _tops[size_t(row)] < bottom; ++row)
        inView.append(row);
    // Runs before any card is requested, so the cards released here can serve the rows that have
    // just come into view.
    for (auto shown = _shown.begin(); shown != _shown.end();) {
        if (inView.contains(shown.key())) {
            ++shown;
            continue;
        }
        shown.value()->hide();
        _spare.append(shown.value());
        shown = _shown.erase(shown);
    }
    bool remeasure = false;
    for (qsizetype shownRow : std::as_const(inView)) {
        LogEntryCard *const card = _cardFor(shownRow);
        card->setView(_viewOf(shownRow), _opened[size_t(shownRow)]);
        if (card->isOpened()) {
            const int height = card->heightForWidth(width);
            // A height not yet stored reads as 0, so a newly opened row always asks for a new
            // measure.
            remeasure = remeasure || height != _openedHeights.value(shownRow);
            _openedHeights.insert(shownRow, height);
        }
        card->setGeometry(margin, _tops[size_t(shownRow)] - offset, width, _rowHeight(shownRow));
        card->show();
    }
    // The new heights are already stored, so the next pass finds them equal and the recursion
    // ends.
    if (remeasure) {
        _measure();
        _placeCards();
    }
}

// The reference points into the hash, and a later insertion may move its contents, so use it
// before asking for another row.
const LogEntryCardView &LogEntryList::_viewOf(qsizetype row) {
    auto found = _views.find(row);
    if (found == _views.end())
        found = _views.insert(row, LogEntryCardModel::view(_entries.at(row)));
    return *found;
}

LogEntryCard *LogEntryList::_cardFor(qsizetype row) {
    if (LogEntryCard *const shown = _shown.value(row))
        return shown;
    LogEntryCard *card = _spare.isEmpty() ? nullptr : _spare.takeLast();
    if (!card) {
        card = new LogEntryCard(viewport());
        // The connection carries the card, not the row, because the card will serve other rows
        // later; _toggle() looks up the current one.
        connect(card, &LogEntryCard::toggleRequested, this, [this, card] { _toggle(card); });
        connect(card, &LogEntryCard::copyRequested, this, &LogEntryList::copyRequested);
    }
    _shown.insert(row, card);
    return card;
}

// A card that is not in use has no row and is ignored. Closing drops the stored height, so the
// next opening measures again.
void LogEntryList::_toggle(LogEntryCard *card) {
    const qsizetype row = _shown.key(card, -1);
    if (row < 0)
        return;
    _opened[size_t(row)] = !_opened[size_t(row)];
    if (!_opened[size_t(row)])
        _openedHeights.remove(row);
    _measure();
    _placeCards();
}
