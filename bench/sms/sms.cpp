// The first SMS gateway's send: sendCustomSms against a local HTTPS gateway trusted through the test
// authority's bytes, with a fresh client, connection and TLS handshake for every message as in
// production, and its two API-log entries. Target: 99th percentile under 50 ms.
#include "preferences/preference_store.h"
#include "services/activetrail_sms_service.h"
#include "support/fake_sms_gateway.h"
#include "support/temporary_home.h"
#include "support/test_certificates.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int sends = 100;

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

} // namespace

int main(int argc, char *argv[]) {
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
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
    PreferenceStore::releaseInstance();
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    const auto milliseconds = [](qint64 nanoseconds) {
        return QString::number(double(nanoseconds) / 1e6, 'f', 2);
    };
    out << "sendCustomSms over HTTPS, new handshake per message: median " << milliseconds(times[sends / 2])
        << " ms, 99th percentile " << milliseconds(times[sends * 99 / 100]) << " ms over " << sends
        << " sends (target: 99th percentile under 50 ms)\n";
    return 0;
}
