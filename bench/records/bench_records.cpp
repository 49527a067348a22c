// Orders per second through the intake path of a posted order: parse the body, read the intake order,
// convert it to the stored form and write that as JSON text. One line per intake format.
#include "models/order_adapter.h"
#include "utils/json_helpers.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Ten lines, each with a question of two answers and an ingredient.
QByteArray olderFormatOrder() {
    Json items = Json::array();
    // Ids run from 101 to 110 and the quantity cycles through 2, 3, 1: i = 1 gives 1 + 1 % 3 = 2,
    // i = 3 gives 1 + 0 = 1.
    for (int i = 1; i <= 10; ++i) {
        const Json answers = Json::array({
            {{"_id", "b1"},
             {"name", "לחם מחמצת"},
             {"quantity", 1},
             {"selected_price", 3},
             {"included", true}},
            {{"_id", "b2"}, {"name", "פיתה"}, {"quantity", 1}, {"price", {{"ta", 2}}}, {"included", false}},
        });
        // The line's price is text while its answers carry a number or a nested object, so the
        // reading meets all three shapes. The empty optional list is spelled Json::array() because
        // bare braces would give null.
        items.push_back(
            {{"_id", std::to_string(100 + i)},
             {"name", "שקשוקה ביתית"},
             {"quantity", 1 + i % 3},
             {"selected_price", "42.50"},
             {"comment", "חריף מאוד"},
             {"questions",
              {{"mandatory", Json::array({{{"name", "סוג לחם"}, {"aligned_items", answers}}})},
               {"optional", Json::array()}}},
             {"ingredients", Json::array({{{"itemId", "i1"}, {"name", "בצל"}, {"included", true}}})},
             {"itemNumber", i}});
    }
    // The amount is a fixed text, not a sum of the lines above.
    const Json order = {{"malvo_id", "chain-7"},
                        {"invoice_id", "1042"},
                        {"order_id", "A1042"},
                        {"global_order_id", 99812},
                        {"customer_name", "דנה 0501234567"},
                        {"source", "WEB"},
                        {"branch_name", "תל אביב"},
                        {"amount", "486.50"},
                        {"order", items},
                        {"worker", {{"name", "יוסי"}, {"role", "waiter"}}},
                        {"method", "takeaway"},
                        {"sale", {{"type", "regular"}}},
                        {"addedAt", "2024-12-31T10:00:00.000"}};
    return dumpJson(order);
}

// Ten lines, each with an egg, a removal, a bread and a note among its modifiers.
QByteArray newerFormatOrder() {
    Json items = Json::array();
    for (int i = 1; i <= 10; ++i) {
        // m1 and m3 share ModifItemCode 1 and differ in name and price field; m2 and m4 carry no
        // price at all.
        const Json modifiers = Json::array({
            {{"Code", "m1"}, {"Name", "ביצת עין"}, {"ModifItemCode", 1}, {"Price", 0}},
            {{"Code", "m2"}, {"Name", "ללא בצל"}, {"ModifItemCode", 5}},
            {{"Code", "m3"}, {"Name", "לחם מחמצת"}, {"ModifItemCode", 1}, {"TotalPrice", 4}},
            {{"Code", "m4"}, {"Name", "רוטב"}, {"ModifItemCode", 8}},
        });
        items.push_back({{"Code", std::to_string(200 + i)},
                         {"Name", "ארוחת בוקר"},
                         {"Quantity", 1},
                         {"Price", "58"},
                         {"ItemNumber", i},
                         {"Message", "בלי מלח"},
                         {"Modifiers", modifiers}});
    }
    // Total matches the lines, 10 × 58 = 580, without the 4 of each bread. The date puts the month
    // first: 12, 31, 2024.
    const Json order = {{"OrderNo", 5531},
                        {"Date", "12312024"},
                        {"Time", "235959"},
                        {"Total", 580.0},
                        {"IsTakeAway", true},
                        {"Source", "INMANAGE"},
                        {"CustomerPhone", "0527654321"},
                        {"Chain", "12"},
                        {"Store", "חיפה"},
                        {"Cashier", "מיכל"},
                        {"Items", items}};
    return dumpJson(order);
}

// Repeats the whole conversion on the same body for at least a second and prints the averages. The
// body is built by the caller, so building it stays outside the measured time.
void measure(const char *name, const QByteArray &body) {
    constexpr qint64 minimumNanoseconds = 1'000'000'000;
    qint64 orders = 0;
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    // The clock is read once per hundred orders, which keeps its cost out of the figure; the run
    // may overshoot by up to one batch. The first check comes right after the start, so a batch
    // runs and the divisions below don't meet a zero count.
    while (timer.nsecsElapsed() < minimumNanoseconds) {
        for (int i = 0; i < 100; ++i) {
            // Parsing anew each round keeps the parse in the measured time.
            const Order stored = OrderAdapter::fromRukOrder(RukOrder::fromJson(parseJson(body)));
            // Adding up the sizes puts every result to use and yields the average printed at the
            // end.
            bytes += dumpJson(stored.toJson()).size();
        }
        orders += 100;
    }
    // Read again after the loop so that the last batch's overshoot counts: 12 300 orders in 1.004
    // s print as 12251 orders/s, not 12300.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("records: %s, 10 items, parse + convert + serialise: %.0f orders/s (%lld bytes out each)\n",
                name, double(orders) / seconds, static_cast<long long>(bytes / orders));
}

} // namespace

int main() {
    measure("older format", olderFormatOrder());
    measure("newer format", newerFormatOrder());
    return 0;
}
