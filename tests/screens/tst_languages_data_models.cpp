/*
 * Checks the models behind the language and data screens without building any widget. Status texts
 * per file go through a summary that decides which succeeded and words the title and counts. JSON
 * records go through a table model and are compared as the text of each cell. The export tests
 * cover the choice of folder and the closing message. Most expectations are exact user-visible
 * strings, so a change of wording in the models shows up here.
 */
#include "screens/settings/models/arb_export.h"
#include "screens/settings/models/arb_tool_result.h"
#include "screens/settings/models/data_table_model.h"
#include "support/test_main.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace LanguagesDataModelTests {

using Statuses = QList<QPair<QString, QString>>;

// Entries are set in the order given, and the map has to keep it, since the summary's rows are
// later compared with the same list by index.
OrderedMap<QString> statusMap(const Statuses &statuses) {
    OrderedMap<QString> map;
    for (const auto &[file, status] : statuses)
        map.set(file, status);
    return map;
}

// Data rows carry this small value instead of the texts themselves, which are looked up by
// reference when the test runs.
enum class Tool { download, repair, arabicRepair };

const ArbToolResult::Texts &textsOf(Tool tool) {
    switch (tool) {
    case Tool::download:
        return ArbToolResult::download();
    case Tool::repair:
        return ArbToolResult::repair();
    // The last case leaves the switch to reach the return below, so every path returns a value.
    // Without a default label, compilers can warn when a new tool is not handled.
    case Tool::arabicRepair:
        break;
    }
    return ArbToolResult::arabicRepair();
}

} // namespace LanguagesDataModelTests

using namespace LanguagesDataModelTests;

// Test data columns need types known to Qt's meta-type system. The macro has to stand at global
// scope, hence the fully qualified names.
Q_DECLARE_METATYPE(LanguagesDataModelTests::Statuses)
Q_DECLARE_METATYPE(LanguagesDataModelTests::Tool)

class TestLanguagesDataModels : public QObject {
    Q_OBJECT

private slots:
    void countsTheSuccesses_data() {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<Statuses>("statuses");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QList<bool>>("rows");
        const QString downloaded = u"הורדה והעתקה הושלמה בהצלחה"_s;
        const QString repaired = u"תוקן בהצלחה - 4 מפתחות"_s;
        // In these rows the title reports completion as soon as one file succeeded. Failures alone
        // change only the counts, as the mixed row with one success and two failures shows.
        QTest::newRow("download, all succeed")
            << Tool::download
            << Statuses{{u"app_he.arb"_s, downloaded},
                        {u"app_en.arb"_s, downloaded},
                        {u"app_ar.arb"_s, downloaded}}
            << u"סנכרון הושלם"_s << u"סיכום: 3 הצליחו, 0 נכשלו"_s << QList<bool>{true, true, true};
        QTest::newRow("download, all fail")
            << Tool::download
            << Statuses{{u"app_he.arb"_s, u"קובץ לא נמצא בשרת"_s},
                        {u"app_en.arb"_s, u"שגיאה: קוד תגובה 500"_s}}
            << u"סנכרון נכשל"_s << u"סיכום: 0 הצליחו, 2 נכשלו"_s << QList<bool>{false, false};
        // The success stands between two failures, so a summary that grouped or sorted its rows
        // would fail.
        QTest::newRow("repair, mixed, in the map's order")
            << Tool::repair
            << Statuses{{u"app_he.arb"_s, u"שגיאה: קובץ לא קיים"_s},
                        {u"app_en.arb"_s, repaired},
                        {u"app_ar.arb"_s, u"שגיאה: לא ניתן לכתוב"_s}}
            << u"תיקון הושלם"_s << u"סיכום: 1 תוקנו, 2 נכשלו"_s << QList<bool>{false, true, false};
        // Success is judged by each tool's own texts. A file that needed no repair counts as
        // repaired here, though the same status is a failure for the general repair further down.
        QTest::newRow("Arabic file that needed no repair")
            << Tool::arabicRepair << Statuses{{u"app_ar.arb"_s, u"קובץ תקין - לא נדרש תיקון"_s}}
            << u"תיקון הושלם"_s << u"סיכום: 1 תוקנו, 0 נכשלו"_s << QList<bool>{true};
        QTest::newRow("Arabic file repaired from the reference")
            << Tool::arabicRepair << Statuses{{u"app_ar.arb"_s, u"תוקן בהצלחה - הורד מחדש מ-S3"_s}}
            << u"תיקון הושלם"_s << u"סיכום: 1 תוקנו, 0 נכשלו"_s << QList<bool>{true};
        QTest::newRow("the repair does not take the Arabic healthy status")
            << Tool::repair << Statuses{{u"app_ar.arb"_s, u"קובץ תקין - לא נדרש תיקון"_s}} << u"תיקון נכשל"_s
            << u"סיכום: 0 תוקנו, 1 נכשלו"_s << QList<bool>{false};
        // With no file there is no failure either, yet the title still reports one because nothing
        // succeeded.
        QTest::newRow("nothing at all") << Tool::download << Statuses{} << u"סנכרון נכשל"_s
                                        << u"סיכום: 0 הצליחו, 0 נכשלו"_s << QList<bool>{};
    }

    void countsTheSuccesses() {
        QFETCH(Tool, tool);
        QFETCH(Statuses, statuses);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QList<bool>, rows);
        const ArbToolResult::Summary result = ArbToolResult::summarize(statusMap(statuses), textsOf(tool));
        QCOMPARE(result.title, title);
        QCOMPARE(result.summary, summary);
        QList<bool> successes;
        // File and status must come through unchanged at the same position. The loop follows the
        // result's size, so a missing row is noticed only by the comparison of the success flags
        // after it.
        for (qsizetype index = 0; index < result.rows.size(); ++index) {
            QCOMPARE(result.rows.at(index).file, statuses.at(index).first);
            QCOMPARE(result.rows.at(index).status, statuses.at(index).second);
            successes.append(result.rows.at(index).success);
        }
        QCOMPARE(successes, rows);
    }

    // Printers as the service gives them: every column's text, under the model tester.
    void printersTableReadsEachValue() {
        // The three records differ on purpose: one has all fields with a null among them, one has
        // a numeric id and a string where a boolean belongs, and one has nothing but its id.
        const QList<Json> printers{
            {{"_id", "1"},
             {"customer_id", "c9"},
             {"branch_id", nullptr},
             {"name", "Grill"},
             {"isKitchen", true},
             {"routingList", Json::array()},
             {"valid", false}},
            {{"_id", 2}, {"name", "Bar"}, {"routingList", {"B1", 7}}, {"valid", true}, {"isKitchen", "yes"}},
            {{"_id", "3"}}};
        DataTableModel model(DataTableModel::printerColumns(), printers);
        // The tester watches the model for breaches of the item model contract and reports them as
        // test failures. Being declared after the model, it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 7);
        QStringList headings;
        for (int column = 0; column < model.columnCount(); ++column)
            headings.append(model.headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headings, (QStringList{u"ID"_s, u"שם"_s, u"Routing List"_s, u"Branch ID"_s, u"Customer ID"_s,
                                        u"Valid"_s, u"Kitchen"_s}));
        // Numbers are shown as text, so id 2 gives "2" and the list of "B1" and 7 gives "B1, 7".
        // An empty or absent routing list gets a placeholder, while a null or absent plain field
        // stays blank. Only a real boolean true reads as yes: the string "yes" for the kitchen
        // gives no, and so does an absent flag.
        const QList<QStringList> expected{
            {u"1"_s, u"Grill"_s, u"(אין)"_s, QString(), u"c9"_s, u"לא"_s, u"כן"_s},
            {u"2"_s, u"Bar"_s, u"B1, 7"_s, QString(), QString(), u"כן"_s, u"לא"_s},
            {u"3"_s, QString(), u"(אין)"_s, QString(), QString(), u"לא"_s, u"לא"_s}};
        QCOMPARE(model.rowCount(), 3);
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells.append(model.index(row, column).data().toString());
            QCOMPARE(cells, expected.at(row));
        }
        // An invalid variant tells views that the cell has no icon.
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
    }

    void itemsTableHasItsColumnsAndMayBeEmpty() {
        // The columns and their headings must be there without any rows, so that an empty table
        // still shows its header.
        DataTableModel empty(DataTableModel::itemColumns(), {});
        QAbstractItemModelTester tester(&empty, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(empty.rowCount(), 0);
        QCOMPARE(empty.columnCount(), 5);
        QCOMPARE(empty.headerData(1, Qt::Horizontal).toString(), u"שם"_s);
        // The noun is passed with its own leading blank, because the count is placed directly
        // before it.
        QCOMPARE(DataTableModel::shownCount(0, u" מדפסות"_s), u"מציג 0 מדפסות"_s);
        const Json item{{"itemId", "I1"}, {"itemName", "פלאפל"}, {"routingList", {"K1", "K2"}}, {"tag", 3.5}};
        // Cells are read straight from a record and a column, without a model. The columns are
        // picked by position, so reordering them breaks these lines.
        QCOMPARE(DataTableModel::cellText(item, DataTableModel::itemColumns().at(2)), u"K1, K2"_s);
        QCOMPARE(DataTableModel::cellText(item, DataTableModel::itemColumns().at(3)), u"3.5"_s);
        // None of the record's four fields feeds the fifth column, which gives an empty string
        // rather than a placeholder.
        QCOMPARE(DataTableModel::cellText(item, DataTableModel::itemColumns().at(4)), QString());
    }

    void exportGoesToTheProfileOrTheWorkingDirectory_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("folder");
        // A profile adds a Downloads level that the working directory doesn't get. Its backslashes
        // are kept and the rest is joined with forward slashes, so the compared path mixes both.
        QTest::newRow("profile") << u"C:\\Users\\cook"_s << u"C:\\Users\\cook/Downloads/ARB_Export"_s;
        QTest::newRow("no profile") << QString() << u"/work/kitchen/ARB_Export"_s;
    }

    void exportGoesToTheProfileOrTheWorkingDirectory() {
        QFETCH(QString, profile);
        QFETCH(QString, folder);
        // The base is chosen first and the export folder appended after it: an empty profile gives
        // "/work/kitchen", then "/work/kitchen/ARB_Export".
        QCOMPARE(ArbExport::exportFolder(ArbExport::baseFolder(profile, u"/work/kitchen"_s)), folder);
        QCOMPARE(ArbExport::message({.folder = folder, .copied = 3}), u"3 קבצים יוצאו בהצלחה ל: "_s + folder);
    }
};

// The test class is defined in a source file, so the moc output has to be included after it for
// its meta-object code to be compiled.
KORDAL_TEST_MAIN(TestLanguagesDataModels)
#include "tst_languages_data_models.moc"
