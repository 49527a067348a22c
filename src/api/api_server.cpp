/*
 * Runs the embedded HTTP server and keeps the state shown for it. The constructor gathers the
 * services into a context, gives it to the request pipeline and plugs the pipeline into the HTTP
 * adapter; start() and stop() then open and close the listening socket. They store the outcome in
 * _isRunning and _address first and call _notifyStatusChanged() afterwards, which compares both
 * with the values last announced and emits a signal for each difference. The adapter's callback
 * and the server share one pipeline object, so the setters act on the pipeline that requests run
 * through.
 */
#include "api_server.h"

#include "api/api_context.h"
#include "api/api_request_pipeline.h"
#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "database/sqlite_api_service.h"
#include "http/http_server_adapter.h"
#include "services/forwarding/order_forwarding_service.h"
#include "services/logs/log_service.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "translation/ai_translation_service.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/local_address.h"
#include "utils/thread_checks.h"

#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString portText = QString::number(ApiServer::port);

QString boolText(bool value) {
    return value ? u"true"_s : u"false"_s;
}

QString urlOf(const QString &host) {
    return u"http://"_s + host + u':' + portText + u"/api/orders"_s;
}

// The display's repositories and the server with the server's own services added. The settings services
// are never attached: they read what the settings screen saves through the preference store. The
// database administration runs over the display's database service and queue, so its statements queue
// behind the display's own.
ApiContext withServerServices(ApiContext context, std::shared_ptr<DatabaseService> dbService,
                              std::shared_ptr<DatabaseQueue> dbQueue) {
    context.screenSettingsService = std::make_shared<ScreenSettingsService>();
    context.displaySettingsService = std::make_shared<DisplaySettingsService>();
    context.itemDatabaseService = std::make_shared<ItemDatabaseService>();
    context.printerDatabaseService = std::make_shared<PrinterDatabaseService>();
    context.logService = std::make_shared<LogService>();
    // Must come after the screen settings service is made, because it shares that instance.
    context.orderForwardingService = std::make_shared<OrderForwardingService>(context.screenSettingsService);
    context.sqliteApiService = std::make_shared<SqliteApiService>(std::move(dbService), std::move(dbQueue));
    return context;
}

} // namespace

// Members are initialised in the order the class declares them, so _pipeline is set before the
// adapter's callback copies it; keep _pipeline declared ahead of _server. The context receives
// `this` while the server is still being built, so the pipeline's constructor must not call into
// the server.
ApiServer::ApiServer(std::shared_ptr<OrderRepository> orderRepository,
                     std::shared_ptr<ItemRepository> itemRepository,
                     std::shared_ptr<DatabaseService> dbService, std::shared_ptr<DatabaseQueue> dbQueue,
                     std::shared_ptr<ApiLogService> apiLogService, ApiServerReaders readers,
                     ApiServerBinding binding, QObject *parent)
    : QObject(parent)
    , _pipeline(std::make_shared<ApiRequestPipeline>(withServerServices(
                                                         {
                                                             .orderRepository = std::move(orderRepository),
                                                             .itemRepository = std::move(itemRepository),
                                                             .server = this,
                                                         },
                                                         std::move(dbService), std::move(dbQueue)),
                                                     std::move(apiLogService), std::move(readers)))
    , _binding(std::move(binding))
    , _server(new HttpServerAdapter(
          // Every running request holds the pipeline, so it may outlive the server.
          [pipeline = _pipeline](HttpRequest request, std::shared_ptr<HttpResponseWriter> response) {
              return pipeline->handle(std::move(request), std::move(response));
          },
          {}, this)) {
    connect(_server, &HttpServerAdapter::acceptFailed, this,
            [](const QString &error) { console(u"API Server: Error in request handler: "_s + error); });
}

ApiServer::~ApiServer() = default;

void ApiServer::initializeAiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                                               std::shared_ptr<DatabaseService> databaseService) {
    _pipeline->setAiTranslationService(
        AiTranslationService::create(std::move(itemDatabaseService), std::move(databaseService)));
}

void ApiServer::useNotificationService(std::shared_ptr<OrderNotificationService> notificationService) {
    _pipeline->setNotificationService(std::move(notificationService));
}

// Nothing is awaited in here and a QCoro task starts running at once, so binding, state changes
// and signals are done when the call returns. An exception is kept in the task and reaches the
// caller when it awaits.
QCoro::Task<> ApiServer::start() {
    Q_ASSERT(onMainThread());
    if (_isRunning) {
        console(u"API Server: Already running on port "_s + portText);
        co_return;
    }
    try {
        console(u"API Server: Starting HTTP server on port "_s + portText + u"..."_s);
        console(u"API Server: Platform: "_s + QSysInfo::kernelType());
        // The wording is for the default binding; _tryBindServer() prints the address really
        // tried.
        console(u"API Server: Attempting to bind to anyIPv4 on port "_s + portText + u"..."_s);
        const bool boundAnyIPv4 = _tryBindServer(_binding.address);
        console(u"API Server: Bind result for anyIPv4: "_s + boolText(boundAnyIPv4));
        if (boundAnyIPv4) {
            console(u"API Server: Successfully bound to anyIPv4"_s);
            // The address is announced while _isRunning is still false, so on a fresh start
            // serverAddressChanged comes before runningChanged(true) and listeners to the latter
            // find the address already announced.
            _updateServerAddress();
            _notifyStatusChanged();
            _startListening(true);
            co_return;
        }
        console(u"API Server: anyIPv4 failed, trying localhost..."_s);
        const bool boundLocalhost = _tryBindServer(QHostAddress(QHostAddress::LocalHost));
        console(u"API Server: Bind result for localhost: "_s + boolText(boundLocalhost));
        if (boundLocalhost) {
            console(u"API Server: Successfully bound to localhost"_s);
            // No notice of its own here: the one in _startListening() covers both values, so
            // runningChanged(true) goes out before serverAddressChanged. During that first signal
            // address() is already "localhost" while announcedAddress() still has the old value.
            _address = u"localhost"_s;
            _startListening(false);
            co_return;
        }
        // The task ends normally after this, so a caller has to look at isRunning() to learn that
        // no bind worked.
        _failedToStart();
    } catch (const std::exception &error) {
        console(u"❌ API Server: Exception during start: "_s + errorText(error));
        console(u"❌ API Server: Stack trace: (unavailable)"_s);
        // The state is reset and announced before the rethrow, so listeners do not depend on the
        // caller handling the error.
        _address.reset();
        _isRunning = false;
        _notifyStatusChanged();
        throw;
    }
}

// The listening socket already accepts; from here on requests run the pipeline.
void ApiServer::_startListening(bool networkForm) {
    console(u"API Server: Starting to listen for requests..."_s);
    // Set before the notice, which would otherwise find no difference and emit nothing.
    _isRunning = true;
    _notifyStatusChanged();
    _printServerStarted(networkForm);
    console(u"API Server: Server is now listening for requests"_s);
}

// For a server that was already stopped neither value changes, so the notice emits no signal and
// the console lines are the only trace.
void ApiServer::_failedToStart() {
    console(u"❌ API Server: Failed to start on port "_s + portText);
    console(u"❌ API Server: Both anyIPv4 and localhost binding attempts failed"_s);
    _address.reset();
    _isRunning = false;
    _notifyStatusChanged();
}

// A failed bind is reported through the result, not thrown, which lets start() go on to the
// loopback address.
bool ApiServer::_tryBindServer(const QHostAddress &address) {
    console(u"API Server: Binding to "_s + address.toString() + u" on port "_s + portText + u"..."_s);
    if (_server->listen(address, _binding.port)) {
        console(u"API Server: Successfully bound to "_s + address.toString() + u':' + portText);
        return true;
    }
    // Any address other than the IPv4 wildcard is called "localhost" in this line.
    const QString name = address == QHostAddress(QHostAddress::AnyIPv4) ? u"anyIPv4"_s : u"localhost"_s;
    console(u"⚠️ API Server: Failed to bind to "_s + name + u" on port "_s + portText);
    console(u"⚠️ API Server: Error: "_s + _server->bindErrorText());
    console(u"⚠️ API Server: Error type: "_s + _server->bindErrorName());
    console(u"⚠️ API Server: Stack trace: (unavailable)"_s);
    return false;
}

QCoro::Task<> ApiServer::stop() {
    Q_ASSERT(onMainThread());
    if (!_server->isListening())
        co_return;
    // The socket is closed before the state changes, so listeners that hear runningChanged(false)
    // find the server no longer listening. Both values are reset before the single notice, which
    // emits the running change first and the address change second.
    _server->stop();
    console(u"API Server: Server connection closed"_s);
    _isRunning = false;
    _address.reset();
    _notifyStatusChanged();
    console(u"API Server stopped"_s);
}

// Leaves the listening socket open; closing it is the job of stop(). _disposed is never cleared,
// so listeners that should hear of the stop need stop() to run before this. Afterwards isRunning()
// and address() still follow start() and stop(), but the announced values stay as they were.
void ApiServer::dispose() {
    _pipeline->dispose();
    _disposed = true;
}

void ApiServer::notifyOrdersChanged() {
    _pipeline->notifyOrdersChanged();
}

quint16 ApiServer::listeningPort() const {
    return _server->port();
}

void ApiServer::_updateServerAddress() {
    _address = _getLocalIPAsync();
}

// The machine's address on its local network; "localhost" when there is none.
QString ApiServer::_getLocalIPAsync() {
    return localIpv4().value_or(u"localhost"_s);
}

void ApiServer::_printServerStarted(bool networkForm) const {
    console(u"✅ API Server started successfully!"_s);
    if (networkForm) {
        console(u"   Local: "_s + urlOf(u"localhost"_s));
        // After a network start _address is already filled by _updateServerAddress(); without a
        // local network address both lines show "localhost".
        console(u"   Network: "_s + urlOf(_address.value_or(u"localhost"_s)));
    } else {
        console(u"   URL: "_s + urlOf(u"localhost"_s));
    }
}

void ApiServer::_notifyStatusChanged() {
    if (_disposed)
        return;
    if (_announcedRunning != _isRunning) {
        // Stored before the signal goes out, so a slot that calls start() or stop() is compared
        // with the new value and the same change is not announced twice.
        _announcedRunning = _isRunning;
        emit runningChanged(_announcedRunning);
    }
    if (_announcedAddress != _address) {
        _announcedAddress = _address;
        emit serverAddressChanged(_announcedAddress);
    }
}
