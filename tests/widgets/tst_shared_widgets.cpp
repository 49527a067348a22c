#include "support/test_main.h"
#include "widgets/app_fonts.h"
#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/card_icon_button.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/flow_layout.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/laid_out_text.h"
#include "widgets/kit/rich_run_text.h"
#include "widgets/toast_host.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class TestSharedWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void toastShouldHaveDefaultValue();
    void toastShowsAtTheBottomCentre();
    void newToastReplacesTheShownOne();
    void toastActionRunsOnceAndDismisses();
    void richTextShouldHaveDefaultValue();
    void richTextKeepsMarkupAsWritten();
    void richTextWrapsToItsWidth();
    void labelsMeasureAsQtLabels();
    void elidedLabelShouldHaveDefaultValue();
    void elidedLabelCutsTheLastAllowedLine();
    void laidOutTextBreaksAtItsNewlines();
    void flowLayoutWrapsAndMirrors_data();
    void flowLayoutWrapsAndMirrors();
    void everyNamedIconHasAGlyph();
    void paintedTextsAndIconsHaveTheirWordsAsName_data();
    void paintedTextsAndIconsHaveTheirWordsAsName();
};

void TestSharedWidgets::initTestCase() {
    AppFonts::install();
}

void TestSharedWidgets::toastShouldHaveDefaultValue() {
    QWidget window;
    ToastHost toast(&window);
    QCOMPARE(toast.objectName(), u"toast"_s);
    QVERIFY(!toast.isShowing());
    QCOMPARE(toast.textFormat(), Qt::PlainText);
    QCOMPARE(toast.variant(), ToastHost::Variant::plain);
    QCOMPARE(toast.duration().count(), 4000);
}

void TestSharedWidgets::toastShowsAtTheBottomCentre() {
    QWidget window;
    window.resize(1280, 800);
    auto *toast = new ToastHost(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    toast->showMessage(u"<b>נשמר</b>"_s, ToastHost::Variant::success, 3000ms);
    QVERIFY(toast->isShowing());
    QCOMPARE(toast->text(), u"<b>נשמר</b>"_s);
    QCOMPARE(toast->variant(), ToastHost::Variant::success);
    QCOMPARE(toast->duration().count(), 3000);
    QVERIFY(qAbs(toast->geometry().center().x() - 640) <= 1);
    QVERIFY(toast->geometry().bottom() < 800 && toast->geometry().bottom() > 700);
}

void TestSharedWidgets::newToastReplacesTheShownOne() {
    QWidget window;
    auto *toast = new ToastHost(&window);
    window.show();
    toast->showMessage(u"first"_s, ToastHost::Variant::plain, 50ms);
    toast->showMessage(u"second"_s, ToastHost::Variant::failure, 300ms);
    QCOMPARE(window.findChildren<ToastHost *>().size(), 1);
    QCOMPARE(toast->text(), u"second"_s);
    QCOMPARE(toast->variant(), ToastHost::Variant::failure);
    QTRY_VERIFY_WITH_TIMEOUT(!toast->isShowing(), 2000);
}

// The action sits inside the message, a tap target; a tap runs it and takes the message away, and a
// message without one shows no button.
void TestSharedWidgets::toastActionRunsOnceAndDismisses() {
    QWidget window;
    window.resize(1280, 800);
    auto *toast = new ToastHost(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int runs = 0;
    toast->showMessage(u"3 קבצים יוצאו"_s, ToastHost::Variant::plain, 5000ms,
                       {.text = u"פתח תיקייה"_s, .run = [&runs] { ++runs; }});
    QPushButton *action = toast->actionButton();
    QVERIFY(action->isVisible());
    QCOMPARE(action->accessibleName(), u"פתח תיקייה"_s);
    QVERIFY(action->height() >= 48);
    QVERIFY(toast->rect().contains(action->geometry()));
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QVERIFY(!toast->isShowing());
    toast->showMessage(u"plain"_s);
    QVERIFY(!action->isVisible());
}

void TestSharedWidgets::richTextShouldHaveDefaultValue() {
    RichRunText text;
    QVERIFY(text.runs().isEmpty());
    QVERIFY(text.plainText().isEmpty());
    QVERIFY(text.hasHeightForWidth());
}

void TestSharedWidgets::richTextKeepsMarkupAsWritten() {
    RichRunText text;
    text.setRuns({{u"<img src=x> "_s, QColor(0xF44336), 700}, {u"&amp; שווארמה"_s, {}, 400, true, true}});
    QCOMPARE(text.plainText(), u"<img src=x> &amp; שווארמה"_s);
}

void TestSharedWidgets::richTextWrapsToItsWidth() {
    RichRunText text;
    text.setPixelSize(16);
    text.setRuns({{u"חומוס with extra tahini, pickles and عمبة on the side"_s}});
    const int oneLine = text.heightForWidth(2000);
    QVERIFY(oneLine > 10);
    const int narrow = text.heightForWidth(120);
    QVERIFY2(narrow >= 2 * oneLine,
             qPrintable(u"%1 px against one line of %2 px"_s.arg(narrow).arg(oneLine)));
}

// Labels of one line share what they measure: every label still measures what a plain label of its
// text, font, alignment and margins measures, also after its margins change.
void TestSharedWidgets::labelsMeasureAsQtLabels() {
    const CardTextLine line{.text = u"בלי בצל, extra רוטב חריף בצד ולארוז בנפרד, תודה"_s, .pixelSize = 16};
    CardLabel first;
    first.apply(line);
    CardLabel second;
    second.apply(line);
    second.setContentsMargins(0, 2, 0, 0);
    for (CardLabel *label : {&first, &second}) {
        for (int pass = 0; pass < 2; ++pass) {
            QLabel plain;
            plain.setWordWrap(true);
            plain.setAlignment(label->alignment());
            plain.setFont(label->font());
            plain.setContentsMargins(label->contentsMargins());
            plain.setText(label->text());
            QCOMPARE(label->sizeHint(), plain.sizeHint());
            QCOMPARE(label->minimumSizeHint(), plain.minimumSizeHint());
            for (const int width : {80, 200, 2000})
                QCOMPARE(label->heightForWidth(width), plain.heightForWidth(width));
            label->setContentsMargins(0, 6, 0, 0);
        }
    }
}

void TestSharedWidgets::elidedLabelShouldHaveDefaultValue() {
    ElidedLabel label;
    QVERIFY(label.text().isEmpty());
    QCOMPARE(label.maximumLines(), 1);
    QVERIFY(label.hasHeightForWidth());
    QVERIFY(!label.isElided());
}

void TestSharedWidgets::elidedLabelCutsTheLastAllowedLine() {
    ElidedLabel label;
    label.setMaximumLines(2);
    label.setText(u"Schnitzel in a pita with hummus, salad, fries, pickles and a lot of amba sauce"_s);
    label.resize(150, 100);
    const QStringList lines = label.shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(QChar(0x2026)));
    QVERIFY(label.isElided());
    QCOMPARE(label.heightForWidth(150), 2 * label.fontMetrics().lineSpacing());
    label.resize(4000, 100);
    QCOMPARE(label.shownLines().size(), 1);
    QVERIFY(!label.isElided());
    QCOMPARE(label.heightForWidth(4000), label.fontMetrics().lineSpacing());
    // What it measured follows a larger font.
    const QSize before = label.sizeHint();
    QFont larger = label.font();
    larger.setPixelSize(2 * label.fontInfo().pixelSize());
    label.setFont(larger);
    QVERIFY(label.sizeHint().width() > before.width());
    QCOMPARE(label.heightForWidth(150), 2 * label.fontMetrics().lineSpacing());
    QVERIFY(label.fontMetrics().lineSpacing() > before.height());
}

void TestSharedWidgets::flowLayoutWrapsAndMirrors_data() {
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("left to right") << Qt::LeftToRight;
    QTest::newRow("right to left") << Qt::RightToLeft;
}

void TestSharedWidgets::flowLayoutWrapsAndMirrors() {
    QFETCH(Qt::LayoutDirection, direction);
    QWidget holder;
    holder.setLayoutDirection(direction);
    auto *layout = new FlowLayout(&holder, 10);
    QList<QWidget *> chips;
    for (int i = 0; i < 3; ++i) {
        auto *chip = new QWidget(&holder);
        chip->setFixedSize(100, 30);
        layout->addWidget(chip);
        chips.append(chip);
    }
    layout->setGeometry(QRect(0, 0, 250, 200));
    QCOMPARE(layout->heightForWidth(250), 70);
    const bool rightToLeft = direction == Qt::RightToLeft;
    QCOMPARE(chips[0]->geometry(), QRect(rightToLeft ? 150 : 0, 0, 100, 30));
    QCOMPARE(chips[1]->geometry(), QRect(rightToLeft ? 40 : 110, 0, 100, 30));
    QCOMPARE(chips[2]->geometry(), QRect(rightToLeft ? 150 : 0, 40, 100, 30));
}

void TestSharedWidgets::everyNamedIconHasAGlyph() {
    const QRawFont font = QRawFont::fromFont(Icons::font(24));
    QCOMPARE(font.familyName(), Icons::family());
    QSet<QString> names;
    for (const IconGlyph &icon : Icons::all()) {
        QVERIFY2(font.supportsCharacter(uint(icon.codePoint)), qPrintable(icon.name));
        names.insert(icon.name);
    }
    QCOMPARE(names.size(), Icons::all().size());
}

void TestSharedWidgets::paintedTextsAndIconsHaveTheirWordsAsName_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("words");
    QTest::addRow("elided label, Hebrew") << u"elided"_s << u"המבורגר עם צ'יפס ושתייה"_s;
    QTest::addRow("elided label, mixed") << u"elided"_s << u"Falafel plate x1 · 7"_s;
    QTest::addRow("rich text") << u"rich"_s << u"בלי בצל, extra sauce"_s;
    QTest::addRow("icon button, tooltip words") << u"icon"_s << u"הדפס"_s;
}

// Screen readers and UI automation read the accessible name: a text painted by hand shows none of
// itself otherwise, and an icon button would be named by its glyph.
void TestSharedWidgets::paintedTextsAndIconsHaveTheirWordsAsName() {
    QFETCH(QString, kind);
    QFETCH(QString, words);
    QWidget window;
    QWidget *shown = nullptr;
    if (kind == u"elided"_s) {
        auto *label = new ElidedLabel(&window);
        label->setText(words);
        shown = label;
    } else if (kind == u"rich"_s) {
        auto *text = new RichRunText(&window);
        text->setRuns({{.text = words.left(6)}, {.text = words.mid(6), .weight = 700}});
        shown = text;
    } else {
        auto *button = new CardIconButton(&window);
        button->setGlyph(Icons::print);
        button->setToolTip(words);
        shown = button;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), words);
}

// A template typed on two lines is previewed on two lines, however wide the column; its name keeps
// the text as written.
void TestSharedWidgets::laidOutTextBreaksAtItsNewlines() {
    LaidOutText text;
    text.setText(u"שלום"_s);
    const int oneLine = text.heightForWidth(1000);
    text.setText(u"שלום\nדנה"_s);
    QCOMPARE(text.heightForWidth(1000), 2 * oneLine);
    QCOMPARE(text.accessibleName(), u"שלום\nדנה"_s);
}

KORDAL_TEST_MAIN(TestSharedWidgets)
#include "tst_shared_widgets.moc"
