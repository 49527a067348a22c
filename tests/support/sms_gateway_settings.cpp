/*
 * Stores the settings through a service of its own, awaiting one setter after another, so that all
 * of them have run when the task finishes. Both gateways are switched on whatever the provider is.
 */
#include "sms_gateway_settings.h"

#include "database/database_service.h"
#include "settings/screen_settings_service.h"

using namespace Qt::Literals::StringLiterals;

// The arguments come by value because the coroutine may suspend; its share of db keeps the service
// alive while the settings service works with the raw pointer.
QCoro::Task<> saveGatewaySettings(std::shared_ptr<DatabaseService> db, QString provider,
                                  QString activeTrailBaseUrl, int messengerPort) {
    ScreenSettingsService settings;
    co_await settings.initialize(db.get());
    co_await settings.setSmsProvider(provider);
    co_await settings.setActiveTrailSmsEnabled(true);
    co_await settings.setActiveTrailSmsBaseUrl(activeTrailBaseUrl);
    co_await settings.setActiveTrailSmsAuthHeader(u"Bearer tok"_s);
    co_await settings.setActiveTrailSmsFromName(u"Kordal"_s);
    co_await settings.setMessengerSmsEnabled(true);
    co_await settings.setMessengerSmsBaseUrl(u"http://127.0.0.1"_s);
    co_await settings.setMessengerSmsPort(messengerPort);
    // The text in double braces is saved as it stands; nothing is filled in here.
    co_await settings.setMessengerSmsBranchId(u"b-{{branch_name}}"_s);
    co_await settings.setMessengerSmsParentBranchId(u"p-{{order_id}}"_s);
}
