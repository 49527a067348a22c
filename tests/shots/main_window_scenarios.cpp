// Today's main window under each theme, with a few posted orders from the fixtures.

#include "app/kordal_main_app.h"
#include "controllers/main_controller.h"
#include "settings/screen_settings_service.h"
#include "shot_scenario.h"
#include "support/raw_http_client.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<QByteArray> fixtureOrders() {
    QList<QByteArray> bodies;
    const QDir folder(QStringLiteral(KORDAL_SHOTS_DATA_DIR "/orders"));
    for (const QString &name : folder.entryList({u"*.json"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw KordalError(u"cannot read the fixture "_s + file.fileName());
        bodies.append(file.readAll());
    }
    return bodies;
}

// Posts one order to the shell's own server through the real intake readers and adapter.
void postOrder(quint16 port, const QByteArray &body) {
    RawHttpClient client(port);
    if (!client.waitForConnected())
        throw KordalError(u"the server did not accept a connection"_s);
    client.write("POST /api/orders HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
                 "Content-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    if (!client.waitForResponses(1) || client.responses().first().statusCode / 100 != 2)
        throw KordalError(u"a fixture order was refused"_s);
}

QCoro::Task<std::unique_ptr<QWidget>> mainWindow(AppThemeKey key) {
    // Named before the await: g++ 12 destroys temporaries made inside a co_await expression twice.
    ScreenSettingsService settings;
    const QString stored = AppTheme::storageName(key);
    co_await settings.setAppTheme(stored);
    auto shell = std::make_unique<KordalMainApp>(
        MainScreenOptions{.apiServerBinding = {QHostAddress(QHostAddress::LocalHost), 0}});
    QSignalSpy initialized(shell->mainScreen(), &MainScreen::servicesInitialized);
    if (!initialized.wait(20'000) || !shell->mainScreen()->apiServer())
        throw KordalError(u"the main screen did not start"_s);
    const quint16 port = shell->mainScreen()->apiServer()->listeningPort();
    const QList<QByteArray> orders = fixtureOrders();
    for (const QByteArray &body : orders)
        postOrder(port, body);
    MainController *controller = shell->mainScreen()->mainController();
    QSignalSpy changed(controller, &MainController::changed);
    while (controller->orders().size() < orders.size()) {
        if (!changed.wait(10'000))
            throw KordalError(u"the posted orders never reached the screen"_s);
    }
    if (shell->themeKey() != key)
        throw KordalError(u"the stored theme was not applied"_s);
    co_return std::move(shell);
}

QList<ShotScenario> mainWindowScenarios() {
    QList<ShotScenario> scenarios;
    for (const AppThemeKey key : {AppThemeKey::hiTech, AppThemeKey::israeliNature})
        scenarios.append({u"main_window_"_s + AppTheme::storageName(key), [key] { return mainWindow(key); }});
    return scenarios;
}

const bool registered = registerShotScenarios(mainWindowScenarios());

} // namespace
