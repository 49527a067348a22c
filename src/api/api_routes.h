#pragma once

#include "api/api_route.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class AiTranslationService;
class DatabaseQueue;
class DatabaseService;
class ItemDatabaseService;
class SqliteApiService;

// The route table of the local API and its look-up.
class ApiRoutes {
public:
    // Every route, in the order they are searched.
    static const QList<ApiRoute> &routes();
    // The first route in table order that matches; none when no route does.
    static const ApiRoute *match(QStringView path, QStringView method);

    // A handler's own look-up of its parameters: those of the route the request matches. When no route
    // matches (which a request the server routed never meets), answers 404 "Route not found" and gives
    // none.
    static std::optional<QMap<QString, QString>> routeParams(const HttpRequest &request,
                                                             HttpResponseWriter &response);

    // The server's translation service: the language-model service's chat-completions endpoint, the
    // model "gpt-4o-mini" and no API key.
    static std::shared_ptr<AiTranslationService>
    createAiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                               std::shared_ptr<DatabaseService> databaseService);

    // The database administration service over the database service and queue the display hands the
    // server, so its statements queue behind the display's own.
    static std::shared_ptr<SqliteApiService>
    createSqliteApiService(std::shared_ptr<DatabaseService> dbService,
                           std::shared_ptr<DatabaseQueue> dbQueue);

private:
    static QList<ApiRoute> _routes();
};
