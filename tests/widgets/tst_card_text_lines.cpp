#include "support/test_main.h"
#include "widgets/card/card_text_lines.h"
#include "widgets/kit/card_label.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(QList<CardTextRow>)

namespace {

// The same rows as one label per text, a price beside its text in a row: what the painted column
// must look and lay out like.
QWidget *labelColumn(const QList<CardTextRow> &rows, int topMargin, QWidget *parent) {
    auto *column = new QWidget(parent);
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, topMargin, 0, 0);
    lines->setSpacing(0);
    for (const CardTextRow &row : rows) {
        auto *text = new CardLabel(column);
        text->setIsolation(row.isolation);
        text->apply(row.text);
        if (!row.price) {
            lines->addWidget(text);
            continue;
        }
        auto *line = new QWidget(column);
        text->setParent(line);
        auto *pair = new QHBoxLayout(line);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(6);
        pair->addWidget(text, 1);
        auto *price = new CardLabel(line);
        price->setWordWrap(false);
        price->setIsolation({BidiIsolate::Direction::leftToRight});
        price->apply(*row.price);
        pair->addWidget(price, 0, Qt::AlignTop);
        lines->addWidget(line);
    }
    return column;
}

CardTextRow answer(const QString &text, const QString &price = QString()) {
    CardTextRow row{.text = {text, QColor(0x9E9E9E), 13}};
    if (!price.isEmpty())
        row.price = CardTextLine{price, QColor(0x9E9E9E), 13};
    return row;
}

} // namespace

class TestCardTextLines : public QObject {
    Q_OBJECT

private slots:
    void laysOutAndPaintsAsItsLabels_data();
    void laysOutAndPaintsAsItsLabels();
    void namesEveryText();
};

void TestCardTextLines::laysOutAndPaintsAsItsLabels_data() {
    QTest::addColumn<QList<CardTextRow>>("rows");
    QTest::addColumn<int>("topMargin");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    const QList<CardTextRow> question{
        {.text = {u"תוספות:"_s, QColor(0x2196F3), 12, 600},
         .isolation = {BidiIsolate::Direction::fromContent}},
        answer(u"  • ביצה"_s, u"+4.00 ₪"_s),
        answer(u"  • extra cheese"_s),
        answer(u"  • רוטב שום ועוד רוטב חריף מאוד מאוד עם הרבה מילים שלא נכנסות בשורה אחת של הכרטיס"_s,
               u"+12.50 ₪"_s)};
    const QList<CardTextRow> ingredients{{.text = {u"מרכיבים:"_s, QColor(), 12, 600}},
                                         {.text = {u"חסה"_s, QColor(0x4CAF50), 12}},
                                         {.text = {u"עגבניה"_s, QColor(0xF44336), 12, 400, true, true}}};
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        const char *side = direction == Qt::RightToLeft ? "right to left" : "left to right";
        QTest::addRow("a question, %s", side) << question << 2 << direction;
        QTest::addRow("answers alone, %s", side) << question.mid(1) << 0 << direction;
        QTest::addRow("ingredients, %s", side) << ingredients << 4 << direction;
    }
}

void TestCardTextLines::laysOutAndPaintsAsItsLabels() {
    QFETCH(QList<CardTextRow>, rows);
    QFETCH(int, topMargin);
    QFETCH(Qt::LayoutDirection, direction);
    QWidget window;
    window.setLayoutDirection(direction);
    CardTextLines painted(rows, topMargin, &window);
    QWidget *labels = labelColumn(rows, topMargin, &window);
    QCOMPARE(painted.sizeHint(), labels->sizeHint());
    QCOMPARE(painted.minimumSizeHint(), labels->minimumSizeHint());
    // Layouts give it no less than its minimum width.
    const int narrowest = labels->minimumSizeHint().width();
    for (const int width : {narrowest, narrowest + 37, 200, 320, 628}) {
        const int height = labels->heightForWidth(width);
        QCOMPARE(painted.heightForWidth(width), height);
        labels->resize(width, height);
        painted.resize(width, height);
        QCOMPARE(painted.grab().toImage(), labels->grab().toImage());
    }
}

void TestCardTextLines::namesEveryText() {
    QWidget window;
    auto *lines = new CardTextLines({answer(u"  • ביצה"_s, u"+4.00 ₪"_s), answer(u"  • M"_s)}, 0, &window);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(lines);
    QCOMPARE(node->text(QAccessible::Name), u"  • ביצה +4.00 ₪\n  • M"_s);
}

KORDAL_TEST_MAIN(TestCardTextLines)
#include "tst_card_text_lines.moc"
