/*
 * Checks the pure arithmetic that turns window width, grid width and settings into tile sizes,
 * cell rectangles and content height; no widget is created. Every test calls
 * OrdersGridGeometry::compute() with named fields and leaves the others at their defaults. The
 * sums use a padding of 8 at each edge and gaps of 8 between tiles. Separate tests cover the
 * normal formulas, a grid narrower than its window, reading direction, extreme settings and an
 * empty list.
 */
#include "widgets/orders_grid_geometry.h"

#include "support/test_main.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(Qt::LayoutDirection)

class TestOrdersGridGeometry : public QObject {
    Q_OBJECT

private slots:
    // The grid spans the window in every row, so the window and grid widths are the same here.
    void cellsFollowTheFormulas_data() {
        // The first five columns are inputs, the last three the expected geometry. Tile width is
        // (width − 16 − 8 × (columns − 1)) / columns, so 1280 in 6 columns gives (1280 − 16 − 40)
        // / 6 = 204. Tile height is the row height with a fixed count, and 1.25 × tile width with
        // flexible size or the full ticket: 500 gives 625, 204 gives 255.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<bool>("flexible");
        QTest::addColumn<bool>("fullTicket");
        QTest::addColumn<int>("expectedColumns");
        QTest::addColumn<double>("tileWidth");
        QTest::addColumn<double>("tileHeight");
        QTest::newRow("1024 wide, 2 columns, fixed count")
            << 1024.0 << 2 << 200.0 << false << false << 2 << 500.0 << 200.0;
        QTest::newRow("1024 wide, 2 columns, flexible size")
            << 1024.0 << 2 << 200.0 << true << false << 2 << 500.0 << 625.0;
        QTest::newRow("1024 wide, 2 columns, always the full ticket")
            << 1024.0 << 2 << 200.0 << false << true << 2 << 500.0 << 625.0;
        QTest::newRow("1024 wide, 1 column spans the grid")
            << 1024.0 << 1 << 300.0 << false << false << 1 << 1008.0 << 300.0;
        QTest::newRow("1280 wide, 6 columns, fixed count")
            << 1280.0 << 6 << 250.0 << false << false << 6 << 204.0 << 250.0;
        QTest::newRow("1280 wide, 6 columns, flexible size")
            << 1280.0 << 6 << 250.0 << true << false << 6 << 204.0 << 255.0;
        QTest::newRow("1280 wide, 2 columns, fixed count")
            << 1280.0 << 2 << 200.0 << false << false << 2 << 628.0 << 200.0;
        // Column counts below 1 are raised to 1 before anything is divided by them, leaving one
        // tile as wide as the grid without its padding: 1024 − 16 = 1008.
        QTest::newRow("0 columns count as 1")
            << 1024.0 << 0 << 200.0 << false << false << 1 << 1008.0 << 200.0;
        QTest::newRow("-1 columns count as 1")
            << 1280.0 << -1 << 200.0 << false << false << 1 << 1264.0 << 200.0;
        // The lower limit holds in the flexible layout too, where the height follows from the
        // corrected width: 1008 × 1.25 = 1260.
        QTest::newRow("-3 columns in the maximum-extent layout")
            << 1024.0 << -3 << 200.0 << true << false << 1 << 1008.0 << 1260.0;
        // A row height that is zero, negative or not finite is replaced by 200, not clamped to a
        // small value.
        QTest::newRow("row height 0 uses 200") << 1024.0 << 2 << 0.0 << false << false << 2 << 500.0 << 200.0;
        QTest::newRow("row height -1 uses 200")
            << 1024.0 << 2 << -1.0 << false << false << 2 << 500.0 << 200.0;
        // NaN needs a row of its own because comparisons such as "less than or equal to 0" are
        // false for it, so a plain range check would let it through.
        QTest::newRow("row height NaN uses 200") << 1024.0 << 2 << std::numeric_limits<double>::quiet_NaN()
                                                 << false << false << 2 << 500.0 << 200.0;
        QTest::newRow("row height infinite uses 200")
            << 1024.0 << 2 << std::numeric_limits<double>::infinity() << false << false << 2 << 500.0
            << 200.0;
    }

    void cellsFollowTheFormulas() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, rowHeight);
        QFETCH(bool, flexible);
        QFETCH(bool, fullTicket);
        QFETCH(int, expectedColumns);
        QFETCH(double, tileWidth);
        QFETCH(double, tileHeight);
        // Seven tickets leave the last row incomplete with 2 or 6 columns, so the row count has to
        // be rounded up.
        const OrdersGridGeometry geometry = OrdersGridGeometry::compute({.windowWidth = width,
                                                                         .gridWidth = width,
                                                                         .columns = columns,
                                                                         .rowHeight = rowHeight,
                                                                         .flexibleRukSize = flexible,
                                                                         .alwaysShowFullRuk = fullTicket,
                                                                         .count = 7});
        QCOMPARE(geometry.columns, expectedColumns);
        QCOMPARE(geometry.tileWidth, tileWidth);
        QCOMPARE(geometry.tileHeight, tileHeight);
        QCOMPARE(geometry.cells.size(), 7);
        // The last cell of the first row ends at the padding: the cells fill the grid exactly.
        const QRectF lastOfRow = geometry.cells.at(std::min(expectedColumns, 7) - 1);
        // With more columns than tickets the first row would stop short of the right padding, so
        // the check applies only to a full row.
        if (expectedColumns <= 7)
            QCOMPARE(lastOfRow.right(), width - OrdersGridGeometry::padding);
        // Integer division rounded up: 7 tickets give 4 rows in 2 columns, as (7 + 1) / 2, and 2
        // rows in 6 columns, as 12 / 6.
        const int rows = (7 + expectedColumns - 1) / expectedColumns;
        // Top and bottom padding, the rows, and one gap fewer than there are rows. For 4 rows of
        // 200 that is 16 + 800 + 24 = 840.
        QCOMPARE(geometry.contentHeight, 16 + rows * tileHeight + (rows - 1) * 8);
    }

    // The fixed-count ratio w / row height applies to the tile width actually given, so a grid
    // narrower than the window has shorter tiles.
    void fixedCountRatioUsesTheActualTileWidth() {
        const OrdersGridGeometry geometry = OrdersGridGeometry::compute(
            {.windowWidth = 1024, .gridWidth = 524, .columns = 2, .rowHeight = 200, .count = 2});
        // The window gives cells 500 wide, so the ratio is 500 / 200 = 2.5. The grid's own tiles
        // are (524 − 16 − 8) / 2 = 250 wide, and 250 / 2.5 = 100 high.
        QCOMPARE(geometry.tileWidth, 250.0);
        QCOMPARE(geometry.tileHeight, 100.0);
    }

    void cellsRunInReadingOrder_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QList<QRectF>>("cells");
        // The cell index is the ticket index, and rows fill before the next one starts.
        QTest::newRow("left to right")
            << Qt::LeftToRight << QList<QRectF>{{8, 8, 500, 200}, {516, 8, 500, 200}, {8, 216, 500, 200}};
        // Only x is mirrored. The third ticket, alone in its row, stands at the right edge, where
        // reading starts, not at the left.
        QTest::newRow("right to left")
            << Qt::RightToLeft << QList<QRectF>{{516, 8, 500, 200}, {8, 8, 500, 200}, {516, 216, 500, 200}};
    }

    void cellsRunInReadingOrder() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QList<QRectF>, cells);
        const OrdersGridGeometry geometry = OrdersGridGeometry::compute({.windowWidth = 1024,
                                                                         .gridWidth = 1024,
                                                                         .columns = 2,
                                                                         .rowHeight = 200,
                                                                         .count = 3,
                                                                         .direction = direction});
        QCOMPARE(geometry.cells, cells);
        QCOMPARE(geometry.contentHeight, 8 + 200 + 8 + 200 + 8.0);
    }

    // Settings written over the network can be anything: every size stays finite and at least 1.
    void oddInputGivesUsableCells_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<bool>("flexible");
        // The gaps alone take 999 × 8 = 7992 px, so the plain formula would give a negative tile
        // width; the lower limit of 1 has to catch it.
        QTest::newRow("1000 columns") << 1024.0 << 1000 << 200.0 << false;
        QTest::newRow("1000 columns, flexible") << 1024.0 << 1000 << 200.0 << true;
        // 10 − 16 − 8 is already below 0 before the division by the columns.
        QTest::newRow("window narrower than the padding") << 10.0 << 2 << 200.0 << false;
        QTest::newRow("zero width, flexible") << 0.0 << 2 << 200.0 << true;
        // This height and the one below are finite, so the fallback to 200 does not apply to them;
        // the upper limit on tile height has to.
        QTest::newRow("huge row height") << 1024.0 << 2 << 1e300 << false;
        QTest::newRow("row height beyond a widget's size") << 1024.0 << 2 << 1e12 << false;
    }

    void oddInputGivesUsableCells() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, rowHeight);
        QFETCH(bool, flexible);
        const OrdersGridGeometry geometry = OrdersGridGeometry::compute({.windowWidth = width,
                                                                         .gridWidth = width,
                                                                         .columns = columns,
                                                                         .rowHeight = rowHeight,
                                                                         .flexibleRukSize = flexible,
                                                                         .count = 20});
        // Asks for at least one column instead of the exact number, so the test does not fix how
        // 1000 columns are dealt with.
        QVERIFY(geometry.columns >= 1);
        QVERIFY(std::isfinite(geometry.tileWidth) && geometry.tileWidth >= 1);
        QVERIFY(std::isfinite(geometry.tileHeight) && geometry.tileHeight > 0);
        QVERIFY(geometry.tileHeight <= OrdersGridGeometry::maximumTileHeight);
        QVERIFY(std::isfinite(geometry.contentHeight));
        // However odd the settings, each ticket still gets a cell, so callers can index cells by
        // ticket.
        QCOMPARE(geometry.cells.size(), 20);
        // cellWidth() takes the raw settings directly, so it needs the lower limit itself and
        // cannot lean on compute() to correct them.
        QVERIFY(OrdersGridGeometry::cellWidth(width, columns) >= 1);
    }

    void noTicketsGiveOnlyThePadding() {
        const OrdersGridGeometry geometry =
            OrdersGridGeometry::compute({.windowWidth = 1280, .gridWidth = 1280});
        QVERIFY(geometry.cells.isEmpty());
        // An empty list is a case of its own: with 0 rows the usual sum would count −1 gaps and
        // give 16 − 8 = 8.
        QCOMPARE(geometry.contentHeight, 16.0);
    }
};

KORDAL_TEST_MAIN(TestOrdersGridGeometry)
#include "tst_orders_grid_geometry.moc"
