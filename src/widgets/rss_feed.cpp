/*
 * Shows the entries of a feed as a row of tiles in a panel of fixed height, and shrinks to height
 * 0 when it is switched off or has no address. A new feed is fetched at once and then again on
 * every tick of a repeating timer. Each fetch is a coroutine that stores its entries and calls
 * _redraw, the one place where the state is turned into visibility, height and tiles. The widget
 * may be destroyed during a fetch, so the fetch holds its own reference to the service and tests
 * the widget before using it again.
 */
#include "rss_feed.h"

#include "utils/detach.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/loading_spinner.h"
#include "widgets/kit/motion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString emptyText = u"אין פריטים להצגה"_s;
const QColor emptyTextColour(0x75, 0x75, 0x75);

// Works on a copy, so family and other traits come from the base font while size and weight are
// replaced.
QFont pixelFont(const QFont &base, int pixelSize, bool bold) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Vertical wheel turns scroll the tile row sideways; a sideways wheel scrolls it as usual.
class SidewaysWheel : public QObject {
public:
    // Owned by the area it serves, so the creator need not keep the pointer.
    explicit SidewaysWheel(QScrollArea *area)
        : QObject(area)
        , _area(area) {
        // Wheel events arrive at the viewport, not at the scroll area itself.
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        // A scroll bar answers a wheel turn along either axis, so a vertical turn moves it
        // sideways. It does so even though the bar itself is never shown.
        QCoreApplication::sendEvent(_area->horizontalScrollBar(), event);
        // Consumes the event, also when the row is already at its end, so the area does not handle
        // the same turn a second time.
        return true;
    }

private:
    QScrollArea *const _area;
};

} // namespace

// One entry: its title in bold over its description, each at most two lines, elided.
class RssFeedTile : public QWidget {
public:
    explicit RssFeedTile(QWidget *parent)
        : QWidget(parent)
        , _title(new ElidedLabel(this))
        , _description(new ElidedLabel(this)) {
        setFixedWidth(RssFeed::tileWidth);
        _title->setObjectName(u"rss_tile_title"_s);
        _title->setMaximumLines(2);
        _title->setFont(pixelFont(font(), 12, true));
        _description->setObjectName(u"rss_tile_description"_s);
        _description->setMaximumLines(2);
        _description->setFont(pixelFont(font(), 10, false));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(4);
        layout->addWidget(_title);
        layout->addWidget(_description);
        // Keeps both labels at the top when the tile is taller than its text.
        layout->addStretch();
    }

    void setItem(const RssItem &item) {
        _title->setText(item.title);
        _description->setText(item.description.value_or(QString()));
        // Set in both directions, because a tile is reused: one that hid its description for the
        // last entry must show it again for the next.
        _description->setVisible(item.description.has_value());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::AlternateBase));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    ElidedLabel *const _title;
    ElidedLabel *const _description;
};

// The address is moved into _feedUrl first, and the service is then made from that member, since
// the parameter is empty by then. The service gets its own default interval; the one from the
// options drives this widget's timer.
RssFeed::RssFeed(QString feedUrl, bool enabled, QWidget *parent, RssFeedOptions options)
    : QWidget(parent)
    , _feedUrl(std::move(feedUrl))
    , _enabled(enabled)
    , _refreshInterval(options.refreshInterval)
    , _rssService(std::make_shared<RssService>(_feedUrl, RssService::defaultRefreshInterval,
                                               std::move(options.service)))
    , _refreshTimer(new QTimer(this))
    , _panel(new QWidget(this))
    , _heading(new QLabel(u"RSS Feed"_s, _panel))
    , _spinner(new LoadingSpinner(_panel))
    , _empty(new QLabel(emptyText, _panel))
    , _tilesArea(new QScrollArea(_panel))
    , _tileRow(new QWidget(_tilesArea)) {
    setObjectName(u"rss_feed"_s);
    _panel->setObjectName(u"rss_panel"_s);
    _heading->setObjectName(u"rss_heading"_s);
    _heading->setTextFormat(Qt::PlainText);
    _heading->setFont(pixelFont(font(), 14, true));
    _spinner->setObjectName(u"rss_spinner"_s);
    _empty->setObjectName(u"rss_empty"_s);
    _empty->setTextFormat(Qt::PlainText);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setFont(pixelFont(font(), 12, false));
    QPalette grey = _empty->palette();
    grey.setColor(QPalette::WindowText, emptyTextColour);
    _empty->setPalette(grey);
    _tilesArea->setObjectName(u"rss_tiles"_s);
    _tilesArea->setFrameShape(QFrame::NoFrame);
    _tilesArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tilesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _tilesArea->setWidgetResizable(true);
    _tilesArea->setWidget(_tileRow);
    // The panel's own background shows between the tiles.
    _tilesArea->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches the automatic background of its widget on, so this has to
    // come after that call.
    _tileRow->setAutoFillBackground(false);
    // The scroll area becomes its parent and deletes it.
    new SidewaysWheel(_tilesArea);
    enableTouchScrolling(_tilesArea);
    auto *row = new QHBoxLayout(_tileRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Stays last in the row: tiles are inserted before it, so a short list is packed at the start.
    row->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(_heading);
    top->addStretch();
    top->addWidget(_spinner);
    auto *layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(6);
    layout->addLayout(top);
    // The empty note and the tiles take the same place. _redraw makes exactly one of them visible.
    layout->addWidget(_empty, 1);
    layout->addWidget(_tilesArea, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_panel);

    connect(_refreshTimer, &QTimer::timeout, this,
            [this] { detach(_loadFeed(), u"RssFeed: Error loading the feed: "_s); });
    // Needed even when the feed is off, since it is what gives the widget its height of 0.
    _redraw();
    _showFeedIfShown();
}

RssFeed::~RssFeed() = default;

void RssFeed::setFeed(QString feedUrl, bool enabled) {
    // Setting the same feed again neither fetches nor restarts the timer, so callers may repeat it
    // freely.
    if (feedUrl == _feedUrl && enabled == _enabled)
        return;
    _feedUrl = std::move(feedUrl);
    _enabled = enabled;
    // The service is told before a load can start, so that the fetch below goes to the new
    // address. The old entries stay on show until it ends.
    _rssService->setFeedUrl(_feedUrl);
    _redraw();
    if (_isShown())
        _showFeedIfShown();
    else
        _refreshTimer->stop();
}

// Tells whether periodic refreshing is on, not whether a fetch is running at the moment.
bool RssFeed::isRefreshing() const {
    return _refreshTimer->isActive();
}

void RssFeed::paintEvent(QPaintEvent *) {
    if (!_isShown())
        return;
    QPainter painter(this);
    // Opaque over the grid it covers, whatever the theme's card colour lets through.
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // A line one pixel high along the top edge separates the panel from what lies above it.
    painter.fillRect(QRect(0, 0, width(), 1), palette().color(QPalette::Mid));
}

bool RssFeed::_isShown() const {
    return _enabled && !_feedUrl.isEmpty();
}

void RssFeed::_showFeedIfShown() {
    if (!_isShown())
        return;
    // Fetches at once, because the timer fires for the first time only after a full interval.
    detach(_loadFeed(), u"RssFeed: Error loading the feed: "_s);
    _startRefreshTimer();
}

// Fetches overlap when a refresh comes while one still runs: the last to finish sets the entries.
QCoro::Task<> RssFeed::_loadFeed() {
    const QPointer<RssFeed> self(this);
    // This copy keeps the service alive until the fetch returns, even if the widget that shares it
    // is gone by then.
    const std::shared_ptr<RssService> service = _rssService;
    // Only the spinner changes here: entries from an earlier load remain visible during a refresh.
    _isLoading = true;
    _redraw();
    QList<RssItem> items = co_await service->fetchFeed();
    // The widget was deleted during the wait; its members must not be touched.
    if (!self)
        co_return;
    _items = std::move(items);
    _isLoading = false;
    _redraw();
    // Sent after the redraw, so a listener finds the new tiles in place.
    emit loaded();
}

void RssFeed::_startRefreshTimer() {
    // Restarting counts a full interval from now, so a feed that was just changed is not refreshed
    // early by the old count.
    _refreshTimer->stop();
    _refreshTimer->start(_refreshInterval);
}

void RssFeed::_redraw() {
    const bool shown = _isShown();
    // The fixed height makes room for the panel in the surrounding layout or gives it up entirely.
    setFixedHeight(shown ? panelHeight : 0);
    _panel->setVisible(shown);
    _spinner->setVisible(_isLoading);
    // Depends on the entries alone, so during a first load the note is visible together with the
    // spinner.
    _empty->setVisible(_items.isEmpty());
    _tilesArea->setVisible(!_items.isEmpty());
    _fillTiles();
    update();
}

// Tiles are kept and refilled; only a longer list makes new ones.
void RssFeed::_fillTiles() {
    // The cast relies on the constructor giving _tileRow a QHBoxLayout; another layout type there
    // would need a change here.
    auto *row = static_cast<QHBoxLayout *>(_tileRow->layout());
    while (_tiles.size() < _items.size()) {
        auto *tile = new RssFeedTile(_tileRow);
        tile->setObjectName(u"rss_tile_"_s + QString::number(_tiles.size()));
        // The number of tiles so far is also the position just before the stretch. With 3 tiles
        // and 5 entries, rss_tile_3 and rss_tile_4 go in at 3 and 4.
        row->insertWidget(int(_tiles.size()), tile);
        _tiles.append(tile);
    }
    // With 5 tiles and 2 entries, the first two are refilled and the other three hidden. Hidden
    // widgets take no space in the row, and they keep their old text until they are used again.
    for (qsizetype index = 0; index < _tiles.size(); ++index) {
        const bool used = index < _items.size();
        if (used)
            _tiles[index]->setItem(_items[index]);
        _tiles[index]->setVisible(used);
    }
}
