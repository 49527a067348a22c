/*
 * Checks what FocusedOrderOverlayModel::build makes of a ticket, a primary action state and a text
 * catalogue: info rows, method chip, ticket key, title and items heading. The table-driven tests
 * pair a _data slot, which fills named rows, with a slot of the same stem that Qt Test runs once
 * per row. Tickets start either from bareOrder(), where a test sets only the field it is about, or
 * from everyRowOrder(), which yields all six info rows. The language test installs its own
 * catalogue through AppLocalizations, the others borrow one from LocalizationHelper, and cleanup()
 * uninstalls after each run.
 */
#include "l10n/app_localizations.h"
#include "support/card_samples.h"
#include "support/test_main.h"
#include "widgets/card/localization_helper.h"
#include "widgets/overlay/focused_order_overlay_model.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Joins key, label and value in model order, so one list comparison covers presence, order and
// wording. The label brings its own colon: key "phone", label "Phone:" and value "0541234567" give
// "phone: Phone: 0541234567".
QStringList rowTexts(const FocusedOrderOverlayModel &model) {
    QStringList texts;
    for (const OverlayInfoRow &row : model.infoRows)
        texts.append(row.key + u": "_s + row.label + u" "_s + row.value);
    return texts;
}

// Sets the two ids and nothing else, so a row or chip that appears in a test comes from the field
// that test filled in.
RukOrder bareOrder() {
    return RukOrder{.invoiceId = u"INV-7"_s, .orderId = u"ord-7"_s};
}

} // namespace

class TestFocusedOrderOverlayModel : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void showsInfoRowsByCondition_data();
    void showsInfoRowsByCondition();
    void labelsFollowTheUiLanguage_data();
    void labelsFollowTheUiLanguage();
    void choosesMethodChipByExactText_data();
    void choosesMethodChipByExactText();
    void ticketKeyFallsBackToInvoiceId_data();
    void ticketKeyFallsBackToInvoiceId();
    void carriesTitleAndPrimaryState();
};

// Qt Test calls this after every data row, failed ones included, so a locale installed for one row
// cannot leak into the next.
void TestFocusedOrderOverlayModel::cleanup() {
    AppLocalizations::uninstall();
}

void TestFocusedOrderOverlayModel::showsInfoRowsByCondition_data() {
    QTest::addColumn<RukOrder>("order");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("nothing set") << bareOrder() << QStringList();
    // Texts that are assigned but empty, and a worker that exists without a name, must give no
    // row, just like fields that were never touched.
    RukOrder empties = bareOrder();
    empties.posName = empties.branchName = empties.customerName = empties.customerPhone = QString();
    empties.worker = Worker{};
    QTest::newRow("empty texts and a cashier without a name") << empties << QStringList();
    // The order of this list is part of the expectation: terminal, branch, cashier, customer,
    // phone, source.
    QTest::newRow("every row") << everyRowOrder()
                               << QStringList{
                                      u"terminal: קופה: קופה 3"_s,    u"branch: סניף: תל אביב - דיזנגוף"_s,
                                      u"cashier: קופאי: יוסי"_s,      u"customer: לקוח: דנה כהן"_s,
                                      u"phone: טלפון: 052-7654321"_s, u"source: מקור: אפליקציה"_s};
    // None of these sources may produce a source row, whatever the case or trailing blank. The
    // quotes in the row name keep that blank visible in the test log.
    for (const QString &source : {u"inmanage"_s, u"InManage"_s, u"INMANAGE "_s, u"POS"_s}) {
        RukOrder other = bareOrder();
        other.source = source;
        QTest::addRow("source \"%s\"", qPrintable(source)) << other << QStringList();
    }
    // The customer phone stays unset here, so the indexed phone alone has to bring up the row,
    // with its digits unchanged.
    RukOrder phoneInText = bareOrder();
    phoneInText.phoneIndexed = u"0541234567"_s;
    QTest::newRow("phone from the indexed phone")
        << phoneInText << QStringList{u"phone: טלפון: 0541234567"_s};
}

void TestFocusedOrderOverlayModel::showsInfoRowsByCondition() {
    QFETCH(RukOrder, order);
    QFETCH(QStringList, rows);
    QCOMPARE(rowTexts(FocusedOrderOverlayModel::build(order, {}, LocalizationHelper().catalogue())), rows);
}

void TestFocusedOrderOverlayModel::labelsFollowTheUiLanguage_data() {
    // The app column is the value of the source row, which is translated as well as its label.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("heading");

    QTest::newRow("he") << u"he_IL"_s << QStringList{u"קופה:"_s, u"סניף:"_s,  u"קופאי:"_s,
                                                     u"לקוח:"_s, u"טלפון:"_s, u"מקור:"_s}
                        << u"אפליקציה"_s << u"פריטים:"_s;
    QTest::newRow("en") << u"en_US"_s << QStringList{u"Terminal:"_s, u"Branch:"_s, u"Cashier:"_s,
                                                     u"Customer:"_s, u"Phone:"_s,  u"Source:"_s}
                        << u"App"_s << u"Items:"_s;
    QTest::newRow("ar") << u"ar_SA"_s << QStringList{u"الصندوق:"_s, u"الفرع:"_s, u"الصراف:"_s,
                                                     u"الزبون:"_s,  u"هاتف:"_s,  u"المصدر:"_s}
                        << u"تطبيق"_s << u"عدد العناصر:"_s;
}

void TestFocusedOrderOverlayModel::labelsFollowTheUiLanguage() {
    QFETCH(QString, locale);
    QFETCH(QStringList, labels);
    QFETCH(QString, app);
    QFETCH(QString, heading);
    // The returned reference is used until the end of the test, so the catalogue must stay
    // installed until cleanup() runs.
    const AppLocalizations &catalogue = AppLocalizations::install(QLocale(locale));
    const FocusedOrderOverlayModel model = FocusedOrderOverlayModel::build(everyRowOrder(), {}, catalogue);
    QStringList shown;
    for (const OverlayInfoRow &row : model.infoRows)
        shown.append(row.label);
    QCOMPARE(shown, labels);
    // Relies on the source row being last. The label comparison above leaves the test on a
    // mismatch, so last() is not reached with an empty list.
    QCOMPARE(model.infoRows.last().value, app);
    QCOMPARE(model.itemsHeading, heading);
}

void TestFocusedOrderOverlayModel::choosesMethodChipByExactText_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("icon");

    // QColor ignores the alpha byte of a QRgb value, so these six-digit numbers give opaque
    // colours.
    const QColor red(0xF44336), orange(0xFF9800), blue(0x2196F3);
    // Only the empty method has no chip. The remaining columns of this row are fillers that the
    // test never reads.
    QTest::newRow("empty") << QString() << false << QString() << QColor() << QString();
    QTest::newRow("delivery") << u"delivery"_s << true << u"משלוח"_s << red << u"delivery_dining"_s;
    QTest::newRow("takeaway") << u"takeaway"_s << true << u"טייקאווי"_s << orange << u"shopping_bag"_s;
    // Compared exactly: any other spelling is the dine-in chip.
    QTest::newRow("Delivery") << u"Delivery"_s << true << u"לשבת"_s << blue << u"restaurant"_s;
    QTest::newRow("DELIVERY") << u"DELIVERY"_s << true << u"לשבת"_s << blue << u"restaurant"_s;
    QTest::newRow("TakeAway") << u"TakeAway"_s << true << u"לשבת"_s << blue << u"restaurant"_s;
    QTest::newRow("inplace") << u"inplace"_s << true << u"לשבת"_s << blue << u"restaurant"_s;
    // A blank is not empty, so it counts as another spelling and gets the dine-in chip instead of
    // none.
    QTest::newRow("blank") << u" "_s << true << u"לשבת"_s << blue << u"restaurant"_s;
}

void TestFocusedOrderOverlayModel::choosesMethodChipByExactText() {
    QFETCH(QString, method);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(QString, icon);
    RukOrder order = bareOrder();
    order.method = method;
    // The helper is a temporary that is gone after this statement, while the model is read further
    // down, so the model must not point into anything the helper owns.
    const FocusedOrderOverlayModel model =
        FocusedOrderOverlayModel::build(order, {}, LocalizationHelper().catalogue());
    QCOMPARE(model.method.has_value(), shown);
    // Reading through an empty optional is undefined, so a row without a chip ends here.
    if (!shown)
        return;
    QCOMPARE(model.method->text, text);
    QCOMPARE(model.method->color, color);
    QCOMPARE(model.method->icon.name, icon);
}

void TestFocusedOrderOverlayModel::ticketKeyFallsBackToInvoiceId_data() {
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QString>("invoiceId");
    QTest::addColumn<QString>("key");

    QTest::newRow("order id") << u"ord-1"_s << u"INV-1"_s << u"ord-1"_s;
    QTest::newRow("empty order id") << QString() << u"INV-1"_s << u"INV-1"_s;
    // The fallback asks whether the order id is empty and does not trim it: " " stays the key
    // although an invoice id is present.
    QTest::newRow("blank order id is kept") << u" "_s << u"INV-1"_s << u" "_s;
    QTest::newRow("neither") << QString() << QString() << QString();
}

void TestFocusedOrderOverlayModel::ticketKeyFallsBackToInvoiceId() {
    QFETCH(QString, orderId);
    QFETCH(QString, invoiceId);
    QFETCH(QString, key);
    // Designated initialisers must follow the declaration order of the struct, so invoiceId comes
    // first even though the table lists orderId first.
    const RukOrder order{.invoiceId = invoiceId, .orderId = orderId};
    QCOMPARE(FocusedOrderOverlayModel::build(order, {}, LocalizationHelper().catalogue()).ticketKey, key);
}

void TestFocusedOrderOverlayModel::carriesTitleAndPrimaryState() {
    // The two flags differ, so a model that swapped them or fell back to one value for both would
    // fail the comparison.
    const OrderPrimaryActionState primary{.visible = true, .enabled = false};
    const FocusedOrderOverlayModel model =
        FocusedOrderOverlayModel::build(everyRowOrder(), primary, LocalizationHelper().catalogue());
    QCOMPARE(model.title, u"קוז #INV-20260305-0042"_s);
    QCOMPARE(model.primary, primary);
}

// The Q_OBJECT class is defined in a source file, so the moc code has to be included after it.
KORDAL_TEST_MAIN(TestFocusedOrderOverlayModel)
#include "tst_focused_order_overlay_model.moc"
