/*
 * Checks how the flat modifier list of an intake item is turned into optional questions with
 * answers and into a free-text comment. A row gives the modifiers and the message as JSON
 * fragments; the test builds a whole item around them, reads it with RukItem::fromJson() and
 * compares a one-line description of the questions, then the comment. The order of the modifiers
 * matters, since a main choice such as an egg or a salad changes where the later ones go.
 */
#include "models/ruk_item.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// "group [answer×quantity@price; …] = question price", groups joined by " | ".
QString describe(const QList<Question> &questions) {
    QStringList groups;
    for (const Question &question : questions) {
        QStringList answers;
        for (const SubItem &answer : question.alignedItems)
            answers.append(u"%1×%2@%3"_s.arg(answer.name).arg(answer.quantity).arg(answer.price));
        // arg() writes a real number in its short form, so a price of 10 reads "10" and 7.5 reads
        // "7.5", as the expected texts have it.
        groups.append(u"%1 [%2] = %3"_s.arg(question.name, answers.join(u"; "_s)).arg(question.price));
    }
    return groups.join(u" | "_s);
}

} // namespace

class TestModifierGrouping : public QObject {
    Q_OBJECT

private slots:
    void groupsModifiers_data();
    void groupsModifiers();
};

void TestModifierGrouping::groupsModifiers_data() {
    QTest::addColumn<QByteArray>("modifiers");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("questions");
    QTest::addColumn<QString>("comment"); // "<none>" for none

    const QByteArray egg = R"({"Code": "e", "Name": "ביצה קשה", "ModifItemCode": 1})";
    const QByteArray salad = R"({"Code": "s", "Name": "סלט ירוק", "ModifItemCode": 1})";
    // After a main choice the removal becomes an answer in that choice's preparation question. Its
    // word for "without" is exchanged for another, and its price of 4 is dropped: the answer and
    // the question both cost 0.
    QTest::newRow("egg, then without")
        << "[" + egg + R"(, {"Code": "w", "Name": "ללא בצל", "ModifItemCode": 5, "Price": 4}])"
        << QByteArray(R"("msg")")
        << u"סוג הביצה [ביצה קשה×1@0] = 0 | הוראות הכנה - ביצה קשה: [בלי בצל×1@0] = 0"_s << u"msg"_s;
    // With no main choice to attach to, the removal makes no question and goes into the comment,
    // on a line below the message.
    QTest::newRow("without before any main choice")
        << QByteArray(R"([{"Code": "w", "Name": "ללא בצל", "ModifItemCode": 5}])") << QByteArray(R"("msg")")
        << QString() << u"msg\nבלי בצל"_s;
    // The bread ends the egg's hold: the kind 2 modifier after it lands in the comment and not in
    // a preparation question for the egg.
    QTest::newRow("bread clears the main choice")
        << "[" + egg + R"(, {"Code": "b", "Name": "לחם מחמצת", "ModifItemCode": 1},
                         {"Code": "o", "Name": "חלמון", "ModifItemCode": 2}])"
        << QByteArray("null") << u"סוג הביצה [ביצה קשה×1@0] = 0 | סוג הלחם [לחם מחמצת×1@0] = 0"_s
        << u"רק חלמון"_s;
    // The leading plus gives way to a word for "a lot of", and unlike a removal the instruction
    // keeps its price of 2.
    QTest::newRow("instruction for the main choice")
        << "[" + egg + R"(, {"Code": "x", "Name": "+פלפל", "ModifItemCode": 3, "Price": 2}])"
        << QByteArray("null")
        << u"סוג הביצה [ביצה קשה×1@0] = 0 | הוראות הכנה - ביצה קשה: [הרבה פלפל×1@2] = 2"_s << u"<none>"_s;
    // The first entry wins: its name and price stay and the second adds only to the quantity. The
    // question's price remains 5, not 10 or 12.
    QTest::newRow("same code twice raises the quantity")
        << QByteArray(R"([{"Code": "c", "Name": "צ'יפס", "ModifItemCode": 1, "Price": 5},
                          {"Code": "c", "Name": "צ'יפס גדול", "ModifItemCode": 1, "Price": 7}])")
        << QByteArray("null") << u"תוספות [צ'יפס×2@5] = 5"_s << u"<none>"_s;
    // The text before the colon picks the question and the trimmed text after it is the answer; a
    // lone star stands for the size here.
    QTest::newRow("star group without main choice is the size")
        << QByteArray(R"([{"Code": "z", "Name": " * : גדול", "ModifItemCode": 1}])") << QByteArray("null")
        << u"גודל [גדול×1@0] = 0"_s << u"<none>"_s;
    // The name of the salad goes into the title of the question. The price of 5 gives the paid
    // wording, while the next row with price 0 gets the free one.
    QTest::newRow("paid addition after a salad")
        << "[" + salad + R"(, {"Code": "a", "Name": "+: אבוקדו", "ModifItemCode": 1, "Price": 5}])"
        << QByteArray("null")
        << u"סוג הסלט [סלט ירוק×1@0] = 0 | האם תרצה תוספת בתשלום בסלט ירוק?: [אבוקדו×1@5] = 5"_s
        << u"<none>"_s;
    QTest::newRow("free addition after a salad")
        << "[" + salad + R"(, {"Code": "a", "Name": ": אבוקדו", "ModifItemCode": 1, "Price": 0}])"
        << QByteArray("null") << u"סוג הסלט [סלט ירוק×1@0] = 0 | האם תרצה בסלט ירוק ?: [אבוקדו×1@0] = 0"_s
        << u"<none>"_s;
    // A kind given as the text "5" is no error: the modifier goes to the general preparation
    // question.
    QTest::newRow("kind given as text")
        << QByteArray(R"([{"Code": "k", "Name": "חריף", "ModifItemCode": "5"}])") << QByteArray("null")
        << u"הכנה [חריף×1@0] = 0"_s << u"<none>"_s;
    QTest::newRow("unknown kind starting with without")
        << QByteArray(R"([{"Name": " ללא מלח", "ModifItemCode": 4}])") << QByteArray("null") << QString()
        << u"בלי מלח"_s;
    // A fractional kind is accepted too, and the text before the colon becomes the question's
    // name.
    QTest::newRow("unknown kind with a group")
        << QByteArray(R"([{"Name": "רוטב: טחינה", "ModifItemCode": 7.5}])") << QByteArray("null")
        << u"רוטב [טחינה×1@0] = 0"_s << u"<none>"_s;
    QTest::newRow("name from the code") << QByteArray(R"([{"Code": "X1", "ModifItemCode": null}])")
                                        << QByteArray("null") << u"הכנה [X1×1@0] = 0"_s << u"<none>"_s;
    // Fixes the order within the comment: the message, then the notes joined by a comma on one
    // line, then the removal on its own line. The colon after the word for "without" disappears.
    QTest::newRow("message, note and removal")
        << QByteArray(R"([{"Code": "n", "Name": "רוטב", "ModifItemCode": 8},
                          {"Code": "m", "Name": "מלח", "ModifItemCode": 3},
                          {"Code": "w", "Name": "ללא: בצל", "ModifItemCode": 5}])")
        << QByteArray(R"("msg")") << QString() << u"msg\nבצד רוטב, הרבה מלח\nבלי בצל"_s;
    // An empty message must not leave an empty first line above the note.
    QTest::newRow("empty message with a note")
        << QByteArray(R"([{"Code": "n", "Name": "רוטב", "ModifItemCode": 8}])") << QByteArray(R"("")")
        << QString() << u"בצד רוטב"_s;
    // TotalPrice steps in both when Price is null and when it is absent, and may be a number in
    // text form: 7.5 + 2.5 gives the question price 10.
    QTest::newRow("total price when the price is null")
        << QByteArray(
               R"([{"Code": "t", "Name": "תוספת גבינה", "ModifItemCode": 1, "Price": null, "TotalPrice": 7.5},
                          {"Code": "u", "Name": "תוספת זיתים", "ModifItemCode": 1, "TotalPrice": "2.5"}])")
        << QByteArray("null") << u"תוספות לבחירה [תוספת גבינה×1@7.5; תוספת זיתים×1@2.5] = 10"_s
        << u"<none>"_s;
}

void TestModifierGrouping::groupsModifiers() {
    QFETCH(QByteArray, modifiers);
    QFETCH(QByteArray, message);
    QFETCH(QString, questions);
    QFETCH(QString, comment);
    // The fragments are spliced in unquoted, so a row must supply valid JSON: the message "msg"
    // carries its own quotes and null has none.
    const QByteArray line = R"({"Code": "1", "Name": "x", "Price": 1, "Message": )" + message +
                            R"(, "Modifiers": )" + modifiers + "}";
    const RukItem item = RukItem::fromJson(parseJson(line));
    QCOMPARE(describe(item.optional), questions);
    for (const Question &question : item.optional) {
        QVERIFY(!question.mandatory);
        // Counts the distinct answers, not their quantities: the row with the same code twice has
        // one answer of quantity 2 and expects 1.
        QCOMPARE(question.selectedAnswers, question.alignedItems.size());
    }
    // The marker keeps a missing comment apart from an empty one, which would compare as empty
    // text.
    QCOMPARE(item.comment.value_or(u"<none>"_s), comment);
    QVERIFY(item.mandatory.isEmpty());
}

KORDAL_TEST_MAIN(TestModifierGrouping)
#include "tst_modifier_grouping.moc"
