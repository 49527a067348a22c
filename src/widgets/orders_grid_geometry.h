#pragma once

#include <QDebug>
#include <QList>
#include <QRectF>

// What the ticket grid is laid out from: the whole window's width (the cell width follows the window,
// not the grid's own box), the grid's own width, the display settings and the number of tickets.
struct OrdersGridGeometryInputs {
    double windowWidth = 0;
    double gridWidth = 0;
    int columns = 2;
    double rowHeight = 200;
    bool flexibleRukSize = false;
    bool alwaysShowFullRuk = false;
    int count = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The grid's cells. A padding of 8 on every side and gaps of 8 between rows and columns. The cell width
// is w = (window − 16 − (C − 1) × 8) / C. The maximum-extent layout (either layout flag) has the fewest
// columns whose tiles are at most w wide, each 1.25 times as tall as wide; the fixed-count layout has
// exactly C columns with the width-to-height ratio w / row height. Cells run in reading order: right to
// left, the first cell stands at the right.
//
// The settings can be written over the network, so nothing here divides by zero or takes a non-finite
// size: a column count below 1 counts as 1, a row height that is not a finite number above 0 is 200, and
// a width below 1 px is held at 1, and a tile is at most 100000 px tall (a widget's size is an int).
struct OrdersGridGeometry {
    static constexpr double padding = 8;
    static constexpr double gap = 8;
    static constexpr double defaultRowHeight = 200;
    // Tile width to height in the maximum-extent layout.
    static constexpr double fullTicketAspect = 0.8;
    static constexpr double maximumTileHeight = 100'000;

    int columns = 1;
    double tileWidth = 1;
    double tileHeight = 1;
    double contentHeight = 2 * padding;
    QList<QRectF> cells{};

    static OrdersGridGeometry compute(const OrdersGridGeometryInputs &inputs);
    // w of the formula above, at least 1.
    static double cellWidth(double windowWidth, int columns);

    friend bool operator==(const OrdersGridGeometry &, const OrdersGridGeometry &) = default;
};

QDebug operator<<(QDebug debug, const OrdersGridGeometry &geometry);
