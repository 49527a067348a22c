#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

class DatabaseService;

// Saves both SMS gateways' settings as the settings screen does (through a settings service attached to
// the orders database) and chooses the provider: the first gateway on at the given base URL with a
// Bearer value and the from name "Kordal"; the second on at "http://127.0.0.1" and the given port with
// the branch id "b-{{branch_name}}" and the parent branch id "p-{{order_id}}".
QCoro::Task<> saveGatewaySettings(std::shared_ptr<DatabaseService> db, QString provider,
                                  QString activeTrailBaseUrl, int messengerPort);
