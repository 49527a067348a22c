#pragma once

#include "services/feed/rss_item.h"
#include "services/feed/rss_service.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <chrono>
#include <memory>

class QLabel;
class QScrollArea;
class QTimer;
class RssFeedTile;

// What a ticker reaches outside itself; tests shorten the interval and the fetch's limits.
struct RssFeedOptions {
    std::chrono::milliseconds refreshInterval = RssService::defaultRefreshInterval;
    RssServiceOptions service{};
};

// The news ticker: a 150 px panel along the bottom of the main screen, over the grid, showing the
// entries of an RSS feed as a row of 300 px tiles in feed order from the start side, scrolled sideways
// by wheel and finger. It fetches at creation and then every refresh interval while it is enabled with
// an address; otherwise it takes no space and shows nothing. Feed texts are plain text. Main thread only.
class RssFeed : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelHeight = 150;
    static constexpr int tileWidth = 300;

    RssFeed(QString feedUrl, bool enabled, QWidget *parent = nullptr, RssFeedOptions options = {});
    ~RssFeed() override;

    // New values from the main screen's rebuild: nothing happens when neither changed. Otherwise a feed
    // that is now shown loads at once from the new address and its refresh timer restarts; one that is
    // not shown stops refreshing.
    void setFeed(QString feedUrl, bool enabled);

    const QString &feedUrl() const { return _feedUrl; }
    bool enabled() const { return _enabled; }
    const QList<RssItem> &items() const { return _items; }
    bool isLoading() const { return _isLoading; }
    bool isRefreshing() const;

signals:
    // After each fetch that ended while the view still existed, its entries shown.
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _isShown() const;
    void _showFeedIfShown();
    QCoro::Task<> _loadFeed();
    void _startRefreshTimer();
    void _redraw();
    void _fillTiles();

    QString _feedUrl;
    bool _enabled;
    const std::chrono::milliseconds _refreshInterval;
    // Shared with the fetches still running, which outlive a destroyed view.
    const std::shared_ptr<RssService> _rssService;
    QList<RssItem> _items;
    bool _isLoading = false;
    QTimer *const _refreshTimer;
    QWidget *const _panel;
    QLabel *const _heading;
    QWidget *const _spinner;
    QLabel *const _empty;
    QScrollArea *const _tilesArea;
    QWidget *const _tileRow;
    QList<RssFeedTile *> _tiles;
};
