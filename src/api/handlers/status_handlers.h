#pragma once

#include <QCoroTask>

class HttpResponseWriter;
struct ApiContext;
struct HttpRequest;

// The routes that tell how the server and its orders stand: the status page and the two fixed answers.
class StatusHandlers {
public:
    // "GET /" and "GET /status": the status page with order and log figures and the log entries that
    // "log_limit", "log_level" and "log_source" choose.
    static QCoro::Task<> handleDashboard(const HttpRequest &request, HttpResponseWriter &response,
                                         const ApiContext &context);
    // "GET /api/health": 200 {"success": true, "data": {"status": "ok", "healthy": true}}; while the
    // orders database's storage fails (DatabaseService::isStorageFailing), 503 {"success": false, "data":
    // {"status": "error", "healthy": false}}.
    static QCoro::Task<> handleHealth(const HttpRequest &request, HttpResponseWriter &response,
                                      const ApiContext &context);
    // "GET /api/status": {"success": true, "data": {"status": "ok", "port": 9999}}.
    static QCoro::Task<> handleStatus(const HttpRequest &request, HttpResponseWriter &response,
                                      const ApiContext &context);
};
