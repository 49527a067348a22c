/*
 * Gives each test function a new FakeWebServer; cleanup() tolerates one already stopped.
 */
#include "web_server_test.h"

#include <QTest>

void WebServerTest::init() {
    _server = std::make_unique<FakeWebServer>();
    QVERIFY(_server->listen());
}

void WebServerTest::cleanup() {
    _server.reset();
}
