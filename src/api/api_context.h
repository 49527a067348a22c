#pragma once

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class AiTranslationService;
class ApiServer;
class DisplaySettingsService;
class ItemDatabaseService;
class ItemRepository;
class LogService;
class OrderForwardingService;
class OrderNotificationService;
class OrderRepository;
class PrinterDatabaseService;
class ScreenSettingsService;
class SqliteApiService;

// What a handler of the local API is given with one request: the server and its services, the
// parameters of the route the request matched and the body the server read. Made anew for every request. The
// services are shared, not borrowed, so work a handler starts without waiting (the ready-message check,
// new-text detection) may still use them after the server has gone.
struct ApiContext {
    // The server's, shared with the kitchen display.
    std::shared_ptr<OrderRepository> orderRepository{};
    std::shared_ptr<ItemRepository> itemRepository{};
    // The server's own settings services, never attached to the orders database.
    std::shared_ptr<ScreenSettingsService> screenSettingsService{};
    std::shared_ptr<DisplaySettingsService> displaySettingsService{};
    std::shared_ptr<ItemDatabaseService> itemDatabaseService{};
    std::shared_ptr<PrinterDatabaseService> printerDatabaseService{};
    std::shared_ptr<LogService> logService{};
    // Over the server's screen settings.
    std::shared_ptr<const OrderForwardingService> orderForwardingService{};
    // The database administration over the display's own database service and queue.
    std::shared_ptr<SqliteApiService> sqliteApiService{};
    // None until the server is given one.
    std::shared_ptr<AiTranslationService> aiTranslationService{};
    // The kitchen display's, which reads the SMS settings through its attached settings services; none
    // until the server is given it, and then a ready order texts nobody.
    std::shared_ptr<OrderNotificationService> notificationService{};
    // The server the request came in through, which announces the changes a handler made
    // (ApiServer::orderCreated, ApiServer::itemUpdated); none once it has gone.
    QPointer<ApiServer> server{};
    // Each parameter of the matched route by name, with the path's segment at its place as sent (neither
    // decoded nor trimmed).
    QMap<QString, QString> routeParams{};
    // The body of a "POST" or "PUT" request (possibly empty); none for other methods.
    std::optional<QByteArray> bodyBytes{};
};
