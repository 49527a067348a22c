/*
 * Builds labels as images and checks them by decoding the printer bytes back into a bitmap and
 * looking at its dots. EscPosDump splits the bytes into commands and recovers the picture;
 * blackColumns then tells where the ink lies. The bodies run as coroutines through runCoroutine,
 * with the CO_ checks, because the plain Qt checks leave by `return`, which a coroutine does not
 * allow. Heights follow from font size, gaps and margins; tests that depend on the ink of real
 * letters first ask for a Hebrew font.
 */
#include "escpos_dump.h"
#include "models/ruk_order.h"
#include "printer/raster_label_builder.h"
#include "support/coro_test.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The last step of every label, which only the builder uses.
struct RasterLabelBuilderTestAccess {
    // The tests call this without an object, so it has to stay a static member.
    static constexpr auto _assemble = &RasterLabelBuilder::_assemble;
};

namespace {

// Dots are packed eight to a byte with the leftmost in the highest bit: x = 10 is byte 1 of its
// row, mask 0x80 >> 2 = 0x20. There is no bounds check, so x must stay below bytesPerRow * 8 and y
// below the height.
bool dotIsBlack(const MonoBitmap &bitmap, int x, int y) {
    return uchar(bitmap.data[qsizetype(y) * bitmap.bytesPerRow + x / 8]) & (0x80 >> (x % 8));
}

// The first and last black column over the given rows, or {-1, -1} when they are white.
std::pair<int, int> blackColumns(const MonoBitmap &bitmap, int firstRow, int endRow) {
    int left = -1;
    int right = -1;
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < bitmap.bytesPerRow * 8; ++x) {
            if (!dotIsBlack(bitmap, x, y))
                continue;
            // The -1 start value has to be replaced explicitly, since min() would keep it; max()
            // on the next line drops it by itself.
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x);
        }
    }
    return {left, right};
}

RasterLine text(const QString &line, qreal size, bool bold = false) {
    return {line, size, bold, Qt::AlignRight, false};
}

// Only the name varies between callers, so a difference in height or bytes between two sample
// labels comes from the name. The comment holds a line break to cover text of two lines.
RukItem sampleItem(const QString &name) {
    RukItem item;
    item.name = name;
    item.quantity = 2;
    SubItem cheese;
    cheese.name = u"גבינה צהובה"_s;
    cheese.included = true;
    item.mandatory = {Question{u"גבינה"_s, true, {cheese}}};
    item.comment = u"בלי בצל\nחתוך לשניים"_s;
    return item;
}

// The labels' structure: initialise, the image bands, the feed and the cut, and never a code page.
QStringList commandTokens(const QByteArray &label) {
    QStringList tokens = EscPosDump::tokens(label);
    // Only bands 72 bytes (576 dots) wide are dropped. A band of another width stays in the list
    // and fails the caller's comparison.
    tokens.removeIf([](const QString &token) { return token.startsWith(u"RASTER 72x"); });
    return tokens;
}

// Called first by the tests that build whole labels, so that a missing font is reported as such
// and not as a puzzling ink position.
void requireHebrewFont() {
    QVERIFY2(
        TextRasterRenderer::hasHebrewFont(),
        "no installed font has Hebrew letters (install fonts-noto-core); raster labels would print boxes");
}

// With KORDAL_DUMP_RASTER=<folder>, the label is also written there as a PNG for a person to look at.
void dumpIfAsked(const QByteArray &label, const QString &name) {
    // An unset variable reads as an empty string, and then nothing is written.
    const QString folder = qEnvironmentVariable("KORDAL_DUMP_RASTER");
    if (!folder.isEmpty())
        QVERIFY(EscPosDump::writePng(label, QDir(folder).filePath(name + u".png"_s)));
}

const PrinterProfile &rasterProfile() {
    return PrinterProfile::fromId(u"raster"_s);
}

} // namespace

class TestRasterLabelBuilder : public QObject {
    Q_OBJECT

private slots:
    void dividerOnlyDrawsOneBar();
    void textLineHeightsFollowGeometry_data();
    void textLineHeightsFollowGeometry();
    void itemLabelStaysInsideMargins();
    void longNameWrapsIntoTallerLabel();
    void orderLabelsRepeatBytesAndYieldBetweenLabels();
    void testLabelAndArabicLine();
};

void TestRasterLabelBuilder::dividerOnlyDrawsOneBar() {
    runCoroutine([]() -> QCoro::Task<> {
        const QList<RasterLine> lines{RasterLine::divider()};
        const MonoBitmap bitmap = co_await TextRasterRenderer::render(lines);
        // The height is 8 top margin + 20 for the divider + 8 bottom margin.
        CO_COMPARE(bitmap.height, 36);
        CO_COMPARE(bitmap.bytesPerRow, 72);
        for (int y = 0; y < bitmap.height; ++y) {
            const auto [left, right] = blackColumns(bitmap, y, y + 1);
            // The bar is two dots thick, starting 7 rows below the top margin, and spans 576 dots
            // less 8 on either side: columns 8 to 567. The other rows must be white, which
            // blackColumns reports as -1.
            const bool bar = y == 15 || y == 16;
            CO_COMPARE(left, bar ? 8 : -1);
            CO_COMPARE(right, bar ? 567 : -1);
        }
    });
}

void TestRasterLabelBuilder::textLineHeightsFollowGeometry_data() {
    QTest::addColumn<QList<RasterLine>>("lines");
    QTest::addColumn<int>("height");

    // Top margin, 30 × 1.2 = 36 for the line, a gap of 6 after it, bottom margin: 58 rows.
    QTest::newRow("one line of 30") << QList<RasterLine>{text(u"abc"_s, 30)} << 8 + 36 + 6 + 8;
    // The exact line heights are 62.4 and 33.6; their fractions add up to a whole, so 62 + 34
    // gives the same 144. A divider takes 20 rows and has no gap of 6 after it.
    QTest::newRow("header of an item label")
        << QList<RasterLine>{text(u"דנה"_s, 52, true), text(u"משלוח | #12"_s, 28), RasterLine::divider()}
        << 8 + 62 + 6 + 34 + 6 + 20 + 8;
    // 31 × 1.2 is 37.2, which makes 59.2 in all and so 60 rows.
    QTest::newRow("a fraction rounds up") << QList<RasterLine>{text(u"x"_s, 31)} << 8 + 38 + 6 + 8;
    QTest::newRow("empty text is one line") << QList<RasterLine>{text(QString(), 30)} << 8 + 36 + 6 + 8;
}

// A line that does not wrap is 1.2 × its size tall whatever the font, so these hold without fonts.
void TestRasterLabelBuilder::textLineHeightsFollowGeometry() {
    QFETCH(QList<RasterLine>, lines);
    QFETCH(int, height);
    runCoroutine([&]() -> QCoro::Task<> {
        const MonoBitmap bitmap = co_await TextRasterRenderer::render(lines);
        CO_COMPARE(bitmap.height, height);
    });
}

void TestRasterLabelBuilder::itemLabelStaysInsideMargins() {
    requireHebrewFont();
    runCoroutine([]() -> QCoro::Task<> {
        const QByteArray label = co_await RasterLabelBuilder::buildItemLabel(
            u"ישראל ישראלי"_s, sampleItem(u"שניצל בצלחת"_s), u"delivery"_s, u"123"_s, rasterProfile());
        dumpIfAsked(label, u"item_label"_s);
        // The cut comes from the profile: the raster profile's partial cut is "CUT 1", while the
        // sewoo profile further down yields "CUT 66 3".
        CO_COMPARE(commandTokens(label), (QStringList{u"INIT"_s, u"FEED 4"_s, u"CUT 1"_s}));
        const MonoBitmap bitmap = EscPosDump::rasterBitmap(label);
        const auto [left, right] = blackColumns(bitmap, 0, bitmap.height);
        CO_VERIFY2(left >= 8 && right <= 567, qPrintable(u"ink from x %1 to %2"_s.arg(left).arg(right)));
        // The customer line (the first 8 + 62 rows) is right-aligned: it ends at the right margin.
        const auto [nameLeft, nameRight] = blackColumns(bitmap, 0, 8 + 62);
        CO_VERIFY2(nameRight >= 560 && nameLeft > 200,
                   qPrintable(u"name from x %1 to %2"_s.arg(nameLeft).arg(nameRight)));
    });
}

void TestRasterLabelBuilder::longNameWrapsIntoTallerLabel() {
    requireHebrewFont();
    runCoroutine([]() -> QCoro::Task<> {
        const QByteArray shortLabel =
            co_await RasterLabelBuilder::buildItemLabel({}, sampleItem(u"פיצה"_s), {}, {}, rasterProfile());
        const QByteArray longLabel = co_await RasterLabelBuilder::buildItemLabel(
            {}, sampleItem(u"פיצה משפחתית גדולה עם תוספת גבינה, זיתים, פטריות, בצל ופלפל חריף במיוחד"_s), {},
            {}, rasterProfile());
        dumpIfAsked(longLabel, u"long_name"_s);
        const MonoBitmap shortBitmap = EscPosDump::rasterBitmap(shortLabel);
        const MonoBitmap longBitmap = EscPosDump::rasterBitmap(longLabel);
        // Only the name differs, so the extra rows come from wrapping. 50 is about what one more
        // line of size 42 takes (42 × 1.2 = 50.4).
        CO_VERIFY(longBitmap.height >= shortBitmap.height + 50);
        const auto [left, right] = blackColumns(longBitmap, 0, longBitmap.height);
        CO_VERIFY2(left >= 8 && right <= 567, qPrintable(u"ink from x %1 to %2"_s.arg(left).arg(right)));
    });
}

void TestRasterLabelBuilder::orderLabelsRepeatBytesAndYieldBetweenLabels() {
    requireHebrewFont();
    runCoroutine([]() -> QCoro::Task<> {
        RukOrder order;
        order.orderId = u"55"_s;
        order.items = {sampleItem(u"סלט"_s), sampleItem(u"קפה"_s), sampleItem(u"עוגה"_s)};
        int turns = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        // A zero interval fires whenever the event loop gets a turn, so the counter shows whether
        // the builder gave way. Three items leave two places between them, hence at least 2.
        ticker.start(0);
        const QList<QByteArray> jobs =
            co_await RasterLabelBuilder::buildOrderLabels(order, 2, rasterProfile());
        ticker.stop();
        CO_VERIFY2(turns >= 2, "the event loop got no turn between the labels");
        // Three items × two copies make 6 jobs. The item's own quantity of 2 does not multiply
        // them.
        CO_COMPARE(jobs.size(), 6);
        // Copies of one item stand next to each other: 0 and 1 are the first item, 2 begins the
        // second, 4 and 5 are the third.
        CO_COMPARE(jobs[0], jobs[1]);
        CO_VERIFY(jobs[1] != jobs[2]);
        CO_COMPARE(jobs[4], jobs[5]);
        // Zero copies is a valid request and gives an empty list, not one label as a minimum.
        const QList<QByteArray> none =
            co_await RasterLabelBuilder::buildOrderLabels(order, 0, rasterProfile());
        CO_VERIFY(none.isEmpty());
    });
}

void TestRasterLabelBuilder::testLabelAndArabicLine() {
    requireHebrewFont();
    runCoroutine([]() -> QCoro::Task<> {
        // The sewoo profile is used here, yet the label still comes out as an image with no code
        // page command; the profile shows in the cut.
        const QByteArray testLabel =
            co_await RasterLabelBuilder::buildTestLabel(PrinterProfile::fromId(u"sewoo"_s));
        dumpIfAsked(testLabel, u"test_label"_s);
        CO_COMPARE(commandTokens(testLabel), (QStringList{u"INIT"_s, u"FEED 4"_s, u"CUT 66 3"_s}));
        const MonoBitmap bitmap = EscPosDump::rasterBitmap(testLabel);
        // 8 + 62.4 + 6 + 36 + 6 + 20 + 40.8 + 6 + 8 = 193.2, rounded up.
        CO_COMPARE(bitmap.height, 194);

        // Calls the last step directly with a single line, so the ink in the first rows can only
        // be this text: 8 of margin and 50 of the line's 50.4.
        const QList<RasterLine> arabicLine{text(u"شاورما دجاج مع بطاطا"_s, 42, true)};
        const QByteArray arabic =
            co_await RasterLabelBuilderTestAccess::_assemble(arabicLine, rasterProfile());
        dumpIfAsked(arabic, u"arabic_line"_s);
        const auto [left, right] = blackColumns(EscPosDump::rasterBitmap(arabic), 0, 8 + 50);
        CO_VERIFY2(left > 100 && right >= 555 && right <= 567,
                   qPrintable(u"line from x %1 to %2"_s.arg(left).arg(right)));
    });
}

KORDAL_TEST_MAIN(TestRasterLabelBuilder)
#include "tst_raster_label_builder.moc"
