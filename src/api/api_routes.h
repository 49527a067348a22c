#pragma once

#include "api/api_route.h"

#include <QList>
#include <QStringView>

// The route table of the local API and its look-up.
class ApiRoutes {
public:
    // Every route, in the order they are searched.
    static const QList<ApiRoute> &routes();
    // The first route in table order that matches; none when no route does.
    static const ApiRoute *match(QStringView path, QStringView method);

private:
    static QList<ApiRoute> _routes();
};
