/*
 * Prepares the stored state for a shot and runs the real shell against it, with orders arriving
 * over HTTP. A scenario calls resetWorld() first, then startedShell(), since the shell reads the
 * stored state as it starts; it then posts bodies to the port of the system found by systemOf()
 * and ends with waitForOrders(). The database and the preferences outlive a single scenario, which
 * is why each one begins with a reset. Steps that fail or time out throw KordalError, so no
 * picture is taken of a half-prepared window.
 */
#include "main_window_setup.h"

#include "controllers/main_controller.h"
#include "database/database_connection.h"
#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "preferences/preference_store.h"
#include "support/order_samples.h"
#include "support/raw_http_client.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>

#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace MainWindowSetup {

namespace {

// Every preference a scenario may set; each scenario starts with all of them removed.
const QStringList scenarioKeys{u"app_theme"_s,
                               u"app_locale"_s,
                               u"grid_columns"_s,
                               u"row_height"_s,
                               u"always_show_full_ruk"_s,
                               u"main_show_screen_title"_s,
                               u"main_screen_title"_s,
                               u"status_screen_last_update"_s};

} // namespace

QCoro::Task<> resetWorld(Settings settings) {
    {
        const auto dbService = std::make_shared<DatabaseService>();
        for (const QString &table : {u"items"_s, u"orders"_s, u"settings"_s}) {
            const QString statement = u"DELETE FROM "_s + table;
            co_await queryOrdersDatabase(dbService, statement);
        }
        // Closing is awaited because a scenario may move the database folder aside straight after
        // the reset, which needs every connection gone.
        co_await dbService->close();
    }
    PreferenceStore &preferences = PreferenceStore::instance();
    // A preference set by a scenario but absent from scenarioKeys would survive into the later
    // ones.
    for (const QString &key : scenarioKeys)
        co_await preferences.remove(key);
    for (const auto &[key, value] : settings) {
        // The type held by the variant picks the setter, so the literal in a scenario matters:
        // 260.0 is stored as a double, 260 would be stored as an int.
        if (const auto *flag = std::get_if<bool>(&value))
            co_await preferences.setBool(key, *flag);
        else if (const auto *number = std::get_if<int>(&value))
            co_await preferences.setInt(key, *number);
        else if (const auto *real = std::get_if<double>(&value))
            co_await preferences.setDouble(key, *real);
        else
            co_await preferences.setString(key, std::get<QString>(value));
    }
}

QList<QByteArray> fixtureOrders() {
    QList<QByteArray> bodies;
    const QDir folder(QStringLiteral(KORDAL_SHOTS_DATA_DIR "/orders"));
    // Sorting by name fixes the order of posting. A folder that is missing or has no matching file
    // gives an empty list, not an error.
    for (const QString &name : folder.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw KordalError(u"cannot read the fixture "_s + file.fileName());
        bodies.append(file.readAll());
    }
    return bodies;
}

void postOrder(quint16 port, const QByteArray &body) {
    RawHttpClient client(port);
    if (!client.waitForConnected())
        throw KordalError(u"the server did not accept a connection"_s);
    // Content-Length counts bytes, and the body is already encoded: a Hebrew letter in UTF-8 adds
    // two.
    client.write("POST /api/orders HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                 "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Integer division accepts the whole 2xx class: 201 / 100 is 2, 404 / 100 is 4. The wait is
    // tested first, so first() is not called on an empty list after a timeout.
    if (!client.waitForResponses(1) || client.responses().first().statusCode / 100 != 2)
        throw KordalError(u"a fixture order was refused"_s);
}

void stallTheDatabase(const DatabaseConnection &connection) {
    const auto stall = [](SqliteConnection &) { std::this_thread::sleep_for(std::chrono::seconds(4)); };
    // Detached, so the caller goes on while the worker sleeps.
    detach(connection.run(stall), u"shots: "_s);
}

QCoro::Task<> stallTheDatabase() {
    DatabaseService dbService;
    const DatabaseConnection connection = co_await dbService.database();
    stallTheDatabase(connection);
}

std::unique_ptr<KordalMainApp> shell() {
    // Port 0 lets the system choose a free port; callers read the real one from listeningPort().
    auto system = std::make_unique<RunningSystem>(ApiServerBinding{QHostAddress(QHostAddress::LocalHost), 0});
    auto shell = std::make_unique<KordalMainApp>(*system);
    // Ownership moves only once both objects exist, so a throwing shell constructor still frees
    // the system.
    system.release()->setParent(shell.get());
    return shell;
}

RunningSystem &systemOf(const KordalMainApp &shell) {
    auto *const system = shell.findChild<RunningSystem *>(QString(), Qt::FindDirectChildrenOnly);
    if (!system)
        throw KordalError(u"the shell has no running system"_s);
    return *system;
}

QCoro::Task<std::unique_ptr<KordalMainApp>> startedShell() {
    std::unique_ptr<KordalMainApp> started = shell();
    // The spy is attached before the event loop runs again, so the signal cannot slip past between
    // creation and wait.
    QSignalSpy initialized(&systemOf(*started), &RunningSystem::servicesInitialized);
    if (!initialized.wait(20'000) || !systemOf(*started).apiServer())
        throw KordalError(u"the main screen did not start"_s);
    co_return std::move(started);
}

QCoro::Task<> waitForOrders(const KordalMainApp &shell, qsizetype count) {
    MainController *controller = systemOf(shell).mainController();
    QSignalSpy changed(controller, &MainController::changed);
    // Tested before waiting, so orders already loaded return at once. The ten seconds apply to
    // each change, not to the whole wait.
    while (controller->isLoading() || controller->orders().size() < count) {
        if (!changed.wait(10'000))
            throw KordalError(u"the posted orders never reached the screen"_s);
    }
    co_return;
}

} // namespace MainWindowSetup
