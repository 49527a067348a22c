#pragma once

#include "support/fake_web_server.h"

#include <QObject>

#include <memory>

// The base of a test whose every function has a plain web server of its own on 127.0.0.1: started
// before the function, stopped after it, so no answer or recorded request reaches the next one.
class WebServerTest : public QObject {
    Q_OBJECT

protected:
    FakeWebServer &server() const { return *_server; }
    // Stops the server early: its address then refuses connections.
    void stopServer() { _server.reset(); }

private slots:
    void init();
    void cleanup();

private:
    std::unique_ptr<FakeWebServer> _server;
};
