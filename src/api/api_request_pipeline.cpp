/*
 * Takes each API request from arrival to a logged answer. A preflight is answered first, then the
 * public order-status pages, then comes the secret check, and only after it route matching and the
 * handler. Handler failures are turned into answers on the spot, while failures in the other steps
 * reach the catch in handle(). The shared services are copied into a fresh context for each
 * handler run, and a successful order change wakes the broadcaster that feeds the event streams.
 */
#include "api_request_pipeline.h"

#include "api/api_authentication.h"
#include "api/api_http.h"
#include "api/api_request_log_copy.h"
#include "api/api_response.h"
#include "api/api_route.h"
#include "api/api_routes.h"
#include "api/public_order_status_broadcaster.h"
#include "api/public_order_status_service.h"
#include "http/http_response_writer.h"
#include "services/logs/api_log_service.h"
#include "utils/console.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"
#include "utils/thread_checks.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool isPublicOrderStatusPath(QStringView path) {
    return path == PublicOrderStatusService::pagePath || path == PublicOrderStatusService::snapshotPath ||
           path == PublicOrderStatusService::eventsPath;
}

std::optional<QString> clientIpOf(const HttpRequest &request) {
    if (request.peerAddress.isNull())
        return std::nullopt;
    return request.peerAddress.toString();
}

// No text stays none, so the log entry has no request body rather than an empty one.
std::optional<Json> jsonText(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return toJson(*text);
}

// What a client is told when the server failed before it, or a handler after it, gave an answer.
void answerInternalError(HttpResponseWriter &response, int statusCode = 500) {
    // A second answer throws KordalError, and when called from handleFailure() that would escape
    // handle().
    if (!response.isAnswered())
        ApiHttp::sendError(response, statusCode, u"Internal Server Error"_s);
}

} // namespace

// The broadcaster's callback holds its own copies of the repository and the readers, not a pointer
// to the pipeline. They are copied from the members because the parameters have been moved from by
// then, so _services and _readers must be declared before _broadcaster.
ApiRequestPipeline::ApiRequestPipeline(ApiContext services, std::shared_ptr<ApiLogService> apiLogService,
                                       ApiServerReaders readers)
    : _services(std::move(services))
    , _apiLogService(std::move(apiLogService))
    , _readers(std::move(readers))
    , _broadcaster(std::make_shared<PublicOrderStatusBroadcaster>(
          [orderRepository = _services.orderRepository, readers = _readers] {
              return PublicOrderStatusService::readPayload(orderRepository, readers);
          })) {}

// The request is taken by value and the response is shared, so both live in this coroutine's frame
// while it is suspended; the later steps only hold references to the request.
QCoro::Task<> ApiRequestPipeline::handle(HttpRequest request, std::shared_ptr<HttpResponseWriter> response) {
    Q_ASSERT(onMainThread());
    // Declared outside the try block so that a failure after the copy was made can still log the
    // body.
    std::optional<QString> logCopy;
    try {
        co_await answer(request, response, logCopy);
    } catch (const std::exception &error) {
        handleFailure(request, *response, logCopy, error);
    }
}

QCoro::Task<> ApiRequestPipeline::answer(const HttpRequest &request,
                                         std::shared_ptr<HttpResponseWriter> response,
                                         std::optional<QString> &logCopy) {
    // Must come before the secret check, because browsers send no credentials with a preflight.
    if (request.method == u"OPTIONS") {
        answerPreflight(request, *response);
        co_return;
    }
    // Also ahead of the secret check: these pages depend on their own setting, not on the secret.
    if (co_await tryHandlePublicOrderStatusRequest(request, response))
        co_return;
    if (!co_await isAuthorized(request)) {
        answerUnauthorized(request, *response);
        co_return;
    }
    // Taken only after the secret was accepted, so the body of a refused request never reaches the
    // log.
    logCopy = ApiRequestLogCopy::of(request);
    const ApiRoute *route = ApiRoutes::match(request.path, request.method);
    if (!route) {
        answerNotFound(request, *response, logCopy);
        co_return;
    }
    co_await runHandler(*route, request, *response);
    // runHandler() leaves the response answered even when the handler failed, so there is a status
    // to read here.
    const int statusCode = response->statusCode();
    // A "PUT" under "/api/orders" answered 200 wakes the status screens; the same request answered
    // 404 does not.
    if (statusCode < 400 && isOrderMutation(request))
        notifyOrdersChanged();
    logExchange(request, statusCode, logCopy);
}

// Gives true when the request has been answered and logged here, which tells answer() to stop, and
// false to let it go on to the secret check.
QCoro::Task<bool>
ApiRequestPipeline::tryHandlePublicOrderStatusRequest(const HttpRequest &request,
                                                      std::shared_ptr<HttpResponseWriter> response) {
    if (request.method != u"GET" || !isPublicOrderStatusPath(request.path))
        co_return false;
    if (co_await isPublicOrderStatusEnabled())
        co_await servePublicOrderStatus(request, response);
    else
        ApiHttp::sendError(*response, 404, u"Order status screen disabled"_s);
    // For an event stream this point is reached only after the stream has ended, so its log entry
    // appears then and not when the client connects.
    const int statusCode = response->statusCode();
    log(request, statusCode < 400, {.statusCode = statusCode});
    co_return true;
}

QCoro::Task<bool> ApiRequestPipeline::isPublicOrderStatusEnabled() const {
    // A setting without a value counts as off, and the pages then answer 404.
    co_return (co_await readSetting(_readers.publicOrderStatusEnabledReader)).value_or(false);
}

// The event stream finishes only when it has ended.
QCoro::Task<> ApiRequestPipeline::servePublicOrderStatus(const HttpRequest &request,
                                                         std::shared_ptr<HttpResponseWriter> response) {
    if (request.path == PublicOrderStatusService::pagePath) {
        PublicOrderStatusService::sendStatusPage(*response);
    } else if (request.path == PublicOrderStatusService::snapshotPath) {
        const Json payload =
            co_await PublicOrderStatusService::readPayload(_services.orderRepository, _readers);
        PublicOrderStatusService::sendSnapshot(*response, payload);
    } else {
        // Only the events path is left here, as the caller has checked the path. The local copy
        // keeps the broadcaster alive while addClient() is suspended for the length of the stream.
        const std::shared_ptr<PublicOrderStatusBroadcaster> broadcaster = _broadcaster;
        co_await broadcaster->addClient(response);
    }
}

QCoro::Task<bool> ApiRequestPipeline::isAuthorized(const HttpRequest &request) const {
    // An exempt path reads no setting, so health and status checks never wait for the database.
    if (ApiAuthentication::isExemptPath(request.path) ||
        !(co_await readSetting(_readers.authEnabledReader)).value_or(false))
        co_return true;
    // A missing secret becomes the empty text, which accepts() refuses: with the check on and no
    // secret stored, every path that is not exempt gets 401.
    const QString secret = (co_await readSetting(_readers.authSecretReader)).value_or(QString());
    co_return ApiAuthentication::accepts(request.headers, secret);
}

// A failure escaping the handler does not fail the pipeline: the status the answer has (500 when
// there is none yet, 503 when that failure was the storage's, and then it is answered so) is logged as
// usual.
QCoro::Task<> ApiRequestPipeline::runHandler(const ApiRoute &route, const HttpRequest &request,
                                             HttpResponseWriter &response) const {
    // Kept in this frame for the whole run, since the handler may be suspended while it still
    // refers to the context.
    const ApiContext context = buildContext(route, request);
    try {
        co_await route.handler(request, response, context);
    } catch (const std::exception &error) {
        consoleFailure(u"API Server"_s, u"Error in request handler: "_s, error);
        answerInternalError(response, ApiHttp::failureStatus(error, 500));
    }
    // Also covers a handler that returned without answering, which becomes a 500; once an answer
    // exists this does nothing.
    answerInternalError(response);
}

ApiContext ApiRequestPipeline::buildContext(const ApiRoute &route, const HttpRequest &request) const {
    // A copy, so the route parameters and body set below belong to this request alone, while the
    // services stay shared.
    ApiContext context = _services;
    context.routeParams = route.extractParams(request.path);
    // A "DELETE" body is left out here, and ApiHttp::readRequestBody() then takes it from the
    // request itself.
    if (request.method == u"POST" || request.method == u"PUT")
        context.bodyBytes = request.body;
    return context;
}

void ApiRequestPipeline::answerPreflight(const HttpRequest &request, HttpResponseWriter &response) {
    const Json ok = {{"status", "ok"}};
    ApiHttp::sendJsonResponse(response, 200, ok);
    log(request, true, {.statusCode = 200, .responseBody = dumpJsonText(ok)});
}

void ApiRequestPipeline::answerUnauthorized(const HttpRequest &request, HttpResponseWriter &response) {
    ApiHttp::sendError(response, 401, u"Unauthorized"_s);
    log(request, false, {.statusCode = 401, .responseBody = u"{\"error\":\"Unauthorized\"}"_s});
}

void ApiRequestPipeline::answerNotFound(const HttpRequest &request, HttpResponseWriter &response,
                                        const std::optional<QString> &logCopy) {
    ApiHttp::sendError(response, 404, u"Not Found"_s);
    log(request, false,
        {.statusCode = 404,
         .requestBody = jsonText(logCopy),
         .responseBody = dumpJsonText(ApiResponse::error(u"Not Found"_s).toJson())});
}

// Of the entries logged by the pipeline, only these carry the client's address.
void ApiRequestPipeline::logExchange(const HttpRequest &request, int statusCode,
                                     const std::optional<QString> &logCopy) {
    log(request, statusCode < 400,
        {.statusCode = statusCode, .requestBody = jsonText(logCopy), .clientIp = clientIpOf(request)});
}

void ApiRequestPipeline::handleFailure(const HttpRequest &request, HttpResponseWriter &response,
                                       const std::optional<QString> &logCopy, const std::exception &error) {
    console(u"Error handling request: "_s + errorText(error));
    console(u"Stack trace: (unavailable)"_s);
    // An answer already sent cannot be changed, so its status is logged. Otherwise the status
    // chosen here, 503 for a storage failure and 500 for others, is both logged and sent below.
    const int statusCode = response.isAnswered() ? response.statusCode() : ApiHttp::failureStatus(error, 500);
    log(request, false,
        {.statusCode = statusCode,
         .requestBody = jsonText(logCopy),
         .responseBody = u"Error: "_s + errorText(error)});
    answerInternalError(response, statusCode);
}

void ApiRequestPipeline::log(const HttpRequest &request, bool success, const ApiLogDetails &details) {
    _apiLogService->addLog(request.method, request.path, success, details);
}

// Takes effect for contexts built from now on; a handler already running keeps the service its
// context was given.
void ApiRequestPipeline::setAiTranslationService(std::shared_ptr<AiTranslationService> service) {
    _services.aiTranslationService = std::move(service);
}

void ApiRequestPipeline::setNotificationService(std::shared_ptr<OrderNotificationService> service) {
    _services.notificationService = std::move(service);
}

void ApiRequestPipeline::notifyOrdersChanged() {
    _broadcaster->notifyChanged();
}

void ApiRequestPipeline::dispose() {
    _broadcaster->dispose();
}

// Reading methods are ruled out first, so fetching orders never wakes the streams. The first two
// paths are prefixes, so "/api/orders/12" counts as well, while the item path must match whole.
bool ApiRequestPipeline::isOrderMutation(const HttpRequest &request) {
    if (request.method == u"GET" || request.method == u"HEAD" || request.method == u"OPTIONS")
        return false;
    return request.path.startsWith(u"/api/orders") || request.path.startsWith(u"/api/ruk") ||
           request.path == u"/api/item/update";
}
