/*
 * Checks the plain data that RukCardContentModel::build() makes from an order, settings and a few
 * inputs, without creating a card widget. Most tests change one part of a sample order or of the
 * quiet settings, call the build() helper and compare the texts, colours, sizes and flags of the
 * returned model; the data tables hold the expected values per case. Each run starts with loaded
 * but empty translation caches, and a test that needs a certain language installs it before it
 * builds. With no language installed the card's labels are expected in Hebrew, apart from the
 * message button's tooltips. Two neighbours of the model, the filter for shown items and the
 * frame's fill, are checked here as well.
 */
#include "l10n/app_localizations.h"
#include "support/card_samples.h"
#include "support/scoped_translation_environment.h"
#include "support/test_main.h"
#include "support/translation_work.h"
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "translation/item_translation_service.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/ruk_card_content_model.h"
#include "widgets/card/ruk_card_logic.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/card/shown_items.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

using SettingsChange = std::function<void(RukCardSettings &)>;
using HeaderRow = std::function<std::optional<QString>(const RukCardContentModel &)>;
// The columns of a data table store their values by meta type, so both function types need one
// before addColumn() and QFETCH can carry them.
Q_DECLARE_METATYPE(SettingsChange)
Q_DECLARE_METATYPE(HeaderRow)

namespace {

// Every row off but the ones a test turns on.
RukCardSettings quietSettings() {
    // Turns off what would otherwise be on. The terminal, branch, cashier, customer and order time
    // rows are not named because they are expected to be off by default, which
    // showsTheRowOfEachFlag() checks before it turns one on.
    RukCardSettings settings;
    settings.showOrderId = false;
    settings.showAmount = false;
    settings.showIgulAgorot = false;
    settings.showActiveTime = false;
    settings.showIngredients = false;
    return settings;
}

// Joins the runs without a separator, so a comparison sees the text as a reader does, however it
// is cut into coloured pieces.
QString plain(const QList<TextRun> &runs) {
    QString text;
    for (const TextRun &run : runs)
        text += run.text;
    return text;
}

// The relative luminance and contrast ratio of the web's text-contrast rules.
double luminance(const QColor &color) {
    // Turns a gamma-encoded sRGB channel from 0 to 1 into linear light; the formula has a straight
    // part near black and a power curve above it. Grey 0x9E is 158 / 255 = 0.62 and comes out at
    // about 0.34. Alpha plays no part, so colours have to be made opaque first.
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    // The lighter colour goes on top, so the order of the arguments does not matter and the result
    // lies between 1 and 21. White on black is 1.05 / 0.05 = 21.
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The colour over an opaque one, as the card's fill shows over the page.
QColor over(const QColor &top, const QColor &under) {
    // Mixes each channel by the top colour's alpha: white at half alpha over black gives about 0.5
    // in all three. The alpha of the lower colour is ignored and the result is opaque, as
    // luminance() needs.
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

} // namespace

// Qt Test calls the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row with init() and cleanup() round each run.
class TestRukCardContentModel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheRowOfEachFlag_data();
    void showsTheRowOfEachFlag();
    void leavesGapsOnlyBelowRows_data();
    void leavesGapsOnlyBelowRows();
    void summaryCases_data();
    void summaryCases();
    void methodBoxPerMethod_data();
    void methodBoxPerMethod();
    void customerAndPhoneRows_data();
    void customerAndPhoneRows();
    void orderIdRowParts();
    void activeTimeReadsOnEveryCardFill_data();
    void activeTimeReadsOnEveryCardFill();
    void itemHeaderLine_data();
    void itemHeaderLine();
    void smsButtonByStatusAndSending_data();
    void smsButtonByStatusAndSending();
    void questionsInTheirColours();
    void commentInListForm();
    void commentAsParagraph();
    void ingredientsLabelWithoutIncluded();
    void shownItemsFilter_data();
    void shownItemsFilter();
    void translatorsUseTheUiLanguage_data();
    void translatorsUseTheUiLanguage();
    void primaryButtonAndOrderTime();
    void oddInputBuildsSafely();

private:
    // Readiness of the whole card is an argument here and is not worked out from the items, so a
    // test can ask for a ready card without marking a line.
    RukCardContentModel build(const RukOrder &order, const RukCardSettings &settings,
                              bool allShownReady = false, const QSet<qint64> &sending = {},
                              bool printGiven = false);

    ItemTranslationService _service;
    std::optional<ScopedItemTranslationState> _translations;
};

void TestRukCardContentModel::init() {
    // A filled cache of our own: no look-up starts a load of the translation files.
    _translations.emplace(ScopedItemTranslationState::Caches::LoadedEmpty);
}

void TestRukCardContentModel::cleanup() {
    // The Hebrew misses of the builds start additions to the Hebrew item file; they end first.
    QVERIFY(waitForTranslationWork());
    _translations.reset();
    AppLocalizations::uninstall();
}

RukCardContentModel TestRukCardContentModel::build(const RukOrder &order, const RukCardSettings &settings,
                                                   bool allShownReady, const QSet<qint64> &sending,
                                                   bool printGiven) {
    // Made anew for each call, after the test has installed its language. The primary action stays
    // at its default, so these models have no primary button.
    const RukCardTranslators translators(_service);
    const RukCardContentInputs inputs{.order = order,
                                      .shownItems = shownItemIndices(order, settings),
                                      .allShownReady = allShownReady,
                                      .settings = settings,
                                      .printOrderLabelsGiven = printGiven,
                                      .primaryAction = {},
                                      .sendingSmsItemNumbers = sending,
                                      .now = cardSampleNow()};
    return RukCardContentModel::build(inputs, translators, LocalizationHelper());
}

void TestRukCardContentModel::showsTheRowOfEachFlag_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<SettingsChange>("turnOn");
    QTest::addColumn<HeaderRow>("row");
    QTest::addColumn<QString>("expected");

    // Each flag is paired with a reader that returns the row's text, or nullopt when the row is
    // absent. One test body can so serve rows of different types.
    const SettingsChange terminal = [](RukCardSettings &s) { s.showTerminal = true; };
    const HeaderRow terminalRow = [](const RukCardContentModel &m) -> std::optional<QString> {
        return m.header.terminal ? std::optional(m.header.terminal->line.text) : std::nullopt;
    };
    const SettingsChange branch = [](RukCardSettings &s) { s.showBranch = true; };
    const HeaderRow branchRow = [](const RukCardContentModel &m) -> std::optional<QString> {
        return m.header.branch ? std::optional(m.header.branch->line.text) : std::nullopt;
    };
    const SettingsChange cashier = [](RukCardSettings &s) { s.showCashier = true; };
    const HeaderRow cashierRow = [](const RukCardContentModel &m) -> std::optional<QString> {
        return m.header.cashier ? std::optional(m.header.cashier->line.text) : std::nullopt;
    };
    const SettingsChange customer = [](RukCardSettings &s) { s.showCustomer = true; };
    // Joins name, phone label and number so that one string covers all three. The bar and the
    // space between them are put in by this reader, not by the model.
    const HeaderRow customerRow = [](const RukCardContentModel &m) -> std::optional<QString> {
        return m.header.customer ? std::optional(m.header.customer->name.text + u" | "_s +
                                                 m.header.customer->phoneLabel.text + u" "_s +
                                                 m.header.customer->phoneNumber.text)
                                 : std::nullopt;
    };
    const SettingsChange orderTime = [](RukCardSettings &s) { s.showOrderTime = true; };
    const HeaderRow orderTimeRow = [](const RukCardContentModel &m) -> std::optional<QString> {
        return m.orderTime ? std::optional(m.orderTime->text) : std::nullopt;
    };
    const SettingsChange orderId = [](RukCardSettings &s) { s.showOrderId = true; };
    // The order id row is read through its tooltip because that text changes with the language,
    // which the invoice number does not.
    const HeaderRow enlargeTooltip = [](const RukCardContentModel &m) -> std::optional<QString> {
        return m.header.orderIdRow ? std::optional(m.header.orderIdRow->enlargeTooltip) : std::nullopt;
    };

    // The labels differ by language, while names and numbers from the order are the same in each
    // entry.
    const struct {
        const char *locale;
        QString terminal, branch, cashier, customer, enlarge;
    } languages[] = {
        {"he_IL", u"קופה: קופה 3 (3 פריטים)"_s, u"סניף: תל אביב - דיזנגוף"_s, u"קופאי: יוסי"_s,
         u"לקוח: דנה כהן | טלפון: 052-7654321"_s, u"הצג קוז מוגדל"_s},
        {"en_US", u"Terminal: קופה 3 (3 Items)"_s, u"Branch: תל אביב - דיזנגוף"_s, u"Cashier: יוסי"_s,
         u"Customer: דנה כהן | Phone: 052-7654321"_s, u"Show Enlarged Ruk"_s},
        {"ar_SA", u"الصندوق: קופה 3 (3 عدد العناصر)"_s, u"الفرع: תל אביב - דיזנגוף"_s, u"الصراف: יוסי"_s,
         u"الزبون: דנה כהן | هاتف: 052-7654321"_s, u"عرض الزيك الموسع"_s},
    };
    // Three languages by six rows give 18 runs.
    for (const auto &language : languages) {
        const QString l = QString::fromLatin1(language.locale);
        QTest::addRow("%s terminal", language.locale) << l << terminal << terminalRow << language.terminal;
        QTest::addRow("%s branch", language.locale) << l << branch << branchRow << language.branch;
        QTest::addRow("%s cashier", language.locale) << l << cashier << cashierRow << language.cashier;
        QTest::addRow("%s customer", language.locale) << l << customer << customerRow << language.customer;
        QTest::addRow("%s order id", language.locale) << l << orderId << enlargeTooltip << language.enlarge;
        // The expected text is the same for all three languages: this line must not follow the
        // installed one.
        QTest::addRow("%s order time, Hebrew always", language.locale)
            << l << orderTime << orderTimeRow << u"שעת כניסה: 5/3/2026 12:18"_s;
    }
}

void TestRukCardContentModel::showsTheRowOfEachFlag() {
    QFETCH(QString, locale);
    QFETCH(SettingsChange, turnOn);
    QFETCH(HeaderRow, row);
    QFETCH(QString, expected);
    // Has to come before the first build, which reads the labels of the current language.
    AppLocalizations::install(QLocale(locale));
    const RukOrder order = everyRowOrder();
    RukCardSettings settings = quietSettings();
    // The row must be absent first; otherwise the check after turnOn() would also pass for a row
    // that is shown whatever the flag says.
    QCOMPARE(row(build(order, settings)), std::nullopt);
    turnOn(settings);
    // Compares an optional with a string, so a missing row fails the comparison instead of being
    // dereferenced.
    QCOMPARE(row(build(order, settings)), expected);
}

void TestRukCardContentModel::leavesGapsOnlyBelowRows_data() {
    QTest::addColumn<bool>("orderId");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("branch");
    QTest::addColumn<bool>("cashier");
    QTest::addColumn<bool>("customer");
    // Gaps above terminal, branch, cashier, customer: 1 gap, 0 none, -1 row absent.
    QTest::addColumn<QList<int>>("gaps");

    // The rule behind the table is that a row has a gap when some row stands above it. Here the
    // order id row is above the terminal, so all four have one.
    QTest::newRow("all rows") << true << true << true << true << true << QList<int>{1, 1, 1, 1};
    QTest::newRow("no order id row: the first row has none")
        << false << true << true << true << true << QList<int>{0, 1, 1, 1};
    // Hidden rows must not leave their gaps behind: with nothing above it, the customer row starts
    // without one.
    QTest::newRow("customer alone") << false << false << false << false << true << QList<int>{-1, -1, -1, 0};
    QTest::newRow("customer under the order id row")
        << true << false << false << false << true << QList<int>{-1, -1, -1, 1};
    // The cashier is now the first row and has no gap; the customer below it gets one.
    QTest::newRow("cashier then customer")
        << false << false << false << true << true << QList<int>{-1, -1, 0, 1};
}

void TestRukCardContentModel::leavesGapsOnlyBelowRows() {
    QFETCH(bool, orderId);
    QFETCH(bool, terminal);
    QFETCH(bool, branch);
    QFETCH(bool, cashier);
    QFETCH(bool, customer);
    QFETCH(QList<int>, gaps);
    RukCardSettings settings = quietSettings();
    settings.showOrderId = orderId;
    settings.showTerminal = terminal;
    settings.showBranch = branch;
    settings.showCashier = cashier;
    settings.showCustomer = customer;
    const RukCardHeaderModel header = build(everyRowOrder(), settings).header;
    // Takes the optional rows of the different types, since each has a gapAbove member. The flag
    // becomes 1 or 0, and -1 keeps an absent row apart from one without a gap.
    const auto gap = [](const auto &row) { return row ? int(row->gapAbove) : -1; };
    // The parentheses round the list are needed: the preprocessor would take the commas inside the
    // braces as further arguments of QCOMPARE.
    QCOMPARE(
        (QList<int>{gap(header.terminal), gap(header.branch), gap(header.cashier), gap(header.customer)}),
        gaps);
}

void TestRukCardContentModel::summaryCases_data() {
    QTest::addColumn<bool>("showAmount");
    QTest::addColumn<bool>("showRounding");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rounding");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("amountLine");
    QTest::addColumn<QString>("roundingLine");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("both off: no summary")
        << false << false << 45.5 << -0.3 << false << QString() << QString();
    // The two leading spaces belong to the expected text, and 45.5 is padded to two decimals.
    QTest::newRow("amount with two decimals and the currency")
        << true << false << 45.5 << -0.3 << true << u"  45.50 ILS"_s << QString();
    QTest::newRow("negative rounding")
        << false << true << 45.5 << -0.3 << true << QString() << u"עיגול אגורות: -0.30"_s;
    // The summary depends on the flags and not on the values. Rounding is on, so the summary
    // exists, but a rounding of 0 gives no line in it.
    QTest::newRow("zero rounding: the summary stays, empty")
        << false << true << 45.5 << 0.0 << true << QString() << QString();
    // NaN is not equal to zero, so it does not fall under the rule that drops a zero rounding.
    QTest::newRow("a rounding that is no number shows")
        << false << true << 45.5 << nan << true << QString() << u"עיגול אגורות: nan"_s;
    QTest::newRow("both lines") << true << true << 10.0 << 0.2 << true << u"  10.00 ILS"_s
                                << u"עיגול אגורות: 0.20"_s;
}

void TestRukCardContentModel::summaryCases() {
    QFETCH(bool, showAmount);
    QFETCH(bool, showRounding);
    QFETCH(double, amount);
    QFETCH(double, rounding);
    QFETCH(bool, present);
    QFETCH(QString, amountLine);
    QFETCH(QString, roundingLine);
    RukOrder order = everyRowOrder();
    order.amount = amount;
    order.igulAgorot = rounding;
    RukCardSettings settings = quietSettings();
    settings.showAmount = showAmount;
    settings.showIgulAgorot = showRounding;
    const std::optional<OrderSummaryModel> summary = build(order, settings).summary;
    QCOMPARE(summary.has_value(), present);
    // Nothing is left to compare when no summary is expected; the check above has already failed
    // the run if one was.
    if (!summary)
        return;
    // An absent line is compared as an empty string, so the table can use plain strings for both
    // columns.
    QCOMPARE(summary->amount ? summary->amount->text : QString(), amountLine);
    QCOMPARE(summary->rounding ? summary->rounding->text : QString(), roundingLine);
    if (summary->amount)
        QCOMPARE(summary->amount->weight, 700);
}

void TestRukCardContentModel::methodBoxPerMethod_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("color");

    // The method is matched without regard to case: TakeAway, DELIVERY and inplace each find their
    // box. The takeaway label stays TA even in Arabic.
    QTest::newRow("takeaway in any case, every language")
        << u"ar_SA"_s << u"TakeAway"_s << u"TA"_s << u"shopping_bag"_s << QColor(0xFF9800);
    QTest::newRow("delivery, Hebrew")
        << u"he_IL"_s << u"DELIVERY"_s << u"משלוח"_s << u"delivery_dining"_s << QColor(0xF44336);
    QTest::newRow("dine in, English")
        << u"en_US"_s << u"inplace"_s << u"Dine In"_s << u"restaurant"_s << QColor(0x2196F3);
    // Text that matches no method becomes the label unchanged, markup included, with the grey
    // colour and the info icon.
    QTest::newRow("unknown text as it came")
        << u"en_US"_s << u"Drive <b>in</b>"_s << u"Drive <b>in</b>"_s << u"info"_s << QColor(0x9E9E9E);
}

void TestRukCardContentModel::methodBoxPerMethod() {
    QFETCH(QString, locale);
    QFETCH(QString, method);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(QColor, color);
    AppLocalizations::install(QLocale(locale));
    RukOrder order = everyRowOrder();
    order.method = method;
    const std::optional<MethodBoxModel> box = build(order, quietSettings()).header.method;
    QVERIFY(box);
    QCOMPARE(box->label, label);
    QCOMPARE(box->icon.name, icon);
    QCOMPARE(box->color, color);
    QCOMPARE(box->pixelSize, 12);

    // An order without a method has no box at all, not one with an empty label.
    order.method.clear();
    QVERIFY(!build(order, quietSettings()).header.method);
}

void TestRukCardContentModel::customerAndPhoneRows_data() {
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<std::optional<QString>>("customerPhone");
    QTest::addColumn<std::optional<QString>>("phoneIndexed");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("phone");

    using Text = std::optional<QString>;
    // Text gives each value the exact type of its column. Qt Test checks the types of the streamed
    // values, and a plain string does not count as an optional one.
    QTest::newRow("not ready: grey and small")
        << Text(u"דנה"_s) << Text(u"052-7654321"_s) << Text() << false << true << u"052-7654321"_s;
    QTest::newRow("ready: green and large")
        << Text(u"דנה"_s) << Text(u"052-7654321"_s) << Text() << true << true << u"052-7654321"_s;
    // When both fields are filled, the indexed phone wins over the customer's phone.
    QTest::newRow("the indexed phone first") << Text(u"דנה"_s) << Text(u"052-7654321"_s)
                                             << Text(u"0501112222"_s) << false << true << u"0501112222"_s;
    // With both phone fields empty, the digits in the name serve as the number. The name itself is
    // still shown whole, digits included.
    QTest::newRow("a number in the name")
        << Text(u"דנה 0541234567"_s) << Text() << Text() << false << true << u"0541234567"_s;
    // When no source yields a number, the phone row stays and says so in words.
    QTest::newRow("no number: not available")
        << Text(u"דנה"_s) << Text() << Text() << false << true << u"לא זמין"_s;
    // The name decides whether the rows exist: a phone number alone does not bring them up.
    QTest::newRow("no name: no rows, no way to edit")
        << Text() << Text(u"052-7654321"_s) << Text() << false << false << QString();
    QTest::newRow("empty name: no rows")
        << Text(u""_s) << Text(u"052-7654321"_s) << Text() << true << false << QString();
}

void TestRukCardContentModel::customerAndPhoneRows() {
    QFETCH(std::optional<QString>, name);
    QFETCH(std::optional<QString>, customerPhone);
    QFETCH(std::optional<QString>, phoneIndexed);
    QFETCH(bool, ready);
    QFETCH(bool, present);
    QFETCH(QString, phone);
    RukOrder order = everyRowOrder();
    order.customerName = name;
    order.customerPhone = customerPhone;
    order.phoneIndexed = phoneIndexed;
    RukCardSettings settings = quietSettings();
    settings.showCustomer = true;
    settings.fontSize = 20;
    // ready goes in as the readiness of the whole card, while the sample order's lines stay as
    // they are. The rows are copied out of the temporary model.
    const std::optional<CustomerRowsModel> rows = build(order, settings, ready).header.customer;
    QCOMPARE(rows.has_value(), present);
    if (!rows)
        return;
    QCOMPARE(rows->editTooltip, u"הוסף/ערוך טלפון"_s);
    QCOMPARE(rows->phoneNumber.text, phone);
    // The rows that get this far all have a name in the table, so it can be dereferenced.
    QCOMPARE(rows->name.text, u"לקוח: "_s + *name);
    // At font size 20 a ready card raises the name to 34 pixels and the phone label to 26, in
    // place of the 18 used for an open one, so that the customer to be called stands out.
    if (ready) {
        QCOMPARE(rows->name.color, QColor(0x388E3C));
        QCOMPARE(rows->name.weight, 700);
        QCOMPARE(rows->name.pixelSize, 34);
        QCOMPARE(rows->phoneNumber.color, QColor(0x43A047));
        QCOMPARE(rows->phoneLabel.weight, 500);
        QCOMPARE(rows->phoneLabel.pixelSize, 26);
    } else {
        QCOMPARE(rows->name.color, QColor(0x9E9E9E));
        QCOMPARE(rows->name.pixelSize, 18);
        QCOMPARE(rows->phoneNumber.pixelSize, 18);
        QCOMPARE(rows->phoneLabel.color, QColor(0x9E9E9E));
    }
}

void TestRukCardContentModel::activeTimeReadsOnEveryCardFill_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("restored");
    // Two themes by three states of the card give six rows. The theme travels by its storage name
    // and is turned back with fromStorage(), so the column can be a plain string.
    for (const AppThemeKey theme : {AppThemeKey::hiTech, AppThemeKey::israeliNature}) {
        const QString name = AppTheme::storageName(theme);
        QTest::addRow("%s, open", qPrintable(name)) << name << false << false;
        QTest::addRow("%s, ready", qPrintable(name)) << name << true << false;
        QTest::addRow("%s, restored", qPrintable(name)) << name << false << true;
    }
}

// Text contrast of at least 4.5:1 against the card as it is painted: the theme's card colour over the
// page, or the ready and restored fills.
void TestRukCardContentModel::activeTimeReadsOnEveryCardFill() {
    QFETCH(QString, theme);
    QFETCH(bool, ready);
    QFETCH(bool, restored);
    const ThemeLook look = AppTheme::themeData(AppTheme::fromStorage(theme)).look;
    // The page shows its fill where the theme sets one, otherwise the plain page colour. It is the
    // lower layer for the card colour.
    const QColor page = look.backgroundFill.isValid() ? look.backgroundFill : look.pageBackground;
    const RukCardFrameLook frame = RukCardLogic::frameLook({.allShownReady = ready}, restored, 0);
    // An open card has no fill of its own and falls back on the theme's card colour. Either may
    // let the page through, so it is mixed with the page before the contrast is measured.
    const QColor card = over(frame.fill.value_or(look.card.color), page);
    RukOrder order = everyRowOrder();
    RukCardSettings settings = quietSettings();
    settings.showOrderId = true;
    settings.showActiveTime = true;
    // build() gets the same order and settings in all six rows, so one text colour has to be
    // legible on every fill. A change to that colour or to any of the fills can break a single
    // row.
    const QColor age = build(order, settings, false, {}, true).header.orderIdRow->activeTime->color;
    QVERIFY2(contrast(age, card) >= 4.5,
             qPrintable(u"%1 on %2: %3"_s.arg(age.name(), card.name()).arg(contrast(age, card))));
}

void TestRukCardContentModel::orderIdRowParts() {
    RukOrder order = everyRowOrder();
    RukCardSettings settings = quietSettings();
    settings.showOrderId = true;
    settings.showActiveTime = true;
    settings.labelPrinterEnabled = true;
    // Copies the row, because the model it belongs to is a temporary that ends with this
    // statement.
    OrderIdRowModel row = *build(order, settings, false, {}, true).header.orderIdRow;
    QVERIFY(row.showPrint);
    QCOMPARE(row.printTooltip, u"הדפס קוזים"_s);
    QCOMPARE(row.number.text, u"INV-20260305-0042"_s);
    QCOMPARE(row.number.pixelSize, 16);
    QVERIFY(row.showSourceMark);
    // Follows from the sample order and the fixed sample time, so a change to either one changes
    // this text.
    QCOMPARE(row.activeTime->text, u"14דק 56שנ"_s);
    QCOMPARE(row.activeTime->pixelSize, 12);

    // The print button needs two things at once: labels that can be printed and the printer
    // setting. This check removes the first and the next one the second.
    QVERIFY(!build(order, settings, false, {}, false).header.orderIdRow->showPrint);
    settings.labelPrinterEnabled = false;
    QVERIFY(!build(order, settings, false, {}, true).header.orderIdRow->showPrint);
    settings.showActiveTime = false;
    // With this source the row carries no source mark; the sample order's own source gives one, as
    // checked above.
    order.source = u"inmanage"_s;
    row = *build(order, settings).header.orderIdRow;
    QVERIFY(!row.activeTime);
    QVERIFY(!row.showSourceMark);
}

void TestRukCardContentModel::itemHeaderLine_data() {
    QTest::addColumn<bool>("showNumber");
    QTest::addColumn<std::optional<qint64>>("number");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("priceText");

    using Number = std::optional<qint64>;
    // The aliases and qint64() casts give each value the exact type of its column, which Qt Test
    // checks. The suffix with the quantity is kept even for a single piece.
    QTest::newRow("quantity 1 still shows")
        << false << Number(4) << qint64(1) << false << false << 12.0 << u"סלט x1"_s << u"12.00 ₪"_s;
    // The price shown is the total of the line, 12.5 * 2 = 25.00, and not the price of one piece.
    QTest::newRow("number in front") << true << Number(4) << qint64(2) << false << false << 12.5
                                     << u"4. סלט x2"_s << u"25.00 ₪"_s;
    // A line without a number gets no prefix, though the setting asks for one.
    QTest::newRow("number on but none")
        << true << Number() << qint64(1) << false << false << 0.0 << u"סלט x1"_s << u"0.00 ₪"_s;
    // A negative price keeps its sign through the product: -5 * 3 = -15.00.
    QTest::newRow("ready and printed")
        << false << Number(4) << qint64(3) << true << true << -5.0 << u"סלט x3"_s << u"-15.00 ₪"_s;
    QTest::newRow("quantity 0") << false << Number(4) << qint64(0) << false << false << 9.0 << u"סלט x0"_s
                                << u"0.00 ₪"_s;
    // Odd quantities are shown as they are and not corrected: -2 * 9 = -18.00, just as a quantity
    // of 0 gives x0 and 0.00.
    QTest::newRow("negative quantity")
        << false << Number(4) << qint64(-2) << false << false << 9.0 << u"סלט x-2"_s << u"-18.00 ₪"_s;
}

void TestRukCardContentModel::itemHeaderLine() {
    QFETCH(bool, showNumber);
    QFETCH(std::optional<qint64>, number);
    QFETCH(qint64, quantity);
    QFETCH(bool, ready);
    QFETCH(bool, printed);
    QFETCH(double, price);
    QFETCH(QString, name);
    QFETCH(QString, priceText);
    // The item and the order carry just the fields this test needs; the rest stay at their
    // defaults, so nothing from the sample order takes part.
    RukItem item{.id = u"item_1"_s, .name = u"סלט"_s, .quantity = quantity, .price = price};
    item.itemNumber = number;
    item.isReady = ready;
    item.rukPrinted = printed;
    const RukOrder order{.items = {item}};
    RukCardSettings settings = quietSettings();
    settings.showItemNumber = showNumber;
    const ItemLineModel line = build(order, settings).items.value(0);
    QCOMPARE(plain(line.header.name), name);
    QCOMPARE(line.header.price.text, priceText);
    QCOMPARE(line.ready, ready);
    QCOMPARE(line.header.printedMark, printed);
    QCOMPARE(line.header.printedTooltip, printed ? u"הקוז של פריט זה הודפס"_s : QString());
    // A ready line is greyed and struck out in both its name and its price, otherwise both are
    // black. The weight stays at 700 in either state.
    const QColor color = ready ? QColor(0x9E9E9E) : QColor(Qt::black);
    QCOMPARE(line.header.price.color, color);
    QCOMPARE(line.header.price.strikeOut, ready);
    QCOMPARE(line.header.name.value(0).color, color);
    QCOMPARE(line.header.name.value(0).strikeOut, ready);
    QCOMPARE(line.header.name.value(0).weight, 700);
}

void TestRukCardContentModel::smsButtonByStatusAndSending_data() {
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<bool>("sending");
    QTest::addColumn<double>("blink");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("opacity");

    using Status = std::optional<QString>;
    const QColor green(0x4CAF50), orange(0xFF9800), red(0xF44336);
    // Two blink values, two sending states and five statuses give 20 rows, and the halfway case
    // after the loops makes 21.
    for (const double v : {0.0, 1.0}) {
        for (const bool sending : {false, true}) {
            // Sending changes the icon for every status and leaves colour and tooltip to the
            // status. Each tag ends with both values, such as "failed, sending, v 1".
            const QString icon = sending ? u"hourglass_empty"_s : u"message"_s;
            const QByteArray suffix = QByteArray(sending ? ", sending" : "") + ", v " + QByteArray::number(v);
            QTest::addRow("none%s", suffix.constData())
                << Status() << sending << v << icon << green << u"Send customer SMS"_s << !sending << 1.0;
            // Pending is treated like no status: a green button that can be pressed unless a
            // message is being sent.
            QTest::addRow("pending%s", suffix.constData())
                << Status(u"pending"_s) << sending << v << icon << green << u"Send customer SMS"_s << !sending
                << 1.0;
            // The status is compared exactly: SENT in capitals is not sent and gets the look of an
            // unknown text.
            QTest::addRow("unknown text%s", suffix.constData())
                << Status(u"SENT"_s) << sending << v << icon << green << u"Send customer SMS"_s << !sending
                << 1.0;
            // Once a message is sent the button stays disabled, whether or not another is being
            // sent.
            QTest::addRow("sent%s", suffix.constData()) << Status(u"sent"_s) << sending << v << icon << orange
                                                        << u"Customer SMS sent"_s << false << 1.0;
            // Failed is the one status whose opacity follows the blink value. It can be pressed
            // again as soon as nothing is being sent.
            QTest::addRow("failed%s", suffix.constData())
                << Status(u"failed"_s) << sending << v << icon << red << u"Customer SMS failed"_s << !sending
                << (v == 0.0 ? 0.35 : 1.0);
        }
    }
    // Halfway the opacity is 0.35 + 0.65 * 0.5 = 0.675, which shows that the value is interpolated
    // and not switched between the two ends.
    QTest::newRow("failed, halfway through the blink") << Status(u"failed"_s) << false << 0.5 << u"message"_s
                                                       << red << u"Customer SMS failed"_s << true << 0.675;
}

void TestRukCardContentModel::smsButtonByStatusAndSending() {
    QFETCH(std::optional<QString>, status);
    QFETCH(bool, sending);
    QFETCH(double, blink);
    QFETCH(QString, icon);
    QFETCH(QColor, color);
    QFETCH(QString, tooltip);
    QFETCH(bool, enabled);
    QFETCH(double, opacity);
    RukItem item = cardItem(u"item_1"_s, u"סלט"_s, 10, 9);
    // A ready line, a phone on the order and the updates setting below are all in place, so every
    // row of the table has a button to look at.
    item.isReady = true;
    item.customerSmsStatus = status;
    const RukOrder order{.customerPhone = u"0521234567"_s, .items = {item}};
    RukCardSettings settings = quietSettings();
    settings.customerOrderUpdatesEnabled = true;
    // The set holds item numbers, not positions. The line stands at index 0 and its number is 9,
    // so a search by index would miss it.
    const QSet<qint64> sendingSet = sending ? QSet<qint64>{9} : QSet<qint64>{};
    const std::optional<SmsButtonModel> button =
        build(order, settings, false, sendingSet).items.value(0).header.sms;
    QVERIFY(button);
    QCOMPARE(button->icon.name, icon);
    QCOMPARE(button->color, color);
    QCOMPARE(button->tooltip, tooltip);
    QCOMPARE(button->enabled, enabled);
    QCOMPARE(button->opacity(blink), opacity);
}

void TestRukCardContentModel::questionsInTheirColours() {
    AppLocalizations::install(QLocale(u"en_US"_s));
    const RukOrder order{.items = {questionsItem()}};
    RukCardSettings settings = quietSettings();
    // At this size titles come out at 14 pixels and answers at 13.
    settings.fontSize = 16;
    const ItemBodyModel body = build(order, settings).items.value(0).body;
    QVERIFY(!body.comment);
    // The mandatory question without a chosen answer shows nothing.
    QCOMPARE(body.mandatory.size(), 1);
    const QuestionBlockModel &mandatory = body.mandatory[0];
    // The mark in front follows the installed language. The question itself stays as it came,
    // because the translation cache is empty.
    QCOMPARE(mandatory.title, u"[Mandatory] מידת עשייה:"_s);
    QCOMPARE(mandatory.color, QColor(0xF44336));
    QCOMPARE(mandatory.titlePixelSize, 14);
    QCOMPARE(mandatory.answers, (QList<AnswerLineModel>{{u"  • M"_s, QString(), QColor(0x9E9E9E), 13}}));

    QStringList titles;
    QList<QColor> colours;
    for (const QuestionBlockModel &block : body.optional) {
        titles.append(block.title);
        colours.append(block.color);
    }
    // The order of the list is part of the check. The leading space belongs to the title, which
    // lacks the mark a mandatory one has there.
    QCOMPARE(titles, (QStringList{u" סוג גבינה:"_s, u" האם תרצה תוספת?:"_s, u" הוראות הכנה - רוטב:"_s,
                                  u" שתייה:"_s}));
    // Colours stand in the same order as the titles: purple, blue, teal and blue, so two questions
    // may share one.
    QCOMPARE(colours,
             (QList<QColor>{QColor(0x9C27B0), QColor(0x2196F3), QColor(0x009688), QColor(0x2196F3)}));
    QCOMPARE(body.optional[0].answers.value(0).text, u"  • צ'דר x2"_s);
    QCOMPARE(body.optional[0].answers.value(0).price, u"+8.00 ₪"_s);
    QCOMPARE(body.optional[1].answers.size(), 2);
    // The second answer has no price; that is an empty string and not a zero amount.
    QCOMPARE(body.optional[1].answers[1].price, QString());
}

void TestRukCardContentModel::commentInListForm() {
    RukCardSettings settings = quietSettings();
    settings.showCommentsAsList = true;
    settings.redWords = {u"חריף"_s};
    settings.fontSize = 16;
    // The text is cut at commas and at line breaks, the pieces are trimmed and the empty one
    // between the two breaks is dropped, which leaves four parts.
    const RukOrder order{.items = {commentItem(u"פטה בצד, זיתים\n\nחריף, בלי כוסברה"_s)}};
    const ItemBodyModel body = build(order, settings).items.value(0).body;
    QVERIFY(body.comment);
    // A comment takes over the questions of its line: they appear inside the comment view, so both
    // lists of the body must be empty or they would show twice.
    QVERIFY(body.mandatory.isEmpty() && body.optional.isEmpty());
    const CommentViewModel &view = *body.comment;
    QVERIFY(view.asList);
    QCOMPARE(view.pixelSize, 18);
    QStringList parts;
    for (const CommentPartModel &part : view.parts)
        parts.append(plain(part.runs));
    QCOMPARE(parts, (QStringList{u"• פטה בצד"_s, u"• זיתים"_s, u"• חריף"_s, u"• בלי כוסברה"_s}));
    // Parts 0 and 1 take the two "+" questions in turn, part 2 the preparation question.
    QCOMPARE(view.parts[0].answers,
             (QList<AnswerLineModel>{{u"  - פטה"_s, u"+6.00 ₪"_s, QColor(0x9E9E9E), 13}}));
    QCOMPARE(view.parts[1].answers.value(0).text, u"  - זיתים x2"_s);
    QCOMPARE(view.parts[1].answers.value(0).price, u"+6.00 ₪"_s);
    QCOMPARE(view.parts[2].answers.value(0).color, QColor(0x009688));
    // A part that no question goes with keeps its text and has no answers below it.
    QVERIFY(view.parts[3].answers.isEmpty());
    // The colour word is red and bold inside the orange italic part.
    const QList<TextRun> &hot = view.parts[2].runs;
    // The bullet and the word are separate runs because the listed word changes colour. A part
    // without such a word has no reason to be split there.
    QCOMPARE(hot.size(), 2);
    QCOMPARE(hot[0], (TextRun{u"• "_s, QColor(0xFF9800), 500, true}));
    QCOMPARE(hot[1], (TextRun{u"חריף"_s, QColor(0xF44336), 700, true}));
    // Unmatched: the mandatory bread question (red) and the extra sauce.
    QCOMPARE(view.unmatched.size(), 2);
    QCOMPARE(view.unmatched[0].title, u"[חובה] לחם:"_s);
    QCOMPARE(view.unmatched[0].color, QColor(0xF44336));
    QCOMPARE(view.unmatched[1].title, u" רוטב נוסף:"_s);
}

void TestRukCardContentModel::commentAsParagraph() {
    RukCardSettings settings = quietSettings();
    // The listed word looks like markup. It must be found as plain text, so it is matched
    // character by character and becomes a run of its own at the start of the paragraph.
    settings.orangeWords = {u"<b>"_s};
    RukItem blanks = commentItem(u"   "_s);
    const RukOrder order{.items = {commentItem(u"<b>בלי</b>, חריף"_s), blanks}};
    const RukCardContentModel model = build(order, settings);
    // A reference into the model, which therefore has to stay alive to the end of the test. The
    // later change to the settings does not touch it.
    const CommentViewModel &view = *model.items[0].body.comment;
    QVERIFY(!view.asList);
    QCOMPARE(plain(view.paragraph), u"<b>בלי</b>, חריף"_s);
    QCOMPARE(view.paragraph.value(0).text, u"<b>"_s);
    // In paragraph form neither the parts nor the questions are filled: the comment text is all
    // the line shows.
    QVERIFY(view.parts.isEmpty() && view.unmatched.isEmpty());
    QVERIFY(model.items[0].body.mandatory.isEmpty() && model.items[0].body.optional.isEmpty());
    // A comment of blanks counts as present: only the blank paragraph shows.
    QCOMPARE(plain(model.items.value(1).body.comment->paragraph), u"   "_s);

    settings.showCommentsAsList = true;
    // Copied, because the model returned by build() ends with the statement.
    const CommentViewModel blankList = *build(order, settings).items.value(1).body.comment;
    QVERIFY(blankList.parts.isEmpty());
    // Blanks make no part, so no question can be matched and all five end up here.
    QCOMPARE(blankList.unmatched.size(), 5);
}

void TestRukCardContentModel::ingredientsLabelWithoutIncluded() {
    AppLocalizations::install(QLocale(u"ar_SA"_s));
    RukItem item = cardItem(u"item_1"_s, u"סלט"_s, 10, 1);
    // The ingredient has nothing but a name and does not count as included. The label is still
    // there, with no lines under it.
    item.ingredients = {Ingredient{.name = u"בצל"_s}};
    const RukOrder order{.items = {item, questionsItem()}};
    RukCardSettings settings = quietSettings();
    settings.showIngredients = true;
    const RukCardContentModel model = build(order, settings);
    QCOMPARE(model.items[0].body.ingredients->label.text, u"المكوّنات:"_s);
    QVERIFY(model.items[0].body.ingredients->lines.isEmpty());
    QCOMPARE(model.items[1].body.ingredients->lines.size(), 2);
    QCOMPARE(model.items[1].body.ingredients->lines[0].text, u"• חסה"_s);
    settings.showIngredients = false;
    // With the setting off the whole block is gone, label included, unlike the case above with its
    // empty list.
    QVERIFY(!build(order, settings).items[1].body.ingredients);
}

void TestRukCardContentModel::shownItemsFilter_data() {
    QTest::addColumn<bool>("hideNegative");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("everything") << false << QStringList() << QList<int>{0, 1, 2, 3, 4};
    // The line must have a total of zero or more to stay. NaN fails every such comparison, so
    // index 3 goes together with the -5 at index 2, while the 0 at index 1 stays.
    QTest::newRow("negative and NaN totals dropped, zero kept")
        << true << QStringList() << QList<int>{0, 1, 4};
    // Names are compared character by character: "Cola" hides index 0 but not "Cola " at index 4.
    // The other two entries differ by a trailing space and by case, and hide nothing.
    QTest::newRow("exact names only")
        << false << QStringList{u"Cola"_s, u"הנחה "_s, u"cola"_s} << QList<int>{1, 2, 3, 4};
    // The name removes index 0 and the totals remove 2 and 3, so the two filters add up.
    QTest::newRow("both") << true << QStringList{u"Cola"_s} << QList<int>{1, 4};
}

void TestRukCardContentModel::shownItemsFilter() {
    QFETCH(bool, hideNegative);
    QFETCH(QStringList, hidden);
    QFETCH(QList<int>, shown);
    const RukOrder order{.items = {cardItem(u"1"_s, u"Cola"_s, 8, 1), cardItem(u"2"_s, u"מים"_s, 0, 2),
                                   cardItem(u"3"_s, u"הנחה"_s, -5, 3),
                                   cardItem(u"4"_s, u"?"_s, std::numeric_limits<double>::quiet_NaN(), 4),
                                   cardItem(u"5"_s, u"Cola "_s, 8, 5)}};
    RukCardSettings settings;
    settings.hideNegativePriceItems = hideNegative;
    settings.hiddenItemNames = hidden;
    QCOMPARE(shownItemIndices(order, settings), shown);
    // Each line keeps its place in the full list.
    QList<int> indices;
    // The loop binds to a member of the returned temporary, which keeps the whole model alive for
    // the loop. Through a getter returning a reference that would not hold in C++ before C++23.
    for (const ItemLineModel &line : build(order, settings).items)
        indices.append(line.index);
    // The indices may have gaps, such as 1 and 4 in the last row. Each is the item's place in the
    // order, so it must not be used to index the model's shorter list.
    QCOMPARE(indices, shown);
}

void TestRukCardContentModel::translatorsUseTheUiLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("question");

    // An empty locale means that no language is installed, and the Hebrew entries are then used.
    QTest::newRow("no catalogue: Hebrew") << QString() << u"חומוס-he"_s << u"מידת עשייה-he"_s;
    QTest::newRow("English") << u"en_US"_s << u"Hummus"_s << u"Doneness"_s;
    QTest::newRow("Arabic") << u"ar_SA"_s << u"حمص"_s << u"مידת עשייה"_s;
}

void TestRukCardContentModel::translatorsUseTheUiLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, item);
    QFETCH(QString, question);
    if (!locale.isEmpty())
        AppLocalizations::install(QLocale(locale));
    // init() has left the shared caches loaded and empty, so the entries below are the ones a
    // look-up can find.
    ItemTranslationState &state = ItemTranslationService::sharedState();
    // The keys differ by language: for the id item_3 the Hebrew and English entries use item3 and
    // the Arabic one item_3. The question keys differ too, with a leading "item" in the first two.
    state.arbCache["he"].set(u"item3"_s, u"חומוס-he"_s);
    state.arbCache["he"].set(u"itemמידת_עשייה"_s, u"מידת עשייה-he"_s);
    state.arbCache["en"].set(u"item3"_s, u"Hummus"_s);
    state.arbCache["en"].set(u"itemמידת_עשייה"_s, u"Doneness"_s);
    state.arbCache["ar"].set(u"item_3"_s, u"حمص"_s);
    state.arbCache["ar"].set(u"מידת_עשייה"_s, u"مידת עשייה"_s);
    RukItem line = questionsItem();
    // The id, not the name, leads to the item's translation, so it has to fit the keys set above.
    line.id = u"item_3"_s;
    const RukOrder order{.items = {line}};
    const RukCardContentModel model = build(order, quietSettings());
    QCOMPARE(plain(model.items.value(0).header.name), item + u" x1"_s);
    // Just the end is compared, since the mark in front of a mandatory title changes with the
    // language.
    QVERIFY(model.items.value(0).body.mandatory.value(0).title.endsWith(question + u":"_s));
    // The service outlives a single run, so it must take on the current language with the build
    // and not keep an earlier one.
    QCOMPARE(_service.localizations(), AppLocalizations::current());
}

void TestRukCardContentModel::primaryButtonAndOrderTime() {
    RukOrder order = everyRowOrder();
    // Without this time the line falls back on another time of the order: 12:20 here, where the
    // full sample order gives 12:18.
    order.onlineUtc.reset();
    RukCardSettings settings = quietSettings();
    settings.showOrderTime = true;
    settings.fontSize = 14;
    const RukCardTranslators translators(_service);
    // Not const, and used directly in place of the build() helper, because the helper has no
    // argument for the primary action.
    RukCardContentInputs inputs{
        .order = order, .shownItems = {0}, .settings = settings, .now = cardSampleNow()};
    RukCardContentModel model = RukCardContentModel::build(inputs, translators, LocalizationHelper());
    QCOMPARE(model.orderTime->text, u"שעת כניסה: 5/3/2026 12:20"_s);
    QCOMPARE(model.orderTime->pixelSize, 13);
    // The action was left at its default, which is not visible, so the model has no button.
    QVERIFY(!model.primary);
    inputs.primaryAction = {.visible = true, .enabled = false};
    model = RukCardContentModel::build(inputs, translators, LocalizationHelper());
    // Visibility alone decides that the button exists; a disabled one is kept along with its
    // state. At font size 14 its text is 16 pixels.
    QCOMPARE(model.primary, (PrimaryButtonModel{{.visible = true, .enabled = false}, 16}));
    // The same inputs must give equal models. The content widget relies on that equality to leave
    // its children alone.
    QCOMPARE(model, RukCardContentModel::build(inputs, translators, LocalizationHelper()));
}

// 200 lines, odd quantities and totals, markup and emoji, font sizes 1 and 200: built without harm.
void TestRukCardContentModel::oddInputBuildsSafely() {
    RukOrder order = everyRowOrder();
    order.amount = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 200; ++i) {
        RukItem item = i % 2 ? questionsItem() : commentItem(u"<i>😀 spicy</i>, חריף"_s.repeated(50));
        // Quantities run through -1, 0 and 1, and each fifth price below is NaN, so the lines
        // cover negative, zero and undefined totals.
        item.quantity = i % 3 - 1;
        item.price = i % 5 == 0 ? std::numeric_limits<double>::quiet_NaN() : 3.5;
        order.items.append(item);
    }
    for (const double size : {1.0, 200.0}) {
        RukCardSettings settings;
        settings.fontSize = size;
        // The list form goes with size 200 and the paragraph with size 1, so the long comments
        // pass through both.
        settings.showCommentsAsList = size > 100;
        settings.showTerminal = settings.showCustomer = settings.showIngredients = true;
        const RukCardContentModel model = build(order, settings, true);
        // Three lines of the sample order and 200 more. None is dropped, whatever its quantity or
        // total.
        QCOMPARE(model.items.size(), 203);
        QVERIFY(model.header.terminal->line.text.contains(u"(203 "_s));
        // Small sizes stop at 1, since a text size must not fall to zero or below; at 200 the
        // badge comes out at 198.
        QCOMPARE(model.header.ready->pixelSize, size > 100 ? 198 : 1);
        // Index 4 is the loop's second line, i = 1, the first one with questions: indices 0 to 2
        // are the sample lines and 3 is a comment. Its answers stop at 1 pixel in the same way.
        QCOMPARE(model.items[4].body.mandatory.value(0).answers.value(0).pixelSize, size > 100 ? 197 : 1);
    }
}

// As the class is defined in this .cpp file, its moc output is included after it; without that the
// slots and meta object would be missing at link time.
KORDAL_TEST_MAIN(TestRukCardContentModel)
#include "tst_ruk_card_content_model.moc"
