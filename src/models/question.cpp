/*
 * Reads a question from intake JSON and writes it back under the same keys, leaving each answer to
 * SubItem.
 */
#include "question.h"

#include "intake_object.h"
#include "record_json.h"
#include "utils/intake_values.h"

namespace {

// A number truncated, a text parsed as an integer (0 when it does not parse), anything else 0.
qint64 answerCount(const Json *value) {
    if (!value)
        return 0;
    // A count of 2.9 gives 2, and the text "3" gives 3.
    if (value->is_number())
        return truncatedInteger(*value);
    if (value->is_string())
        return parseInteger(toQString(*value)).value_or(0);
    return 0;
}

} // namespace

Question Question::fromJson(const Json &map) {
    const IntakeObject in(map, "A question");
    return {
        .name = in.textOrEmpty("name"),
        .mandatory = in.flag("mandatory"),
        .alignedItems = readObjectList(map, "aligned_items", SubItem::fromJson),
        .price = in.number("selected_price"),
        .selectedAnswers = answerCount(in.value("selectedAnswers")),
    };
}

// The leading :: on the name's conversion is needed because this member hides the free toJson
// function.
Json Question::toJson() const {
    return {
        {"name", ::toJson(name)},
        {"mandatory", mandatory},
        {"aligned_items", jsonList(alignedItems)},
        {"selected_price", price},
        {"selectedAnswers", selectedAnswers},
    };
}

QDebug operator<<(QDebug debug, const Question &question) {
    return debugRecord(debug, "Question", question.toJson());
}
