#pragma once

#include "utils/json_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The rules for point-of-sale item codes and routing codes that the item catalogue and the item
// routing share.

// The code as the catalogue keys it: trimmed, then a trailing "_TA", else a trailing "TA", removed once
// (letter case counts). A removal writes "<writer>: Removed "_TA" suffix from itemId: <code> -> <new>"
// (or "TA"), naming the code as given.
QString normalizeItemCode(const QString &itemCode, QStringView writer);

// The codes of a routing list: an object element gives its "id", any other element its text form, each
// trimmed; empty codes are left out. `list` must be an array.
QStringList routingCodesOf(const Json &list);

// The codes of a stored routing list ("K1, ,K2,,"): split at ",", trimmed, empty ones left out.
QStringList splitRoutingCodes(QStringView text);

// The name of the first printer, in list order, that has a name and whose routing list holds the code
// (an element's text form, trimmed, equal to it); else the code itself.
QString printerNameFor(const QList<Json> &printers, const QString &code);
