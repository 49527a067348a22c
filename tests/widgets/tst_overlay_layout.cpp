/*
 * Asks OverlayChipRow and WidgetColumn for heights, geometries and painted pixels and compares
 * them with figures worked out by hand. Helpers build a chip row in a fixed style, plain children
 * of a fixed height, and a child that counts its own measurements. The column tests append
 * children, size and show the column, then deliver posted layout requests themselves, so geometry
 * is checked without running an event loop. Widgets are built inside the test that uses them, so
 * no state passes between tests.
 */
#include "support/test_main.h"
#include "widgets/kit/widget_column.h"
#include "widgets/overlay/overlay_chip_row.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The enlarged ticket's own placement: the painted chip rows and the layout-free card column.
class TestOverlayLayout : public QObject {
    Q_OBJECT

private slots:
    void chipRowIsZeroHighWhileEmpty();
    void chipRowWrapsWhenNarrow();
    void chipRowStartsOnTheLeadingSide_data();
    void chipRowStartsOnTheLeadingSide();
    void columnStacksItsShownChildren();
    void columnFollowsAChildThatGrowsOrGoes();
    void columnMeasuresAChildOncePerChange();
};

namespace {

// The pixel scan looks for exactly this colour, so it must differ from the black used for the text
// and the lead.
const QColor chipFill(0x00C853);

OverlayChipRow *chipRow(QWidget *parent) {
    return new OverlayChipRow({.color = Qt::black, .fill = chipFill, .radius = 0, .pixelSize = 12},
                              OverlayChipRowLead{.glyph = u"#"_s, .label = u"Lead: "_s, .color = Qt::black},
                              4, parent);
}

// Fixing the height sets minimum and maximum alike, so the expected positions are plain sums. The
// child has no parent yet; callers pass it to WidgetColumn::append().
QWidget *fixedHigh(int height) {
    auto *child = new QWidget;
    child->setFixedHeight(height);
    return child;
}

// A child with a layout around one part of a fixed height, counting how often it is measured.
class CountedChild : public QWidget {
public:
    explicit CountedChild(int height)
        : _part(new QWidget(this)) {
        // With the margins at zero below, the layout adds nothing to the part's height, and 30
        // stays 30 in the sums.
        _part->setFixedHeight(height);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_part);
    }

    // The new height does not reach this widget at once: the layout is invalidated and posts a
    // LayoutRequest, so layOutChildThenColumn() has to follow.
    void setPartHeight(int height) { _part->setFixedHeight(height); }
    int measured() const { return _measured; }

    bool hasHeightForWidth() const override { return true; }
    // Ignores the width, so the answers at 200 and 150 are equal; the counter is mutable because
    // this override is const.
    int heightForWidth(int) const override {
        ++_measured;
        return layout()->totalSizeHint().height();
    }

private:
    QWidget *const _part;
    mutable int _measured = 0;
};

// A child's layout asks for its pass, then tells the column, whose pass follows.
void layOutChildThenColumn() {
    // A null receiver delivers the pending requests of all objects. The second call takes up a
    // request still waiting after the first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QList<int> heightsAtTwoWidthsTwice(const WidgetColumn &column) {
    QList<int> heights;
    // Alternating the widths defeats a memory of just the last one: a second run would start at
    // 200 after ending at 150 and measure again.
    for (const int width : {200, 150, 200, 150})
        heights.append(column.heightForWidth(width));
    return heights;
}

} // namespace

// The lead alone takes no room: it is set from the start, yet without texts the height is zero,
// and it is zero again once the texts are removed.
void TestOverlayLayout::chipRowIsZeroHighWhileEmpty() {
    QWidget parent;
    OverlayChipRow *row = chipRow(&parent);
    QCOMPARE(row->heightForWidth(300), 0);
    QCOMPARE(row->sizeHint(), QSize(0, 0));
    row->setTexts({u"Grill"_s});
    QVERIFY(row->heightForWidth(300) > 4);
    row->setTexts({});
    QCOMPARE(row->heightForWidth(300), 0);
}

void TestOverlayLayout::chipRowWrapsWhenNarrow() {
    QWidget parent;
    OverlayChipRow *row = chipRow(&parent);
    row->setTexts({u"Grill"_s, u"Bar"_s, u"Cold kitchen"_s});
    // 1000 serves as the unwrapped reference, which the size hint must match; the minimum width
    // has to force a further row.
    const int oneRow = row->heightForWidth(1000);
    QVERIFY(row->heightForWidth(row->minimumSizeHint().width()) > oneRow);
    QCOMPARE(row->sizeHint().height(), oneRow);
}

void TestOverlayLayout::chipRowStartsOnTheLeadingSide_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

// The lead stands first, then the chip: the chip's fill is near the trailing side of the lead only.
void TestOverlayLayout::chipRowStartsOnTheLeadingSide() {
    QFETCH(Qt::LayoutDirection, direction);
    QWidget parent;
    parent.setLayoutDirection(direction);
    OverlayChipRow *row = chipRow(&parent);
    row->setTexts({u"Grill"_s});
    row->resize(400, row->heightForWidth(400));
    const QImage image = row->grab().toImage();
    // Starting values lie outside the image on opposite sides, so the first match sets both, and
    // right stays -1 if no chip was painted.
    int left = image.width();
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (QColor(image.pixel(x, image.height() - 3)) == chipFill) {
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    QVERIFY(right >= 0);
    // The row is 400 wide, so 200 is its middle. The chip must stay in the leading half but leave
    // its outermost pixel, 0 or 399, to the lead.
    if (direction == Qt::LeftToRight)
        QVERIFY2(left > 0 && right < 200, qPrintable(u"%1..%2"_s.arg(left).arg(right)));
    else
        QVERIFY2(left > 200 && right < 399, qPrintable(u"%1..%2"_s.arg(left).arg(right)));
}

void TestOverlayLayout::columnStacksItsShownChildren() {
    WidgetColumn column(12);
    QWidget *first = fixedHigh(30);
    QWidget *hidden = fixedHigh(70);
    QWidget *last = fixedHigh(50);
    column.append(first);
    column.append(hidden);
    column.append(last);
    hidden->hide();
    // A hidden child costs neither its height nor a gap: 92, not 30 + 12 + 70 + 12 + 50 = 174. The
    // last child then starts at 30 + 12 = 42.
    QCOMPARE(column.heightForWidth(200), 30 + 12 + 50);
    column.resize(200, column.heightForWidth(200));
    column.show();
    QCoreApplication::sendPostedEvents(&column, QEvent::LayoutRequest);
    QCOMPARE(first->geometry(), QRect(0, 0, 200, 30));
    QCOMPARE(last->geometry(), QRect(0, 42, 200, 50));
}

void TestOverlayLayout::columnFollowsAChildThatGrowsOrGoes() {
    WidgetColumn column(12);
    QWidget *first = fixedHigh(30);
    QWidget *last = fixedHigh(50);
    column.append(first);
    column.append(last);
    column.resize(200, 92);
    column.show();
    first->setFixedHeight(40);
    QCoreApplication::sendPostedEvents(&column, QEvent::LayoutRequest);
    QCOMPARE(last->y(), 52);
    QCOMPARE(column.heightForWidth(200), 102);
    // No request is delivered before the next check, so the column must close up during the delete
    // itself. One child left means no gap: 50.
    delete first;
    QCOMPARE(last->y(), 0);
    QCOMPARE(column.heightForWidth(200), 50);
}

// The layouts above ask again on every pass; a child with a layout is measured again only after a change
// inside it, and the column then follows it.
void TestOverlayLayout::columnMeasuresAChildOncePerChange() {
    WidgetColumn column(12);
    auto *counted = new CountedChild(30);
    column.append(counted);
    column.append(fixedHigh(50));
    column.resize(200, 92);
    column.show();
    layOutChildThenColumn();
    QCOMPARE(heightsAtTwoWidthsTwice(column), QList<int>(4, 30 + 12 + 50));
    // Taken after both widths were asked for, so the repeat below must be answered without
    // measuring the child.
    const int settled = counted->measured();
    QCOMPARE(heightsAtTwoWidthsTwice(column), QList<int>(4, 30 + 12 + 50));
    QCOMPARE(counted->measured(), settled);

    counted->setPartHeight(40);
    layOutChildThenColumn();
    QCOMPARE(counted->height(), 40);
    QCOMPARE(heightsAtTwoWidthsTwice(column), QList<int>(4, 40 + 12 + 50));
    const int changed = counted->measured();
    // The count has to rise here; otherwise the column would still be using heights from before
    // the change.
    QVERIFY(changed > settled);
    QCOMPARE(heightsAtTwoWidthsTwice(column), QList<int>(4, 40 + 12 + 50));
    QCOMPARE(counted->measured(), changed);
}

// The moc include has to stay below the class, since a Q_OBJECT class declared in a .cpp needs its
// generated code in the same unit.
KORDAL_TEST_MAIN(TestOverlayLayout)
#include "tst_overlay_layout.moc"
