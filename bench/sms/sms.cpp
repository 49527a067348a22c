// (a) The first SMS gateway's send: sendCustomSms against a local HTTPS gateway trusted through the test
//     authority's bytes, with a fresh client, connection and TLS handshake for every message as in
//     production, and its two API-log entries. Target: 99th percentile under 50 ms.
// (b) A final message end to end, for each gateway: a stored fully-ready order,
//     sendFinalReadyNotificationIfEligible with the program's sender over attached settings, the local
//     fake (the second gateway over HTTP, the first over HTTPS with CA-A), until orderReadySmsSentAt is
//     stored; and the longest event-loop stall meanwhile. Targets: 99th percentile under 30 ms (HTTP)
//     and 60 ms (HTTPS); no stall over 20 ms.
// (c) A first-gateway test message against a gateway that answers 200 and streams 2 GiB (announced, and
//     chunked without end), beside one that answers plainly: the growth of resident memory at its
//     highest (target: under twice the 64 KiB answer limit beyond the plain answer's), the longest
//     event-loop stall meanwhile (target: 16 ms) and the time to give up. That gateway runs in a child
//     process (this program started again with the option below), so its own buffers are not counted.
#include "child_peer.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "preferences/preference_store.h"
#include "resident_memory.h"
#include "services/order_notifications/order_notification_service.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "services/sms/activetrail_sms_service.h"
#include "settings/screen_settings_service.h"
#include "support/fake_sms_gateway.h"
#include "support/fixed_routing_lookup.h"
#include "support/order_samples.h"
#include "support/sms_gateway_settings.h"
#include "support/temporary_home.h"
#include "support/test_certificates.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int sends = 100;
// Resident memory is measured over a whole process, which other threads' work disturbs now and then.
constexpr int streamedSends = 9;

// Started with this option, the program is only the streaming gateway of (c): it writes the authority
// that signed its certificate to the file named, prints its port and serves until it is ended.
const QString gatewayOption = u"--streaming-gateway"_s;

const QList<std::pair<QString, FakeSmsGateway::Answer>> &streamingAnswers() {
    // A plain answer first: what any send costs (its client, thread and TLS session), to compare with.
    static const QList<std::pair<QString, FakeSmsGateway::Answer>> answers = {
        {u"a plain 200 (for comparison)"_s, FakeSmsGateway::Answer::respond(200, "{}")},
        {u"2 GiB announced"_s, FakeSmsGateway::Answer::stream(qint64(2) << 30)},
        {u"endless chunked"_s, FakeSmsGateway::Answer::stream(std::nullopt)}};
    return answers;
}

int serveStreams(QCoreApplication &app, int answer, const QString &authorityFile) {
    TestCertificates certificates;
    if (!certificates.generate() || answer < 0 || answer >= streamingAnswers().size())
        return 1;
    FakeSmsGateway gateway(certificates.serverConfiguration());
    gateway.setDefaultAnswer(streamingAnswers().at(answer).second);
    QFile authority(authorityFile);
    if (!gateway.listen() || !authority.open(QIODevice::WriteOnly) ||
        authority.write(certificates.authorityA()) <= 0)
        return 1;
    authority.close();
    QTextStream(stdout) << gateway.port() << Qt::endl;
    return app.exec();
}

// Empty when a message was not taken; never throws, so waitFor can wait for it.
QCoro::Task<std::vector<qint64>> timeSends(ActiveTrailSmsConfig config) {
    std::vector<qint64> times;
    times.reserve(sends);
    QElapsedTimer clock;
    for (int i = 0; i < sends; ++i) {
        clock.start();
        bool sent = false;
        try {
            sent = co_await ActiveTrailSmsService::sendCustomSms(
                u"Order Ready - B%1"_s.arg(i), config, ApiLogService(), u"Your order is ready"_s,
                u"B%1"_s.arg(i), u"050-1234567"_s, LogService());
        } catch (const std::exception &error) {
            console(u"bench_sms: "_s + errorText(error));
        }
        if (!sent) {
            console(u"bench_sms: the local gateway did not take message %1"_s.arg(i));
            co_return std::vector<qint64>();
        }
        times.push_back(clock.nsecsElapsed());
    }
    co_return times;
}

// The longest gap between the ticks of a 1 ms timer, less the tick itself.
class StallWatch {
public:
    StallWatch() {
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout,
                         [this] { _longest = std::max(_longest, _clock.restart()); });
        _clock.start();
        _timer.start(1);
    }
    qint64 longestStallMs() const { return std::max<qint64>(0, _longest - 1); }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _longest = 0;
};

struct EndToEnd {
    std::vector<qint64> times;
    qint64 longestStallMs = 0;
};

Order readyOrder(const QString &id) {
    Order order = sampleOrder(id, sampleTime(0), 3);
    order.customerPhone = u"050-123-4567"_s;
    order.branchName = u"Haifa"_s;
    for (OrderItem &item : order.items)
        item.isReady = true;
    return order;
}

// Empty when a message was not stored as sent; never throws, so waitFor can wait for it.
QCoro::Task<EndToEnd> timeFinalMessages(std::shared_ptr<DatabaseService> db, QString provider,
                                        QString activeTrailUrl, int messengerPort) {
    EndToEnd result;
    try {
        co_await saveGatewaySettings(db, provider, activeTrailUrl, messengerPort);
        const auto repository = std::make_shared<OrderRepository>(db, std::make_shared<DatabaseQueue>(),
                                                                  std::make_shared<FixedRoutingLookup>());
        // One service for all orders over attached settings, as the running system holds one.
        const auto settings = std::make_shared<ScreenSettingsService>();
        co_await settings->initialize(db.get());
        OrderNotificationService notifications(repository, settings);
        QList<Order> orders;
        for (int i = 0; i < sends; ++i) {
            orders.append(readyOrder(provider + QString::number(i)));
            co_await repository->saveOrder(orders.last());
        }
        const StallWatch watch;
        QElapsedTimer clock;
        for (const Order &order : std::as_const(orders)) {
            clock.start();
            co_await notifications.sendFinalReadyNotificationIfEligible(order);
            result.times.push_back(clock.nsecsElapsed());
            const std::optional<Order> stored = co_await repository->getOrderById(order.id);
            if (!stored || !stored->orderReadySmsSentAt) {
                console(u"bench_sms: order %1 was not stored as sent"_s.arg(order.id));
                co_return EndToEnd();
            }
        }
        result.longestStallMs = watch.longestStallMs();
    } catch (const std::exception &error) {
        console(u"bench_sms: "_s + errorText(error));
        co_return EndToEnd();
    }
    co_return result;
}

struct StreamedSend {
    QString outcome;
    double growthKib = 0;
    qint64 longestStallMs = 0;
    qint64 givenUpAfterMs = 0;
};

// One test message while the gateway streams its answer.
QCoro::Task<StreamedSend> sendToStreamingGateway(ActiveTrailSmsConfig config) {
    StreamedSend result;
    const ResidentGrowth growth;
    const StallWatch watch;
    QElapsedTimer clock;
    clock.start();
    try {
        const Json answer = co_await ActiveTrailSmsService::sendTestSms(config, u"050-1234567"_s, u"Hi"_s);
        result.outcome = toQString(answer.value("error", Json("sent")));
    } catch (const std::exception &error) {
        result.outcome = errorText(error);
    }
    result.givenUpAfterMs = clock.elapsed();
    result.longestStallMs = watch.longestStallMs();
    result.growthKib = growth.megabytes() * 1024;
    co_return result;
}

QString milliseconds(qint64 nanoseconds) {
    return QString::number(double(nanoseconds) / 1e6, 'f', 2);
}

} // namespace

int main(int argc, char *argv[]) {
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == gatewayOption)
        return serveStreams(app, arguments.at(2).toInt(), arguments.at(3));
    QCoreApplication::setApplicationName(u"Kordal"_s);
    const QTemporaryDir folder;
    PreferenceStore::resetInstance(folder.path());
    QTextStream out(stdout);

    TestCertificates certificates;
    if (!certificates.generate()) {
        out << "bench_sms: " << certificates.error() << '\n';
        return 1;
    }
    FakeSmsGateway gateway(certificates.serverConfiguration());
    if (!gateway.listen())
        return 1;
    const ActiveTrailSmsConfig config{.enabled = true,
                                      .baseUrl = gateway.baseUrl(),
                                      .authHeader = u"Bearer bench"_s,
                                      .fromName = u"Kordal"_s,
                                      .campaignPrefix = u"Order Ready - "_s,
                                      .caCertBytes = certificates.authorityA()};
    std::vector<qint64> times = QCoro::waitFor(timeSends(config));
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    out << "(a) sendCustomSms over HTTPS, new handshake per message: median "
        << milliseconds(times[sends / 2]) << " ms, 99th percentile " << milliseconds(times[sends * 99 / 100])
        << " ms over " << sends << " sends (target: 99th percentile under 50 ms)" << Qt::endl;

    for (int answer = 0; answer < streamingAnswers().size(); ++answer) {
        const QString authorityFile = folder.filePath(u"streaming-ca-%1.pem"_s.arg(answer));
        const ChildPeer streaming({gatewayOption, QString::number(answer), authorityFile});
        QFile authority(authorityFile);
        if (streaming.line().isEmpty() || !authority.open(QIODevice::ReadOnly)) {
            out << "bench_sms: the streaming gateway did not start" << Qt::endl;
            return 1;
        }
        ActiveTrailSmsConfig streamingConfig = config;
        streamingConfig.baseUrl = u"https://127.0.0.1:"_s + QString::fromLatin1(streaming.line());
        streamingConfig.caCertBytes = authority.readAll();
        // The first send pages in code that no send met before; the others are measured.
        QCoro::waitFor(sendToStreamingGateway(streamingConfig));
        std::vector<StreamedSend> streamed;
        for (int run = 0; run < streamedSends; ++run)
            streamed.push_back(QCoro::waitFor(sendToStreamingGateway(streamingConfig)));
        const auto byGrowth = [](const StreamedSend &a, const StreamedSend &b) {
            return a.growthKib < b.growthKib;
        };
        std::sort(streamed.begin(), streamed.end(), byGrowth);
        const auto longestStall = std::max_element(
            streamed.cbegin(), streamed.cend(),
            [](const StreamedSend &a, const StreamedSend &b) { return a.longestStallMs < b.longestStallMs; });
        const StreamedSend &median = streamed[streamed.size() / 2];
        out << "(c) gateway answering " << streamingAnswers().at(answer).first << ": " << median.outcome
            << " after " << median.givenUpAfterMs << " ms; resident growth median "
            << QString::number(median.growthKib, 'f', 0) << " KiB, highest "
            << QString::number(streamed.back().growthKib, 'f', 0) << " KiB over " << streamedSends
            << " sends (target: under 128 KiB more than a plain 200), longest event-loop stall "
            << longestStall->longestStallMs << " ms (target: 16 ms)" << Qt::endl;
    }

    QFile pem(folder.filePath(u"ca.pem"_s));
    if (!pem.open(QIODevice::WriteOnly) || pem.write(certificates.authorityA()) <= 0)
        return 1;
    pem.close();
    setBundledActiveTrailCertsPath(pem.fileName());
    FakeSmsGateway messenger;
    if (!messenger.listen())
        return 1;
    messenger.setDefaultAnswer(FakeSmsGateway::Answer::respond(200, R"({"ack":true})"));
    const auto db = std::make_shared<DatabaseService>();
    const QList<std::pair<QString, QString>> gateways = {
        {u"messenger"_s, u"HTTP, second gateway"_s}, {u"activetrail"_s, u"HTTPS with CA-A, first gateway"_s}};
    for (const auto &[provider, what] : gateways) {
        EndToEnd result =
            QCoro::waitFor(timeFinalMessages(db, provider, gateway.baseUrl(), messenger.port()));
        if (result.times.empty())
            return 1;
        std::sort(result.times.begin(), result.times.end());
        out << "(b) final message end to end over " << what << ": median "
            << milliseconds(result.times[sends / 2]) << " ms, 99th percentile "
            << milliseconds(result.times[sends * 99 / 100]) << " ms over " << sends
            << " orders; longest event-loop stall " << result.longestStallMs
            << " ms (targets: 99th percentile under " << (provider == u"messenger"_s ? "30" : "60")
            << " ms, no stall over 20 ms)" << Qt::endl;
    }
    QCoro::waitFor(db->close());
    PreferenceStore::releaseInstance();
    return 0;
}
