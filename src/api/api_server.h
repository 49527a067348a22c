#pragma once

#include "api/api_server_readers.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AiTranslationService;
class ApiLogService;
class ApiRequestPipeline;
class DatabaseQueue;
class DatabaseService;
class HttpServerAdapter;
class ItemDatabaseService;
class ItemRepository;
class OrderNotificationService;
class OrderRepository;

// Where the server listens first; when that cannot be bound it tries the loopback address on the same
// port. The program uses every IPv4 interface on port 9999; tests give a loopback address and port 0.
struct ApiServerBinding {
    QHostAddress address{QHostAddress::AnyIPv4};
    quint16 port = 9999;
};

// The embedded HTTP/1.1 server of the local API. Every request runs the request pipeline; answers and
// console lines always name the fixed port 9999 (see listeningPort() for the one actually bound).
// Main thread only.
class ApiServer : public QObject {
    Q_OBJECT

public:
    static constexpr int port = 9999;

    // Makes the server's own services; binds nothing. The repositories, the database service and queue
    // are the kitchen display's, shared with it.
    ApiServer(std::shared_ptr<OrderRepository> orderRepository,
              std::shared_ptr<ItemRepository> itemRepository, std::shared_ptr<DatabaseService> dbService,
              std::shared_ptr<DatabaseQueue> dbQueue, std::shared_ptr<ApiLogService> apiLogService,
              ApiServerReaders readers, ApiServerBinding binding = {}, QObject *parent = nullptr);
    ~ApiServer() override;

    // Gives every later request the translation service made over these two: the language model of the
    // translation environment, the service's default model and no API key.
    void initializeAiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                                        std::shared_ptr<DatabaseService> databaseService);

    // Binds and listens (the loopback address when the first address cannot be bound). Both binds
    // failing is no error: the server stays stopped, with console lines saying why. Fails, after
    // resetting the state, only on an unexpected error.
    // Gives every later request the kitchen display's customer messages: an order an item update made
    // ready is texted through it.
    void useNotificationService(std::shared_ptr<OrderNotificationService> notificationService);
    QCoro::Task<> start();
    // Closes the listening socket and drops every connection, event streams included. Nothing when
    // stopped. A stopped server can be started again.
    QCoro::Task<> stop();
    // Ends every public order-status event stream; the status signals are not emitted afterwards.
    void dispose();
    // Orders changed: the public order-status screens get a fresh snapshot soon (one per burst).
    void notifyOrdersChanged();

    bool isRunning() const { return _isRunning; }
    // The address shown for the server; none while stopped.
    const std::optional<QString> &address() const { return _address; }
    // The port actually listened on; 0 while stopped.
    quint16 listeningPort() const;

    // isRunning() and address() as last announced to listeners.
    bool announcedRunning() const { return _announcedRunning; }
    const std::optional<QString> &announcedAddress() const { return _announcedAddress; }

signals:
    // A request created an order, or changed an item's ready state; emitted after the store, before
    // the answer is sent.
    void orderCreated();
    void itemUpdated();
    void runningChanged(bool running);
    void serverAddressChanged(const std::optional<QString> &address);

private:
    [[nodiscard]] bool _tryBindServer(const QHostAddress &address);
    void _startListening(bool networkForm);
    void _failedToStart();
    void _updateServerAddress();
    static QString _getLocalIPAsync();
    void _printServerStarted(bool networkForm) const;
    void _notifyStatusChanged();

    const std::shared_ptr<ApiRequestPipeline> _pipeline;
    const ApiServerBinding _binding;
    HttpServerAdapter *const _server;
    std::optional<QString> _address;
    bool _isRunning = false;
    bool _announcedRunning = false;
    std::optional<QString> _announcedAddress;
    bool _disposed = false;
};
