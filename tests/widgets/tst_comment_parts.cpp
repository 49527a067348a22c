#include "support/test_main.h"
#include "widgets/card/comment_parts.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

Question named(const QString &name) {
    return Question{.name = name, .alignedItems = {SubItem{.name = u"x"_s, .included = true}}};
}

QList<Question> questionsNamed(const QStringList &names) {
    QList<Question> questions;
    for (const QString &name : names)
        questions.append(named(name));
    return questions;
}

} // namespace

class TestCommentParts : public QObject {
    Q_OBJECT

private slots:
    void splitsIntoParts_data();
    void splitsIntoParts();
    void matchesQuestionsToParts_data();
    void matchesQuestionsToParts();
    void longCommentsStayLinear();
};

void TestCommentParts::splitsIntoParts_data() {
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("two lines, the first with two phrases")
        << u"בלי בצל, הרבה טחינה\nחריף"_s << QStringList{u"בלי בצל"_s, u"הרבה טחינה"_s, u"חריף"_s};
    QTest::newRow("a blank line between adds nothing")
        << u"one\n   \ntwo"_s << QStringList{u"one"_s, u"two"_s};
    QTest::newRow("a line of commas and blanks only") << u" , ,, \nsalt"_s << QStringList{u"salt"_s};
    QTest::newRow("blanks only") << u"   \n \t "_s << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("pieces are trimmed, JavaScript blanks too")
        << u"\u00A0a ,\u2003 b\r\n c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("no comma keeps the line whole")
        << u"well done please"_s << QStringList{u"well done please"_s};
}

void TestCommentParts::splitsIntoParts() {
    QFETCH(QString, comment);
    QFETCH(QStringList, parts);
    QCOMPARE(CommentParts::split(comment), parts);
}

void TestCommentParts::matchesQuestionsToParts_data() {
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QList<int>>("questionOfPart");
    QTest::addColumn<QList<int>>("unmatched");

    const QStringList three{u"בלי בצל"_s, u"מידת עשייה מלאה"_s, u"רוטב בצד"_s};
    QTest::newRow("preparation rule with the final colon")
        << three << QStringList{u"הוראות הכנה - מלאה:"_s} << QList<int>{-1, 0, -1} << QList<int>{};
    QTest::newRow("preparation rule without the colon")
        << three << QStringList{u"הוראות הכנה - רוטב"_s} << QList<int>{-1, -1, 0} << QList<int>{};
    QTest::newRow("preparation rule: the lowest part containing the text")
        << QStringList{u"רוטב חריף"_s, u"רוטב בצד"_s} << QStringList{u"הוראות הכנה - רוטב"_s}
        << QList<int>{0, -1} << QList<int>{};
    QTest::newRow("preparation text in no part and no name match: unmatched")
        << three << QStringList{u"הוראות הכנה - צלוי:"_s} << QList<int>{-1, -1, -1} << QList<int>{0};
    QTest::newRow("a final line feed is not the end of the name")
        << QStringList{u"מלאה"_s} << QStringList{u"הוראות הכנה - מלאה:\n"_s} << QList<int>{-1}
        << QList<int>{0};
    QTest::newRow("the bare marker falls to the name rule")
        << QStringList{u"a"_s, u"הוראות הכנה"_s} << QStringList{u"הוראות הכנה"_s} << QList<int>{-1, 0}
        << QList<int>{};
    QTest::newRow("name rule, case-sensitive")
        << QStringList{u"Extra Cheese"_s, u"extra sauce"_s} << QStringList{u"extra"_s} << QList<int>{-1, 0}
        << QList<int>{};
    QTest::newRow("two pluses take parts 0 and 1")
        << three << QStringList{u"+"_s, u"+"_s} << QList<int>{0, 1, -1} << QList<int>{};
    QTest::newRow("a third plus without a third part is unmatched")
        << QStringList{u"a"_s, u"b"_s} << QStringList{u"+"_s, u"+"_s, u"+"_s} << QList<int>{0, 1}
        << QList<int>{2};
    QTest::newRow("a plus replaces the name match at part 0")
        << three << QStringList{u"בצל"_s, u"+"_s} << QList<int>{1, -1, -1} << QList<int>{};
    QTest::newRow("one character never matches by name, takes the next in turn")
        << QStringList{u"xa"_s, u"b"_s} << QStringList{u"b"_s} << QList<int>{0, -1} << QList<int>{};
    QTest::newRow("two characters match by name before in turn")
        << QStringList{u"xa"_s, u"ab"_s} << QStringList{u"ab"_s} << QList<int>{-1, 0} << QList<int>{};
    QTest::newRow("empty names take parts in turn")
        << QStringList{u"a"_s, u"b"_s} << QStringList{QString(), QString()} << QList<int>{0, 1}
        << QList<int>{};
    QTest::newRow("the in-turn counter counts only its own assignments")
        << QStringList{u"אחד"_s, u"שתיים"_s} << QStringList{u"שתיים"_s, u"+"_s} << QList<int>{1, 0}
        << QList<int>{};
    QTest::newRow("no parts: every question unmatched")
        << QStringList{} << QStringList{u"+"_s, u"רוטב"_s} << QList<int>{} << QList<int>{0, 1};
}

void TestCommentParts::matchesQuestionsToParts() {
    QFETCH(QStringList, parts);
    QFETCH(QStringList, questions);
    QFETCH(QList<int>, questionOfPart);
    QFETCH(QList<int>, unmatched);
    const CommentMatch expected{questionOfPart, unmatched};
    QCOMPARE(CommentParts::match(parts, questionsNamed(questions)), expected);
}

// Thousands of commas and a 10 000-character comment split and match at once.
void TestCommentParts::longCommentsStayLinear() {
    const QString commas = QString(u',').repeated(5000) + u"a"_s + QString(u',').repeated(5000);
    QCOMPARE(CommentParts::split(commas), QStringList{u"a"_s});
    const QString longComment = u"word, "_s.repeated(1700);
    const QStringList parts = CommentParts::split(longComment);
    QCOMPARE(parts.size(), 1700);
    const CommentMatch match = CommentParts::match(parts, questionsNamed({u"+"_s, u"word"_s, u"none"_s}));
    QCOMPARE(match.questionOfPart.value(0), 1);
    QCOMPARE(match.unmatched, QList<int>{2});
}

KORDAL_TEST_MAIN(TestCommentParts)
#include "tst_comment_parts.moc"
