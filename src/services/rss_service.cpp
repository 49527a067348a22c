#include "rss_service.h"

#include "utils/console.h"
#include "utils/decode_utf8_strict.h"
#include "utils/kordal_error.h"
#include "utils/network_reply.h"
#include "utils/thread_checks.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct FeedAnswer {
    int status = 0;
    QString contentType;
    QByteArray body;
};

// Qt's network access also reads file: and qrc: addresses; a feed address comes from the settings
// table, which the database endpoints can write, so only the web's two schemes are fetched.
QUrl parseFeedAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatError(u"Invalid feed address: "_s + url.errorString());
    if ((url.scheme() != u"http"_s && url.scheme() != u"https"_s) || url.host().isEmpty())
        throw KordalError(
            u"Unsupported feed address: only http and https addresses with a host are fetched"_s);
    return url;
}

// One GET on a client of its own. The deadline covers the whole exchange (the transfer time-out of
// the network access counts idle time only, so a dripping server would outlast it); the body is
// refused as soon as it passes the limit, announced or received.
QCoro::Task<FeedAnswer> getFeed(QUrl url, RssServiceOptions options) {
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> client(options.createNetworkAccess());
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(client->get(QNetworkRequest(url)));
    FeedAnswer answer;
    bool timedOut = false;
    bool tooLarge = false;
    // Lives in this frame, so it can never fire after the exchange has ended.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    const auto refuseWhenOver = [&tooLarge, &reply, limit = options.maxBodyBytes](qint64 size) {
        if (size > limit && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&reply, refuseWhenOver] {
        refuseWhenOver(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), [&answer, &reply, refuseWhenOver] {
        answer.body.append(reply->readAll());
        refuseWhenOver(answer.body.size());
    });
    deadline.start(options.timeout);
    co_await reply.get();
    if (timedOut)
        throw TimeoutError(u"No complete answer from the feed within "_s +
                           QString::number(options.timeout.count()) + u" ms"_s);
    if (tooLarge)
        throw KordalError(u"The feed is larger than "_s + QString::number(options.maxBodyBytes) +
                          u" bytes"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || !status.isValid())
        throw KordalError(reply->errorString());
    answer.body.append(reply->readAll());
    answer.status = status.toInt();
    answer.contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    co_return answer;
}

QString charsetOf(const QString &contentType) {
    const QStringList parts = contentType.split(u';');
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const QString parameter = parts[index].trimmed();
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals < 0 || parameter.first(equals).trimmed().compare(u"charset"_s, Qt::CaseInsensitive) != 0)
            continue;
        QString charset = parameter.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
            charset = charset.mid(1, charset.size() - 2);
        return charset;
    }
    return {};
}

bool isOneOf(const QString &name, std::initializer_list<QString> names) {
    return std::any_of(names.begin(), names.end(), [&name](const QString &known) {
        return name.compare(known, Qt::CaseInsensitive) == 0;
    });
}

// The inner text of the first "<tag>…</tag>" in [from, to), as the shortest-match pattern finds it:
// the first opening tag, then the first closing tag after it. None when either is missing; a later
// opening tag could not be closed either, so nothing further is searched.
std::optional<QStringView> firstElement(QStringView text, QStringView open, QStringView close,
                                        qsizetype &from) {
    const qsizetype start = text.indexOf(open, from);
    if (start < 0)
        return std::nullopt;
    const qsizetype inner = start + open.size();
    const qsizetype end = text.indexOf(close, inner);
    if (end < 0)
        return std::nullopt;
    from = end + close.size();
    return text.sliced(inner, end - inner);
}

std::optional<QString> elementText(QStringView entry, QStringView open, QStringView close) {
    qsizetype from = 0;
    const std::optional<QStringView> inner = firstElement(entry, open, close, from);
    if (!inner)
        return std::nullopt;
    return inner->trimmed().toString();
}

// Each pass runs once over the result of the one before, so "&amp;lt;" gives "&lt;".
QString replaceEntities(QString text) {
    static const std::array<std::pair<QString, QString>, 6> passes{{{u"&lt;"_s, u"<"_s},
                                                                    {u"&gt;"_s, u">"_s},
                                                                    {u"&amp;"_s, u"&"_s},
                                                                    {u"&quot;"_s, u"\""_s},
                                                                    {u"&#39;"_s, u"'"_s},
                                                                    {u"&nbsp;"_s, u" "_s}}};
    for (const auto &[entity, replacement] : passes)
        text.replace(entity, replacement);
    return text;
}

} // namespace

QNetworkAccessManager *RssServiceOptions::defaultNetworkAccess() {
    return new QNetworkAccessManager;
}

RssService::RssService(QString feedUrl, std::chrono::seconds refreshInterval, RssServiceOptions options)
    : _feedUrl(std::move(feedUrl))
    , _refreshInterval(refreshInterval)
    , _options(std::move(options)) {}

QCoro::Task<QList<RssItem>> RssService::fetchFeed() const {
    Q_ASSERT(onMainThread());
    // Copied before the first wait: the caller may change the address while this fetch runs.
    const QString address = _feedUrl;
    const RssServiceOptions options = _options;
    if (address.isEmpty())
        co_return QList<RssItem>();
    try {
        const QUrl url = parseFeedAddress(address);
        const FeedAnswer answer = co_await getFeed(url, options);
        if (answer.status != 200) {
            console(u"RSS feed error: "_s + QString::number(answer.status));
            co_return QList<RssItem>();
        }
        co_return parseRss(decodeBody(answer.body, answer.contentType));
    } catch (const std::exception &error) {
        console(u"Error fetching RSS feed: "_s + errorText(error));
    }
    co_return QList<RssItem>();
}

QString RssService::decodeBody(const QByteArray &body, const QString &contentType) {
    const QString charset = charsetOf(contentType);
    if (isOneOf(charset, {u"utf-8"_s, u"utf8"_s}))
        return decodeUtf8Strict(body);
    if (isOneOf(charset, {u"us-ascii"_s, u"ascii"_s})) {
        if (std::any_of(body.cbegin(), body.cend(), [](char byte) { return uchar(byte) > 0x7f; }))
            throw FormatError(u"The feed is not valid ASCII"_s);
    }
    return QString::fromLatin1(body);
}

QList<RssItem> RssService::parseRss(const QString &text) {
    QList<RssItem> items;
    try {
        qsizetype from = 0;
        while (const std::optional<QStringView> entry = firstElement(text, u"<item>", u"</item>", from)) {
            const QString title = elementText(*entry, u"<title>", u"</title>").value_or(QString());
            if (title.isEmpty())
                continue;
            std::optional<QString> description = elementText(*entry, u"<description>", u"</description>");
            if (description)
                description = replaceEntities(*std::move(description));
            items.append({.title = replaceEntities(title), .description = std::move(description)});
        }
    } catch (const std::exception &error) {
        console(u"Error parsing RSS: "_s + errorText(error));
    }
    return items;
}
