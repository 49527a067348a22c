#pragma once

#include "utils/json_helpers.h"

#include <QByteArray>

#include <string>

// An older-format intake order of ten lines, each with a question, an answer and an ingredient, as a
// point of sale posts it; its order id is "B<number>" and its invoice id "inv-<number>".
inline QByteArray intakeOrderBody(int number) {
    Json lines = Json::array();
    for (int line = 1; line <= 10; ++line) {
        lines.push_back(
            {{"_id", std::to_string(200 + line)},
             {"name", "המבורגר כפול " + std::to_string(line)},
             {"quantity", 1},
             {"selected_price", 48.9},
             {"comment", "בלי בצל"},
             {"questions",
              {{"mandatory",
                Json::array({{{"name", "מידת עשייה"},
                              {"aligned_items",
                               Json::array({{{"_id", "m2"}, {"name", "מדיום"}, {"included", true}}})}}})}}},
             {"ingredients", Json::array({{{"itemId", "t1"}, {"name", "עגבניה"}}})},
             {"itemNumber", line}});
    }
    const std::string id = std::to_string(number);
    const Json order = {
        {"malvo_id", "chain-3"}, {"doc_type", "order"},        {"invoice_id", "inv-" + id},
        {"order_id", "B" + id},  {"customer_name", "רון כהן"}, {"customer_phone", "0541234567"},
        {"branch_name", "חיפה"}, {"pos_name", "POS 1"},        {"amount", "489.00"},
        {"order", lines},        {"method", "takeaway"},       {"addedAt", "2025-03-01T12:00:00.000"}};
    return dumpJson(order);
}
