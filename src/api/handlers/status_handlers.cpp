/*
 * Answers three status routes. The dashboard joins order counts from the repository with the
 * decoded log into one HTML page, while the health and status answers are small JSON envelopes
 * that read neither. The handlers share no state: each takes what it needs from the request and
 * context and writes one answer to the response.
 */
#include "status_handlers.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "api/api_response.h"
#include "api/api_server.h"
#include "api/dashboard_html.h"
#include "database/database_service.h"
#include "database/order_repository.h"
#include "http/http_codec.h"
#include "http/http_request.h"
#include "services/logs/log_service.h"
#include "utils/kordal_error.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts levels over the whole log it is given, so the page's filters do not change the figures.
// Active orders are the total less the completed ones: 12 orders with 9 completed give 3 active,
// whatever the preparing, ready and delivered counts say.
DashboardFigures dashboardFigures(const OrderCounts &orders, const QList<LogEntry> &log) {
    DashboardFigures figures;
    figures.totalOrders = orders.total;
    figures.activeOrders = orders.total - orders.completed;
    figures.completed = orders.completed;
    figures.preparing = orders.preparing;
    figures.ready = orders.ready;
    figures.delivered = orders.delivered;
    for (const LogEntry &entry : log) {
        // The match is exact. An entry of another level adds to none of the three, so their sum
        // can be less than the log's length.
        figures.errors += entry.level == u"error" ? 1 : 0;
        figures.warnings += entry.level == u"warning" ? 1 : 0;
        figures.info += entry.level == u"info" ? 1 : 0;
    }
    return figures;
}

} // namespace

QCoro::Task<> StatusHandlers::handleDashboard(const HttpRequest &request, HttpResponseWriter &response,
                                              const ApiContext &context) {
    try {
        const OrderCounts orders = co_await context.orderRepository->countOrders();
        const QMap<QString, QString> query = parseQueryParameters(request.query);
        // A missing "log_limit" reaches parseLimit as an empty text, so the fallback is chosen
        // there; the level and source fall back to "all" here.
        const int limit = DashboardHtml::parseLimit(query.value(u"log_limit"_s));
        const QString level = query.value(u"log_level"_s, u"all"_s);
        const QString source = query.value(u"log_source"_s, u"all"_s);
        // Decoded once, for the level counts and for the entries shown, without holding the event loop.
        const QList<LogEntry> log = co_await context.logService->readLogs();
        const QList<LogEntry> entries = DashboardHtml::chooseEntries(log, level, source, limit);
        const QString page = DashboardHtml::generate(dashboardFigures(orders, log), level, source, limit,
                                                     entries, QDateTime::currentDateTime());
        // Sending comes last, so a failure while reading or building the page can still be
        // answered with 500.
        ApiHttp::sendHtmlResponse(response, 200, page);
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error generating dashboard: "_s, error);
    }
}

QCoro::Task<> StatusHandlers::handleHealth(const HttpRequest &, HttpResponseWriter &response,
                                           const ApiContext &) {
    // A monitor or point of sale reads the status code; the body keeps its fields either way.
    if (DatabaseService::isStorageFailing()) {
        const Json answer = {{"success", false}, {"data", {{"status", "error"}, {"healthy", false}}}};
        ApiHttp::sendJsonResponse(response, 503, answer);
        co_return;
    }
    const Json data = {{"status", "ok"}, {"healthy", true}};
    ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(data).toJson());
    co_return;
}

QCoro::Task<> StatusHandlers::handleStatus(const HttpRequest &, HttpResponseWriter &response,
                                           const ApiContext &) {
    const Json data = {{"status", "ok"}, {"port", ApiServer::port}};
    ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(data).toJson());
    // The only coroutine keyword in this body: without it the function would be an ordinary one
    // that returns no task.
    co_return;
}
