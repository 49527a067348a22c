/*
 * Checks the text labels down to the byte. Whole documents are compared with golden files, and the
 * smaller tests cover what one sample cannot: copies per item, unusual names, methods and
 * quantities, and the cut that ends a document. Byte comparisons of documents go through
 * sameBytes, which decides on the raw bytes and turns to tokens for its message. The edge line
 * test works on tokens from the start, so it does not depend on the formatting commands between
 * the lines.
 */
#include "escpos_dump.h"
#include "models/ruk_order.h"
#include "printer/label_builder.h"
#include "support/test_main.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The golden files were written from the documented byte lists, not saved from this code.
QByteArray golden(const QString &name) {
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR) + u'/' + name);
    // Ends the whole run, since an empty array returned here would look like a mismatch in the
    // label.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(file.fileName()));
    return file.readAll();
}

// On a mismatch both streams are printed as tokens, which is where a difference can be read.
bool sameBytes(const QByteArray &actual, const QByteArray &expected) {
    if (actual == expected)
        return true;
    // noquote keeps the line breaks and quotation marks of the dump as they are instead of
    // escaping them.
    qWarning().noquote() << "actual:\n"
                         << EscPosDump::text(actual) << "\nexpected:\n"
                         << EscPosDump::text(expected);
    return false;
}

SubItem answer(const QString &name, bool included) {
    SubItem subItem;
    subItem.name = name;
    subItem.included = included;
    return subItem;
}

// Each question has one included and one excluded answer, so the golden file fixes how both are
// treated. The comment mixes a CRLF, an empty line and blanks around its text, and the golden file
// fixes what becomes of those too.
RukItem fullItem() {
    RukItem item;
    item.name = u"פיצה"_s;
    item.quantity = 2;
    // Optional answers come first in the record so that the label shows they print after the mandatory ones.
    item.optional = {Question{u"תוספות"_s, false, {answer(u"פטריות"_s, false), answer(u"בצל"_s, true)}}};
    item.mandatory = {Question{u"גבינה?"_s, true, {answer(u"גבינה"_s, true), answer(u"זיתים"_s, false)}}};
    item.comment = u"  בלי חריף \r\n\n   Extra hot  "_s;
    return item;
}

// Questions and comment stay at their defaults, which leaves the name and quantity as the item's
// own content.
RukItem plainItem(const QString &name, qint64 quantity) {
    RukItem item;
    item.name = name;
    item.quantity = quantity;
    return item;
}

// No customer name is set. The two items differ in name and quantity, so their labels cannot be
// mistaken for each other.
RukOrder twoItemOrder() {
    RukOrder order;
    order.invoiceId = u"INV-7"_s;
    order.method = u"takeaway"_s;
    order.items = {plainItem(u"סלט"_s, 1), plainItem(u"קפה"_s, 3)};
    return order;
}

const PrinterProfile &profile(const char *id) {
    return PrinterProfile::fromId(QString::fromLatin1(id));
}

} // namespace

class TestLabelBuilder : public QObject {
    Q_OBJECT

private slots:
    void documentsMatchGoldenFiles_data();
    void documentsMatchGoldenFiles();
    void orderRepeatsEachItemLabel_data();
    void orderRepeatsEachItemLabel();
    void itemLabelEdgeLines_data();
    void itemLabelEdgeLines();
    void cutBytesPerProfile_data();
    void cutBytesPerProfile();
    void methodLabel_data();
    void methodLabel();
};

void TestLabelBuilder::documentsMatchGoldenFiles_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("goldenFile");

    QTest::newRow("full item label") << LabelBuilder::buildItemLabel(13, u"דנה"_s, fullItem(), u"delivery"_s,
                                                                     u"123"_s, profile("sewoo"))
                                     << u"item_label_full.bin"_s;
    // The name and the order number are null and "pickup" has no label of its own, so these parts
    // of the head are missing together.
    QTest::newRow("minimal item label")
        << LabelBuilder::buildItemLabel(21, QString(), plainItem(u"Tea"_s, 1), u"pickup"_s, QString(),
                                        profile("snbc"))
        << u"item_label_minimal.bin"_s;
    QTest::newRow("test label sewoo 13")
        << LabelBuilder::buildTestLabel(13, profile("sewoo")) << u"test_label_sewoo_13.bin"_s;
    // 255 is the largest code page number that fits in one byte.
    QTest::newRow("test label snbc 255")
        << LabelBuilder::buildTestLabel(255, profile("snbc")) << u"test_label_snbc_255.bin"_s;
    // The builder takes no code page, only the profile. The document is made by LabelBuilder even
    // for the raster profile, whose item labels the service prints as an image.
    QTest::newRow("diagnosis under raster")
        << LabelBuilder::buildDiagnosisLabel(profile("raster")) << u"diagnosis_raster.bin"_s;
}

void TestLabelBuilder::documentsMatchGoldenFiles() {
    QFETCH(QByteArray, document);
    QFETCH(QString, goldenFile);
    QVERIFY(sameBytes(document, golden(goldenFile)));
}

void TestLabelBuilder::orderRepeatsEachItemLabel_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<QByteArray>>("jobs");

    const QByteArray first = golden(u"order_item_1.bin"_s);
    const QByteArray second = golden(u"order_item_2.bin"_s);
    // Copies of one item stay together: three copies give 1, 1, 1, 2, 2, 2 and not 1, 2 three
    // times over. Zero and negative counts both give an empty list.
    QTest::newRow("three copies") << 3 << QList<QByteArray>{first, first, first, second, second, second};
    QTest::newRow("one copy") << 1 << QList<QByteArray>{first, second};
    QTest::newRow("no copies") << 0 << QList<QByteArray>{};
    QTest::newRow("negative copies") << -2 << QList<QByteArray>{};
}

void TestLabelBuilder::orderRepeatsEachItemLabel() {
    QFETCH(int, copies);
    QFETCH(QList<QByteArray>, jobs);
    const QList<QByteArray> built =
        LabelBuilder::buildOrderLabels(twoItemOrder(), 13, copies, profile("sewoo"));
    // A failed QCOMPARE returns from the test, so the loop below cannot read past the end of
    // built.
    QCOMPARE(built.size(), jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i)
        QVERIFY2(sameBytes(built[i], jobs[i]), qPrintable(u"job %1"_s.arg(i)));
}

// The lines between the first and the divider, and the item line, as tokens.
void TestLabelBuilder::itemLabelEdgeLines_data() {
    QTest::addColumn<QString>("customerName");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("orderNumber");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QStringList>("headTokens");
    QTest::addColumn<QString>("itemText");

    const QString blanks = u"TEXT \"   \""_s;
    // A name of three blanks is not treated as missing and keeps its line. "pickup" has no label,
    // so the order number stands alone without the " | " that joins the two for "delivery".
    QTest::newRow("blank name stays, unknown method")
        << u"   "_s << u"pickup"_s << u"123"_s << qint64(1) << QStringList{blanks, u"TEXT \"#123\""_s}
        << u"TEXT \"חלב\""_s;
    // "inplace" does have a label, but without an order number the whole line is left out and the
    // head is just the name.
    QTest::newRow("inplace without number") << u"A"_s << u"inplace"_s << QString() << qint64(0)
                                            << QStringList{u"TEXT \"A\""_s} << u"TEXT \"חלב\""_s;
    // The capital D makes the method unknown. The quantity −4 prints no count, just like 0 and 1
    // in the rows above.
    QTest::newRow("method is case-sensitive")
        << u"A"_s << u"Delivery"_s << u"9"_s << qint64(-4) << QStringList{u"TEXT \"A\""_s, u"TEXT \"#9\""_s}
        << u"TEXT \"חלב\""_s;
    // 9 000 000 000 is more than 32 bits can hold, so narrowing the quantity on its way to the
    // label would change the printed count.
    QTest::newRow("huge quantity") << u"A"_s << u"delivery"_s << u"9"_s << qint64(9'000'000'000)
                                   << QStringList{u"TEXT \"A\""_s, u"TEXT \"משלוח | #9\""_s}
                                   << u"TEXT \"חלב x9000000000\""_s;
}

void TestLabelBuilder::itemLabelEdgeLines() {
    QFETCH(QString, customerName);
    QFETCH(QString, method);
    QFETCH(QString, orderNumber);
    QFETCH(qint64, quantity);
    QFETCH(QStringList, headTokens);
    QFETCH(QString, itemText);
    const QByteArray label = LabelBuilder::buildItemLabel(13, customerName, plainItem(u"חלב"_s, quantity),
                                                          method, orderNumber, profile("sewoo"));
    // Keeping the text tokens alone makes the positions below independent of alignment, size and
    // other commands.
    QStringList texts;
    for (const QString &token : EscPosDump::tokens(label)) {
        if (token.startsWith(u"TEXT "))
            texts.append(token);
    }
    // The slice is as long as the expected head, so an extra head line passes here but fails the
    // next check, which wants the divider right behind it. With one head line the divider is text
    // 1 and the item is text 2.
    QCOMPARE(texts.mid(0, headTokens.size()), headTokens);
    QCOMPARE(texts.at(headTokens.size()), u"TEXT \"--------------------------------\""_s);
    QCOMPARE(texts.at(headTokens.size() + 1), itemText);
}

void TestLabelBuilder::cutBytesPerProfile_data() {
    QTest::addColumn<QString>("profileId");
    QTest::addColumn<QByteArray>("ending");

    // The literal is split after \x1b because 'd' is a hex digit and would be read as part of the
    // escape. Both endings feed four lines first; sewoo then gets GS V 'B' 3, and the profiles
    // below get GS V 1.
    QTest::newRow("sewoo") << u"sewoo"_s
                           << QByteArray("\x1b"
                                         "d\x04\x1dVB\x03");
    for (const char *id : {"snbc", "epson", "star", "generic", "raster"})
        QTest::newRow(id) << QString::fromLatin1(id)
                          << QByteArray("\x1b"
                                        "d\x04\x1dV\x01");
}

void TestLabelBuilder::cutBytesPerProfile() {
    QFETCH(QString, profileId);
    QFETCH(QByteArray, ending);
    const PrinterProfile &chosen = PrinterProfile::fromId(profileId);
    QVERIFY(LabelBuilder::buildTestLabel(13, chosen).endsWith(ending));
    QVERIFY(LabelBuilder::buildDiagnosisLabel(chosen).endsWith(ending));
    QVERIFY(LabelBuilder::buildItemLabel(13, {}, plainItem(u"x"_s, 1), {}, {}, chosen).endsWith(ending));
    // None of the profiles above ends with a full cut or without one, so these two modes are asked
    // for directly. The length 3 keeps the final zero byte, which a plain literal would lose.
    QCOMPARE(LabelBuilder::cutBytes(CutMode::full), QByteArray("\x1dV\x00", 3));
    QCOMPARE(LabelBuilder::cutBytes(CutMode::none), QByteArray());
}

void TestLabelBuilder::methodLabel_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("label");

    // The match is exact: neither case nor surrounding blanks are forgiven, and an unknown method
    // gives an empty string. A null and an empty QString compare equal, so the expected QString()
    // accepts either.
    QTest::newRow("delivery") << u"delivery"_s << u"משלוח"_s;
    QTest::newRow("takeaway") << u"takeaway"_s << u"לקחת"_s;
    QTest::newRow("inplace") << u"inplace"_s << u"מקום"_s;
    QTest::newRow("upper case") << u"DELIVERY"_s << QString();
    QTest::newRow("blanks around") << u" takeaway"_s << QString();
    QTest::newRow("pickup") << u"pickup"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestLabelBuilder::methodLabel() {
    QFETCH(QString, method);
    QFETCH(QString, label);
    QCOMPARE(LabelBuilder::_methodLabel(method), label);
}

KORDAL_TEST_MAIN(TestLabelBuilder)
#include "tst_label_builder.moc"
