/*
 * Pins down the built-in printer profiles: their order, the lookup by id with its fallback, and
 * the text forms of a profile and its enums. The lookup and text tests are table-driven, one run
 * per row. The expected values repeat the production table on purpose, so changing a profile's
 * code page, cut or position means changing the rows here too.
 */
#include "printer/printer_profile.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPrinterProfile : public QObject {
    Q_OBJECT

private slots:
    void profilesInDropdownOrder();
    void fromIdMatchesExactly_data();
    void fromIdMatchesExactly();
    void textForms_data();
    void textForms();
};

void TestPrinterProfile::profilesInDropdownOrder() {
    QStringList ids;
    for (const PrinterProfile &profile : PrinterProfile::all())
        ids.append(profile.id);
    // Collecting the ids into a list checks number, order and spelling in one comparison; a new
    // profile fails here until it is added.
    QCOMPARE(ids, (QStringList{u"sewoo"_s, u"snbc"_s, u"epson"_s, u"star"_s, u"generic"_s, u"raster"_s}));
    // Values are positional: brand, id, label, default code page, cut mode, render mode. The brand
    // is generic although the id is "raster", so the brand alone does not tell this profile from
    // the generic one.
    const PrinterProfile expectedRaster{
        PrinterBrand::generic,    u"raster"_s, u"עברית כתמונה — כל מדפסת (raster)"_s, 255, CutMode::partial,
        PrinterRenderMode::raster};
    QCOMPARE(PrinterProfile::all().last(), expectedRaster);
}

void TestPrinterProfile::fromIdMatchesExactly_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("defaultCodepage");
    QTest::addColumn<CutMode>("cutMode");

    // The first six rows find a profile by its own id. Only sewoo has a cut mode of its own, so
    // the cut column also shows when the fallback was taken.
    QTest::newRow("sewoo") << u"sewoo"_s << u"sewoo"_s << 13 << CutMode::partialSewoo;
    QTest::newRow("snbc") << u"snbc"_s << u"snbc"_s << 21 << CutMode::partial;
    QTest::newRow("epson") << u"epson"_s << u"epson"_s << 21 << CutMode::partial;
    QTest::newRow("star") << u"star"_s << u"star"_s << 21 << CutMode::partial;
    QTest::newRow("generic") << u"generic"_s << u"generic"_s << 13 << CutMode::partial;
    QTest::newRow("raster") << u"raster"_s << u"raster"_s << 255 << CutMode::partial;
    // From here on nothing matches: case is not folded, blanks are not trimmed, and a null string
    // is accepted. All four end at sewoo with 13 and its cut, never at an error.
    QTest::newRow("upper case") << u"SEWOO"_s << u"sewoo"_s << 13 << CutMode::partialSewoo;
    QTest::newRow("blanks around") << u" snbc "_s << u"sewoo"_s << 13 << CutMode::partialSewoo;
    QTest::newRow("empty") << QString() << u"sewoo"_s << 13 << CutMode::partialSewoo;
    QTest::newRow("unknown") << u"other"_s << u"sewoo"_s << 13 << CutMode::partialSewoo;
}

void TestPrinterProfile::fromIdMatchesExactly() {
    QFETCH(QString, id);
    QFETCH(QString, profile);
    QFETCH(int, defaultCodepage);
    QFETCH(CutMode, cutMode);
    const PrinterProfile &found = PrinterProfile::fromId(id);
    QCOMPARE(found.id, profile);
    QCOMPARE(found.defaultCodepage, defaultCodepage);
    QCOMPARE(found.cutMode, cutMode);
}

void TestPrinterProfile::textForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The texts are produced here, while the rows are built, so textForms() itself only compares
    // two strings.
    QTest::newRow("profile") << PrinterProfile::fromId(u"epson"_s).toString() << u"PrinterProfile(epson)"_s;
    QTest::newRow("brand") << enumText(PrinterBrand::generic) << u"PrinterBrand.generic"_s;
    QTest::newRow("sewoo cut") << enumText(CutMode::partialSewoo) << u"CutMode.partialSewoo"_s;
    QTest::newRow("no cut") << enumText(CutMode::none) << u"CutMode.none"_s;
    QTest::newRow("code page") << enumText(PrinterRenderMode::codePage) << u"PrinterRenderMode.codePage"_s;
    QTest::newRow("raster") << enumText(PrinterRenderMode::raster) << u"PrinterRenderMode.raster"_s;
}

void TestPrinterProfile::textForms() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

KORDAL_TEST_MAIN(TestPrinterProfile)
#include "tst_printer_profile.moc"
