#pragma once

#include <QList>

struct RukOrder;
struct RukCardSettings;

// The positions, in the order's full item list, of the items a card shows, in order: with
// "hide_negative_price_items" only those whose total is zero or more (a total that is not a number is
// dropped), and never one whose name equals a hidden name exactly (case and blanks count).
QList<int> shownItemIndices(const RukOrder &order, const RukCardSettings &settings);
