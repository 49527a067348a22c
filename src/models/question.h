#pragma once

#include "sub_item.h"
#include "utils/json_helpers.h"

#include <QList>
#include <QString>

class QDebug;

// A mandatory or optional question of an order line, with its answers.
struct Question {
    QString name{};
    bool mandatory = false;
    QList<SubItem> alignedItems{};
    double price = 0;
    qint64 selectedAnswers = 0;

    // Lenient about the price and the answer count; throws FormatError when "aligned_items" is not an
    // array of objects or an answer is refused.
    static Question fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const Question &) const = default;
};

QDebug operator<<(QDebug debug, const Question &question);
