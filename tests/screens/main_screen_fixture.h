#pragma once

#include "database/database_connection.h"
#include "database/database_service.h"
#include "preferences/preference_store.h"
#include "screens/main_screen.h"
#include "support/await_or_fail.h"
#include "support/loopback_only_network.h"
#include "support/raw_http_client.h"
#include "support/sql_fixture.h"
#include "support/temporary_preference_store.h"
#include "support/translation_work.h"
#include "utils/date_time.h"
#include "utils/json_helpers.h"
#include "utils/paths.h"

#include <QDir>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// What the main screen and shell tests share: the HTTP server on a free loopback port, one request per
// connection, a small posted order, and the wait for start-up to run its last step.
namespace MainScreenFixture {

inline MainScreenOptions loopbackOptions() {
    return {.apiServerBinding = {QHostAddress(QHostAddress::LocalHost), 0}};
}

// A started screen checks for updates when the last check is a day old; a check recorded now keeps it
// from asking the placeholder address. Tests of the check itself point it at a fake instead.
[[nodiscard]] inline bool recordRecentUpdateCheck() {
    return awaitOrFail(PreferenceStore::instance().setString(QStringLiteral("last_update_check"),
                                                             DateTime::currentLocal().toIsoString()));
}

// Runs the event loop until start-up has run its last step.
[[nodiscard]] inline bool waitForStartUp(MainScreen &screen) {
    QSignalSpy initialized(&screen, &MainScreen::servicesInitialized);
    return initialized.wait(10'000);
}

// The orders database's connection, opened (or joined) through a service of its own.
inline DatabaseConnection ordersConnection() {
    DatabaseService service;
    return waitForConnection(service);
}

// Waits for the translation work a screen started (its first auto-sync pass above all), then makes one
// round trip through the SQLite worker and back, so that database work handed over before it (the
// close a destroyed screen started) has completed when this returns.
inline void settleDatabaseWork() {
    if (!waitForTranslationWork())
        QFAIL("translation work still runs");
    awaitOrFail([]() -> QCoro::Task<> {
        DatabaseService service;
        co_await service.database();
        co_await service.close();
    }());
}

// One request on a connection of its own; a default answer (status 0) when none came.
inline RawHttpResponse send(quint16 port, const QByteArray &method, const QByteArray &target,
                            const QByteArray &body = {}) {
    RawHttpClient client(port);
    if (!client.waitForConnected())
        return {};
    client.write(method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    if (!client.waitForResponses(1))
        return {};
    return client.responses().first();
}

// An older-format order of one line, created at 12:00 on 1 March 2025 plus the given minutes.
inline QByteArray orderBody(const QString &orderId, int minutes = 0) {
    const QString addedAt = QStringLiteral("2025-03-01T12:%1:00.000").arg(minutes, 2, 10, QLatin1Char('0'));
    const Json order = {{"invoice_id", toJson(QStringLiteral("inv-") + orderId)},
                        {"order_id", toJson(orderId)},
                        {"customer_name", "רון כהן"},
                        {"order", Json::array({{{"_id", "201"},
                                                {"name", "המבורגר"},
                                                {"quantity", 1},
                                                {"selected_price", 48.9},
                                                {"itemNumber", 1}}})},
                        {"addedAt", toJson(addedAt)}};
    return dumpJson(order);
}

// What each test of a whole screen starts from: preferences of its own, no network beyond 127.0.0.1,
// today's update check recorded and no orders folder. `end` lets the screen's work end first.
class World {
public:
    [[nodiscard]] bool start() {
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        _network = std::make_unique<LoopbackOnlyNetwork>();
        QDir(Paths::join(Paths::documents(), {QStringLiteral("ruk_orders_central")})).removeRecursively();
        return recordRecentUpdateCheck();
    }

    void end() {
        settleDatabaseWork();
        verifyNothingDiverted(std::move(_network));
        _preferences.reset();
    }

private:
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<LoopbackOnlyNetwork> _network;
};

} // namespace MainScreenFixture
