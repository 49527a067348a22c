#include "fixed_routing_lookup.h"

#include "utils/kordal_error.h"

#include <QCoroTimer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<QStringList> FixedRoutingLookup::getItemRoutingNames(const QString &itemCode) {
    const QString code = itemCode;
    _asked.append(code);
    // Answers come in a later turn of the event loop, as the real look-up's do.
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(0);
    co_await tick;
    if (_failing.contains(code))
        throw KordalError(u"no routing for "_s + code);
    co_return QStringList(_names.value(code));
}
