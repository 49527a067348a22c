/*
 * Works out the ticket grid's cells from plain numbers, without touching a widget. compute() takes
 * an ideal cell width from the window, settles the column count, fits the tiles to the grid's own
 * width and derives rows, content height and one rectangle per ticket from them. The small helpers
 * bring the settings into a usable range first, which keeps the divisors above zero.
 */
#include "orders_grid_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumWidth = 1;

int usableColumns(int columns) {
    return std::max(1, columns);
}

double usableRowHeight(double rowHeight) {
    return std::isfinite(rowHeight) && rowHeight > 0 ? rowHeight : OrdersGridGeometry::defaultRowHeight;
}

double usableWidth(double width) {
    return std::isfinite(width) ? std::max(minimumWidth, width) : minimumWidth;
}

// Tiles of at most the cell width: the column count is A / (w + gap) rounded up, at least 1.
int maximumExtentColumns(double innerWidth, double cellWidth) {
    const double columns = std::ceil(innerWidth / (cellWidth + OrdersGridGeometry::gap));
    // The cap of 65536 comes before the cast, as a double too large for an int must not be
    // converted.
    return std::isfinite(columns) ? int(std::clamp(columns, 1.0, double(1 << 16))) : 1;
}

} // namespace

double OrdersGridGeometry::cellWidth(double windowWidth, int columns) {
    const int count = usableColumns(columns);
    return usableWidth((windowWidth - 2 * padding - (count - 1) * gap) / count);
}

OrdersGridGeometry OrdersGridGeometry::compute(const OrdersGridGeometryInputs &inputs) {
    OrdersGridGeometry geometry;
    const double w = cellWidth(inputs.windowWidth, inputs.columns);
    const double innerWidth = std::max(0.0, inputs.gridWidth - 2 * padding);
    const bool maximumExtent = inputs.flexibleRukSize || inputs.alwaysShowFullRuk;
    geometry.columns = maximumExtent ? maximumExtentColumns(innerWidth, w) : usableColumns(inputs.columns);
    // The tiles share out the grid's width exactly. A window of 1000 and 3 columns give w =
    // 322.67; in a grid 800 wide, 784 / 330.67 rounds up to 3 columns, and each tile is (784 − 16)
    // / 3 = 256 wide.
    geometry.tileWidth = usableWidth((innerWidth - (geometry.columns - 1) * gap) / geometry.columns);
    const double height = maximumExtent ? geometry.tileWidth / fullTicketAspect
                                        : geometry.tileWidth * usableRowHeight(inputs.rowHeight) / w;
    geometry.tileHeight = std::min(height, maximumTileHeight);
    const int count = std::max(0, inputs.count);
    // Rounds up, so a part-filled last row counts: 7 tickets in 3 columns take 9 / 3 = 3 rows, and
    // no tickets take none.
    const int rows = (count + geometry.columns - 1) / geometry.columns;
    geometry.contentHeight = 2 * padding + rows * geometry.tileHeight + std::max(0, rows - 1) * gap;
    geometry.cells.reserve(count);
    for (int index = 0; index < count; ++index) {
        const int row = index / geometry.columns;
        const int column = index % geometry.columns;
        const double offset = padding + column * (geometry.tileWidth + gap);
        const double x =
            inputs.direction == Qt::RightToLeft ? inputs.gridWidth - offset - geometry.tileWidth : offset;
        const double y = padding + row * (geometry.tileHeight + gap);
        geometry.cells.append(QRectF(x, y, geometry.tileWidth, geometry.tileHeight));
    }
    return geometry;
}

QDebug operator<<(QDebug debug, const OrdersGridGeometry &geometry) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "OrdersGridGeometry(columns " << geometry.columns << ", tile " << geometry.tileWidth
                    << "×" << geometry.tileHeight << ", content height " << geometry.contentHeight
                    << ", cells " << geometry.cells << ')';
    return debug;
}
