/*
 * Runs an API server for the length of a test and sends it raw HTTP requests. The constructor
 * wires the database parts into the server, empties the database and starts listening; the
 * destructor stops it again. A server that does not start, or a connection that fails, ends the
 * process through qFatal(), so tests need not check for either. The members depend on each other
 * in declaration order.
 */
#pragma once

#include "api/api_server.h"
#include "api/api_server_readers.h"
#include "database/database_queue.h"
#include "database/database_service.h"
#include "database/item_repository.h"
#include "database/order_repository.h"
#include "services/logs/api_log_service.h"
#include "services/logs/log_service.h"
#include "support/await_or_fail.h"
#include "support/fixed_routing_lookup.h"
#include "support/raw_http_client.h"
#include "support/temporary_preference_store.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

// A real ApiServer on a free loopback port over the orders database of the test's HOME (emptied
// first) and a preference store (so the application log) of its own, with a client that sends one
// request per connection. The server's announcements are counted.
class ApiServerFixture {
public:
    // Port 0 lets the system choose a free port; connect() asks the server which one it got.
    explicit ApiServerFixture(ApiServerReaders readers = {})
        : server(std::make_unique<ApiServer>(orderRepository, itemRepository, dbService, dbQueue,
                                             apiLogService, std::move(readers),
                                             ApiServerBinding{QHostAddress(QHostAddress::LocalHost), 0})) {
        // The lambdas use this without a context object, which holds because the server is
        // destroyed before the counters.
        QObject::connect(server.get(), &ApiServer::orderCreated, [this] { ++ordersCreated; });
        QObject::connect(server.get(), &ApiServer::itemUpdated, [this] { ++itemsUpdated; });
        // Emptied before the server starts, so no request can meet rows left by an earlier test.
        awaitOrFail(dbService->resetDatabase());
        awaitOrFail(server->start());
        if (!server->isRunning())
            qFatal("the server under test did not start");
    }

    // The stop is awaited before dispose(), while the database members that the server was given
    // still exist.
    ~ApiServerFixture() {
        awaitOrFail(server->stop());
        server->dispose();
    }

    // The caller owns the client, which is already connected when returned.
    std::unique_ptr<RawHttpClient> connect() const {
        auto client = std::make_unique<RawHttpClient>(server->listeningPort());
        if (!client->waitForConnected())
            qFatal("cannot connect to the server under test");
        return client;
    }

    // Extra headers must be whole lines, each ending in CRLF, because Content-Length follows them
    // directly. The length counts bytes and is written as 0 for an empty body.
    static QByteArray requestBytes(const QByteArray &method, const QByteArray &target,
                                   const QByteArray &body = {}, const QByteArray &extraHeaders = {}) {
        return method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\n" + extraHeaders +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // One request on a connection of its own; a default answer (status 0) when none came.
    RawHttpResponse send(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                         const QByteArray &extraHeaders = {}) const {
        // The client lives for this call only, so the answer is returned as a copy.
        const auto client = connect();
        client->write(requestBytes(method, target, body, extraHeaders));
        if (!client->waitForResponses(1))
            return {};
        return client->responses().first();
    }

    // The newest application-log entry.
    LogEntry lastLogEntry() const {
        // An empty log gives a default entry instead of a failure.
        const QList<LogEntry> entries = LogService().getLogs(1);
        return entries.isEmpty() ? LogEntry() : entries.first();
    }

    // Declared first, so it is set up before the services below and removed after them.
    TemporaryPreferenceStore preferences;
    const std::shared_ptr<DatabaseService> dbService = std::make_shared<DatabaseService>();
    const std::shared_ptr<DatabaseQueue> dbQueue = std::make_shared<DatabaseQueue>();
    const std::shared_ptr<FixedRoutingLookup> routing = std::make_shared<FixedRoutingLookup>();
    const std::shared_ptr<OrderRepository> orderRepository =
        std::make_shared<OrderRepository>(dbService, dbQueue, routing);
    const std::shared_ptr<ItemRepository> itemRepository =
        std::make_shared<ItemRepository>(dbService, dbQueue);
    const std::shared_ptr<ApiLogService> apiLogService = std::make_shared<ApiLogService>();
    int ordersCreated = 0;
    int itemsUpdated = 0;
    // Last, because it is built from the members above and must be destroyed before them.
    const std::unique_ptr<ApiServer> server;
};
