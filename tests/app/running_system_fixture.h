#pragma once

#include "app/running_system.h"
#include "screens/main_screen_fixture.h"
#include "support/raw_http_client.h"

#include <QHostAddress>
#include <QSignalSpy>

// What the running-system and shell tests share beyond the world of a test: the HTTP server on a free
// loopback port, one request per connection, and the wait for start-up to run its last step.
namespace RunningSystemFixture {

inline ApiServerBinding loopbackBinding() {
    return {QHostAddress(QHostAddress::LocalHost), 0};
}

// Runs the event loop until start-up has run its last step.
[[nodiscard]] inline bool waitForStartUp(RunningSystem &system) {
    QSignalSpy initialized(&system, &RunningSystem::servicesInitialized);
    return initialized.wait(10'000);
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

} // namespace RunningSystemFixture
