#pragma once

#include "app/kordal_main_app.h"
#include "app/running_system.h"
#include "database/database_connection.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include <memory>
#include <utility>
#include <variant>

// What the main window's scenarios share: the fixture orders, posting them to the shell's own loopback
// server through the real intake readers, and a shell over a running system of its own.
namespace MainWindowSetup {

using SettingValue = std::variant<bool, int, double, QString>;
using Settings = QList<std::pair<QString, SettingValue>>;

// No orders and no copied settings, and the scenarios' preferences as given (the others removed), so
// they reach the settings table at the next start.
QCoro::Task<> resetWorld(Settings settings = {});
// Holds the SQLite worker busy for four seconds from now, so what reads the database waits: on that
// connection, or on one opened first.
void stallTheDatabase(const DatabaseConnection &connection);
QCoro::Task<> stallTheDatabase();

// The orders of tests/shots/data/orders, in file-name order.
QList<QByteArray> fixtureOrders();
// Throws KordalError when the server refuses it.
void postOrder(quint16 port, const QByteArray &body);
// A shell over a running system on a loopback port. The system is the shell's last child, so it goes
// with the shell, after the pages that show it.
std::unique_ptr<KordalMainApp> shell();
// The running system under a shell made here; throws KordalError when there is none.
RunningSystem &systemOf(const KordalMainApp &shell);
// A shell as above, once start-up has run its last step.
QCoro::Task<std::unique_ptr<KordalMainApp>> startedShell();
// Until the controller holds that many orders after a finished reload.
QCoro::Task<> waitForOrders(const KordalMainApp &shell, qsizetype count);

} // namespace MainWindowSetup
