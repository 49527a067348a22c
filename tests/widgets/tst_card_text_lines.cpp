#include "support/test_main.h"
#include "widgets/card/card_text_lines.h"
#include "widgets/card/item_widgets.h"
#include "widgets/kit/card_label.h"
#include "widgets/kit/rich_run_text.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(QList<CardTextRow>)
Q_DECLARE_METATYPE(CommentViewModel)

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

QList<CardTextRow> answerRows(const QList<AnswerLineModel> &answers) {
    QList<CardTextRow> rows;
    for (const AnswerLineModel &line : answers) {
        CardTextRow row{.text = {line.text, line.color, line.pixelSize}};
        if (!line.price.isEmpty())
            row.price = CardTextLine{line.price, line.color, line.pixelSize};
        rows.append(row);
    }
    return rows;
}

RichRunText *runText(const QList<TextRun> &runs, int pixelSize, QWidget *parent) {
    auto *text = new RichRunText(parent);
    text->setPixelSize(pixelSize);
    text->setRuns(runs);
    return text;
}

// The comment as a widget per part, per list of answers and per question in a column: what the
// painted comment must look and lay out like.
QWidget *commentColumn(const CommentViewModel &model, QWidget *parent) {
    auto *comment = new QWidget(parent);
    auto *column = new QVBoxLayout(comment);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);
    if (!model.asList) {
        column->addWidget(runText(model.paragraph, model.pixelSize, comment));
        return comment;
    }
    for (const CommentPartModel &part : model.parts) {
        column->addWidget(runText(part.runs, model.pixelSize, comment));
        if (!part.answers.isEmpty())
            column->addWidget(new CardTextLines(answerRows(part.answers), 0, comment));
    }
    if (!model.unmatched.isEmpty()) {
        column->addSpacing(6);
        for (const QuestionBlockModel &question : model.unmatched) {
            QList<CardTextRow> rows{{.text = {question.title, question.color, question.titlePixelSize, 600},
                                     .isolation = {BidiIsolate::Direction::fromContent}}};
            rows.append(answerRows(question.answers));
            column->addWidget(new CardTextLines(rows, 2, comment));
        }
    }
    return comment;
}

// Lays both out at each width and compares what a layout and a cook see. Layouts give neither less than
// its minimum width.
void compareAtWidths(QWidget &painted, QWidget &widgets) {
    QCOMPARE(painted.sizeHint(), widgets.sizeHint());
    QCOMPARE(painted.minimumSizeHint(), widgets.minimumSizeHint());
    const int narrowest = widgets.minimumSizeHint().width();
    for (const int width : {narrowest, narrowest + 37, 200, 320, 628}) {
        const int height = widgets.heightForWidth(width);
        QCOMPARE(painted.heightForWidth(width), height);
        widgets.resize(width, height);
        painted.resize(width, height);
        QCOMPARE(painted.grab().toImage(), widgets.grab().toImage());
    }
}

} // namespace

class TestCardTextLines : public QObject {
    Q_OBJECT

private slots:
    void laysOutAndPaintsAsItsLabels_data();
    void laysOutAndPaintsAsItsLabels();
    void namesEveryText();
    void aCommentLaysOutAndPaintsAsItsWidgets_data();
    void aCommentLaysOutAndPaintsAsItsWidgets();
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
    compareAtWidths(painted, *labelColumn(rows, topMargin, &window));
}

void TestCardTextLines::aCommentLaysOutAndPaintsAsItsWidgets_data() {
    QTest::addColumn<CommentViewModel>("model");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    const QColor grey(0x9E9E9E);
    const QList<TextRun> spicy{{u"בלי בצל, "_s}, {u"extra"_s, QColor(0xFF9800), 700}, {u" רוטב"_s}};
    CommentViewModel list{.asList = true, .pixelSize = 16};
    list.parts = {
        {.runs = spicy, .answers = {}},
        {.runs = {{u"חריף"_s, QColor(0xF44336), 700}, {u" בצד"_s}},
         .answers = {{u"  • מאוד"_s, QString(), grey, 13}, {u"  • ביצה"_s, u"+4.00 ₪"_s, grey, 13}}},
        {.runs = {{u"לארוז בנפרד, תודה ועוד הרבה מילים שלא נכנסות בשורה אחת צרה"_s, {}, 400, true}},
         .answers = {}}};
    list.unmatched = {{.title = u"מידת עשייה:"_s,
                       .color = QColor(0x2196F3),
                       .titlePixelSize = 14,
                       .answers = {{u"  • M"_s, QString(), grey, 13}}},
                      {.title = u"Extras:"_s,
                       .color = QColor(0x4CAF50),
                       .titlePixelSize = 14,
                       .answers = {{u"  • extra cheese"_s, u"+6.00 ₪"_s, grey, 13}}}};
    CommentViewModel paragraph{.asList = false, .pixelSize = 16};
    paragraph.paragraph = spicy + QList<TextRun>{{u"\nחריף בצד"_s, {}, 400, false, true}};
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        const char *side = direction == Qt::RightToLeft ? "right to left" : "left to right";
        QTest::addRow("parts, answers and questions, %s", side) << list << direction;
        QTest::addRow("one paragraph, %s", side) << paragraph << direction;
    }
}

void TestCardTextLines::aCommentLaysOutAndPaintsAsItsWidgets() {
    QFETCH(CommentViewModel, model);
    QFETCH(Qt::LayoutDirection, direction);
    QWidget window;
    window.setLayoutDirection(direction);
    ItemCommentWithQuestions painted(model, &window);
    QWidget *widgets = commentColumn(model, &window);
    compareAtWidths(painted, *widgets);
    // Squeezed below its height, the column cuts its parts as it cut their widgets.
    widgets->resize(320, widgets->heightForWidth(320) / 2);
    painted.resize(widgets->size());
    QCOMPARE(painted.grab().toImage(), widgets->grab().toImage());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&painted);
    QVERIFY(node->text(QAccessible::Name).startsWith(u"בלי בצל, extra רוטב"_s));
}

void TestCardTextLines::namesEveryText() {
    QWidget window;
    auto *lines = new CardTextLines({answer(u"  • ביצה"_s, u"+4.00 ₪"_s), answer(u"  • M"_s)}, 0, &window);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(lines);
    QCOMPARE(node->text(QAccessible::Name), u"  • ביצה +4.00 ₪\n  • M"_s);
}

KORDAL_TEST_MAIN(TestCardTextLines)
#include "tst_card_text_lines.moc"
