#pragma once

#include <QString>
#include <QStringList>

struct RukItem;
struct RukOrder;

// What an item label says, the same on code-page and raster labels.
namespace LabelContent {

// The customer name, or "לקוח" when it is empty (a name of blanks stays as it is).
QString customerLine(const QString &customerName);
// "<method label> | #<number>", or "#<number>" for an unknown method; empty without an order number.
QString orderLine(const QString &method, const QString &orderNumber);
// The item name, with " x<quantity>" from a quantity of 2 on.
QString itemTitle(const RukItem &item);
// The names of the included answers, mandatory questions first, each list in order.
QStringList includedAnswers(const RukItem &item);
// The comment's trimmed, non-empty lines; none when the comment is missing or blank.
QStringList commentLines(const RukItem &item);

// The parts of an order that every label of it carries.
struct OrderFields {
    QString customerName;
    // The order id, else the invoice id.
    QString orderNumber;
    QString method;
};
OrderFields orderFields(const RukOrder &order);

} // namespace LabelContent
