#include "main_window_setup.h"

#include "controllers/main_controller.h"
#include "support/raw_http_client.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace MainWindowSetup {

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

std::unique_ptr<KordalMainApp> shell() {
    auto system = std::make_unique<RunningSystem>(ApiServerBinding{QHostAddress(QHostAddress::LocalHost), 0});
    auto shell = std::make_unique<KordalMainApp>(*system);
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
    QSignalSpy initialized(&systemOf(*started), &RunningSystem::servicesInitialized);
    if (!initialized.wait(20'000) || !systemOf(*started).apiServer())
        throw KordalError(u"the main screen did not start"_s);
    co_return std::move(started);
}

QCoro::Task<> waitForOrders(const KordalMainApp &shell, qsizetype count) {
    MainController *controller = systemOf(shell).mainController();
    QSignalSpy changed(controller, &MainController::changed);
    while (controller->isLoading() || controller->orders().size() < count) {
        if (!changed.wait(10'000))
            throw KordalError(u"the posted orders never reached the screen"_s);
    }
    co_return;
}

} // namespace MainWindowSetup
