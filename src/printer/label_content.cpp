/*
 * Derives the text of a label from an order and its items, without any printer commands or layout.
 * orderFields extracts what all labels of an order have in common, and the other functions turn
 * those fields or an item into lines. An empty string or list means that there is nothing to
 * print, and the builders test for it to skip a row or section.
 */
#include "label_content.h"

#include "label_builder.h"
#include "models/ruk_order.h"
#include "utils/blanks.h"

using namespace Qt::Literals::StringLiterals;

namespace LabelContent {

QString customerLine(const QString &customerName) {
    return customerName.isEmpty() ? u"לקוח"_s : customerName;
}

QString orderLine(const QString &method, const QString &orderNumber) {
    if (orderNumber.isEmpty())
        return {};
    const QString methodLabel = LabelBuilder::_methodLabel(method);
    if (methodLabel.isEmpty())
        return u'#' + orderNumber;
    return methodLabel + u" | #"_s + orderNumber;
}

QString itemTitle(const RukItem &item) {
    // A quantity of 1, 0 or less gives the bare name.
    if (item.quantity >= 2)
        return item.name + u" x"_s + QString::number(item.quantity);
    return item.name;
}

QStringList includedAnswers(const RukItem &item) {
    QStringList names;
    // The list holds pointers, so neither question list is copied.
    for (const QList<Question> *questions : {&item.mandatory, &item.optional}) {
        for (const Question &question : *questions) {
            for (const SubItem &answer : question.alignedItems) {
                if (answer.included)
                    names.append(answer.name);
            }
        }
    }
    return names;
}

QStringList commentLines(const RukItem &item) {
    QStringList lines;
    if (!item.comment)
        return lines;
    // The pieces below are views into this string, so it has to stay alive until the loop ends.
    const QString comment = trimBlanks(*item.comment);
    for (const QStringView piece : QStringView(comment).split(u'\n')) {
        QString line = trimBlanks(piece);
        if (!line.isEmpty())
            lines.append(std::move(line));
    }
    return lines;
}

OrderFields orderFields(const RukOrder &order) {
    // A missing name becomes an empty one here, and customerLine later replaces it with the
    // default wording.
    return {order.customerName.value_or(QString()), order.orderId.isEmpty() ? order.invoiceId : order.orderId,
            order.method};
}

} // namespace LabelContent
