#pragma once

#include "services/feed/rss_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

// What the feed service reaches outside itself; the defaults are the program's own.
struct RssServiceOptions {
    // The whole exchange, from the request to the last byte: a stalled or dripping server is cut off.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    // A larger body is refused; a feed that size is no news ticker's.
    qint64 maxBodyBytes = qint64(8) << 20;
    // A new network client for each fetch, owned by the service. TLS is always verified by it.
    std::function<QNetworkAccessManager *()> createNetworkAccess = defaultNetworkAccess;

    static QNetworkAccessManager *defaultNetworkAccess();
};

// Fetches an RSS feed over HTTP(S) and extracts its entries. Main thread only.
class RssService {
public:
    static constexpr std::chrono::seconds defaultRefreshInterval{600};

    explicit RssService(QString feedUrl, std::chrono::seconds refreshInterval = defaultRefreshInterval,
                        RssServiceOptions options = {});

    const QString &feedUrl() const { return _feedUrl; }
    void setFeedUrl(QString feedUrl) { _feedUrl = std::move(feedUrl); }
    std::chrono::seconds refreshInterval() const { return _refreshInterval; }

    // The feed's entries; never fails. An empty address gives an empty list without a request. Any
    // status but 200 writes "RSS feed error: <status>"; any failure (an address that is not http or
    // https or does not parse, no connection, the time-out, a body over the limit, bytes invalid in the
    // answer's charset) writes "Error fetching RSS feed: <error>"; both give an empty list.
    QCoro::Task<QList<RssItem>> fetchFeed() const;

    // The body as text by the charset its content type names: "utf-8"/"utf8" strictly as UTF-8,
    // "us-ascii"/"ascii" as ASCII (a byte above 0x7F is invalid), anything else or none as Latin-1.
    // Names are compared without letter case. Throws FormatError for invalid bytes.
    static QString decodeBody(const QByteArray &body, const QString &contentType);

    // Every "<item>…</item>" in order, each with its first title and description, trimmed; entries
    // with an empty title are dropped. Six entities are replaced, once each, in a fixed order; nothing
    // else is decoded. Only the exact lower-case tags without attributes count. A failure writes
    // "Error parsing RSS: <error>" and gives the entries found before it. Linear in the text's length.
    static QList<RssItem> parseRss(const QString &text);

private:
    QString _feedUrl;
    std::chrono::seconds _refreshInterval;
    RssServiceOptions _options;
};
