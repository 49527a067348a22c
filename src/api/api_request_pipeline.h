#pragma once

#include "api/api_context.h"
#include "api/api_server_readers.h"
#include "http/http_request.h"
#include "services/logs/log_service.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class ApiLogService;
class HttpResponseWriter;
class PublicOrderStatusBroadcaster;
struct ApiRoute;

// What the server runs for every request, in this order: preflight, the public order-status paths,
// the shared-secret check, the body's log copy, the route look-up, the handler, the order-change
// notice and the log entry. Every answer carries the CORS headers (the writer adds them). The server
// keeps the pipeline in a shared pointer that every running request holds, so a request that is still
// awaiting when the server goes away finishes safely. The pipeline owns the broadcaster of the public
// order-status event streams.
class ApiRequestPipeline {
public:
    // `services` is the context every handler gets, without its body.
    ApiRequestPipeline(ApiContext services, std::shared_ptr<ApiLogService> apiLogService,
                       ApiServerReaders readers);

    // One run for one request; it answers every request once and never fails.
    QCoro::Task<> handle(HttpRequest request, std::shared_ptr<HttpResponseWriter> response);

    void setAiTranslationService(std::shared_ptr<AiTranslationService> service);
    void setNotificationService(std::shared_ptr<OrderNotificationService> service);
    // The public order-status screens get a fresh snapshot soon.
    void notifyOrdersChanged();
    // Ends every public order-status event stream.
    void dispose();

    // Not a "GET" or "OPTIONS", and a path under "/api/orders" or "/api/ruk", or "/api/item/update".
    static bool isOrderMutation(const HttpRequest &request);

private:
    QCoro::Task<> answer(const HttpRequest &request, std::shared_ptr<HttpResponseWriter> response,
                         std::optional<QString> &logCopy);
    QCoro::Task<bool> tryHandlePublicOrderStatusRequest(const HttpRequest &request,
                                                        std::shared_ptr<HttpResponseWriter> response);
    QCoro::Task<bool> isPublicOrderStatusEnabled() const;
    QCoro::Task<> servePublicOrderStatus(const HttpRequest &request,
                                         std::shared_ptr<HttpResponseWriter> response);
    QCoro::Task<bool> isAuthorized(const HttpRequest &request) const;
    QCoro::Task<> runHandler(const ApiRoute &route, const HttpRequest &request,
                             HttpResponseWriter &response) const;
    ApiContext buildContext(const ApiRoute &route, const HttpRequest &request) const;
    void answerPreflight(const HttpRequest &request, HttpResponseWriter &response);
    void answerUnauthorized(const HttpRequest &request, HttpResponseWriter &response);
    void answerNotFound(const HttpRequest &request, HttpResponseWriter &response,
                        const std::optional<QString> &logCopy);
    void logExchange(const HttpRequest &request, int statusCode, const std::optional<QString> &logCopy);
    void handleFailure(const HttpRequest &request, HttpResponseWriter &response,
                       const std::optional<QString> &logCopy, const std::exception &error);
    void log(const HttpRequest &request, bool success, const ApiLogDetails &details);

    ApiContext _services;
    const std::shared_ptr<ApiLogService> _apiLogService;
    const ApiServerReaders _readers;
    const std::shared_ptr<PublicOrderStatusBroadcaster> _broadcaster;
};
