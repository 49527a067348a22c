/*
 * Tests the repair of the three app translation files in lib/l10n. A run goes through the Hebrew,
 * English and Arabic files, cleans keys and texts, rewrites what it can read and returns one
 * status for each file in that order. The tests put files in a temporary working folder and
 * compare the statuses, the bytes on disk, the console lines and the copies kept of replaced
 * files. The grouping of similar keys and the cleaning of texts are also tested directly.
 */
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/arb_file_fixer.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString hebrewAppFile = u"lib/l10n/app_he.arb"_s;
const QString englishAppFile = u"lib/l10n/app_en.arb"_s;
const QString arabicAppFile = u"lib/l10n/app_ar.arb"_s;

// Joins each file with its status in map order, so a comparison also checks the order in which
// files are reported.
QStringList statusesOf(const OrderedMap<QString> &statuses) {
    QStringList pairs;
    for (const auto &[file, status] : statuses)
        pairs.append(file + u'=' + status);
    return pairs;
}

} // namespace

class TestArbFileFixer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void repairsTheRootSet();
    void reportsEachFileOnItsOwn_data();
    void reportsEachFileOnItsOwn();
    void touchesNothingWithoutTheFolder();
    void groupsKeysThatNormaliseAlike();
    void cleansTexts_data();
    void cleansTexts();

private:
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ConsoleCapture> _console;
};

// The fixer is called without a path, so the temporary folder has to be the working directory
// before any test writes or repairs a file.
void TestArbFileFixer::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    _folder->makeFolder(u"lib/l10n"_s);
    _console = std::make_unique<ConsoleCapture>();
}

void TestArbFileFixer::cleanup() {
    _console.reset();
    _folder.reset();
}

void TestArbFileFixer::repairsTheRootSet() {
    _folder->writeFile(hebrewAppFile, goldenFile(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/fixer/") +
                                                 u"he_before.arb"_s));
    // The byte FF can never occur in UTF-8, so this file forces the lenient reading. The Arabic
    // file is not written at all, to get the "not found" status.
    _folder->writeFile(englishAppFile, "{\"@@locale\": \"en\", \"item1\": \"a\xff b\"}");
    const std::optional<OrderedMap<QString>> first = awaitOrFail(ArbFileFixer::fixAllArbFiles());
    QVERIFY(first);
    // The key counts include "@@locale": the English file has that and "item1", which makes 2.
    const QStringList expected{u"app_he.arb=תוקן בהצלחה - 7 מפתחות"_s, u"app_en.arb=תוקן בהצלחה - 2 מפתחות"_s,
                               u"app_ar.arb=קובץ לא נמצא"_s};
    QCOMPARE(statusesOf(*first), expected);
    QCOMPARE(_folder->readFile(hebrewAppFile),
             goldenFile(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/fixer/") + u"he_after.arb"_s));
    QCOMPARE(_folder->readFile(englishAppFile),
             QByteArray("{\n  \"@@locale\": \"en\",\n  \"item1\": \"a\xef\xbf\xbd b\"\n}"));
    const QString writer = u"ArbFileFixer: "_s;
    for (
        const QString &line :
        {u"Removing duplicate key \"item_1\" (same as \"item-1\" after normalization)"_s,
         u"Removing duplicate key \"item 1\" (same as \"item-1\" after normalization)"_s,
         u"Fixed invalid key \"item-1\" -> \"item_1\""_s, u"Fixed invalid key \"1abc\" -> \"item1abc\""_s,
         u"Cleaned invalid characters from value for key \"item_2\""_s, u"Fixed app_he.arb - 7 keys"_s,
         u"UTF-8 decode failed for app_en.arb, trying with allowMalformed: FormatException: Invalid UTF-8 text"_s})
        QVERIFY2(_console->lines().contains(writer + line), qPrintable(line));
    // The replaced bytes were kept, once per file.
    const QDir folder(_folder->path(u"lib/l10n"_s));
    QCOMPARE(folder.entryList({u"*.corrupt-*"_s}, QDir::Files).size(), 2);

    // A second run finds nothing to change.
    const QByteArray hebrew = _folder->readFile(hebrewAppFile);
    const QByteArray english = _folder->readFile(englishAppFile);
    const std::optional<OrderedMap<QString>> second = awaitOrFail(ArbFileFixer::fixAllArbFiles());
    QVERIFY(second);
    // The statuses report success and the same key counts again, so they do not tell whether a
    // file was changed. The unchanged bytes and the number of kept copies, still two, do.
    QCOMPARE(statusesOf(*second), expected);
    QCOMPARE(_folder->readFile(hebrewAppFile), hebrew);
    QCOMPARE(_folder->readFile(englishAppFile), english);
    QCOMPARE(folder.entryList({u"*.corrupt-*"_s}, QDir::Files).size(), 2);
}

void TestArbFileFixer::reportsEachFileOnItsOwn_data() {
    QTest::addColumn<QByteArray>("arabic");
    QTest::addColumn<QString>("status");
    QTest::newRow("not an object")
        << QByteArray("[1, 2]")
        << u"שגיאה בפרסור JSON: FormatException: The translation file does not hold a "
           "JSON object"_s;
    QTest::newRow("not JSON") << QByteArray("{\"a\": ") << u"שגיאה בפרסור JSON: FormatException: "_s;
    // The file has one text and no locale. The fixer adds "@@locale", which gives 2 keys.
    QTest::newRow("no locale") << QByteArray("{\"item1\": \"نص\"}") << u"תוקן בהצלחה - 2 מפתחות"_s;
}

void TestArbFileFixer::reportsEachFileOnItsOwn() {
    QFETCH(QByteArray, arabic);
    QFETCH(QString, status);
    // The Hebrew file is good and the English one is missing, so each row also shows that a bad
    // Arabic file does not spoil the results of the others.
    _folder->writeFile(hebrewAppFile, "{\"@@locale\": \"he\", \"item1\": \"א\"}");
    _folder->writeFile(arabicAppFile, arabic);
    const std::optional<OrderedMap<QString>> statuses = awaitOrFail(ArbFileFixer::fixAllArbFiles());
    QVERIFY(statuses);
    QCOMPARE(*statuses->find(u"app_he.arb"_s), u"תוקן בהצלחה - 2 מפתחות"_s);
    QCOMPARE(*statuses->find(u"app_en.arb"_s), u"קובץ לא נמצא"_s);
    QVERIFY2(statuses->find(u"app_ar.arb"_s)->startsWith(status),
             qPrintable(*statuses->find(u"app_ar.arb"_s)));
    // The status begins with the Hebrew word for "error" when the file could not be parsed. Such a
    // file must keep its bytes, and the reason is also printed.
    if (status.startsWith(u"שגיאה"_s)) {
        QCOMPARE(_folder->readFile(arabicAppFile), arabic);
        QVERIFY(_console->contains(u"ArbFileFixer: Error parsing app_ar.arb: FormatException: "_s));
    } else {
        // The added locale "ar" comes first, ahead of the text that was there.
        QCOMPARE(_folder->readFile(arabicAppFile),
                 QByteArray("{\n  \"@@locale\": \"ar\",\n  \"item1\": \"نص\"\n}"));
    }
}

void TestArbFileFixer::touchesNothingWithoutTheFolder() {
    // The parent folder goes too, so the last check can show that the fixer creates no folders.
    // All three files are still reported.
    QVERIFY(QDir(_folder->path(u"lib"_s)).removeRecursively());
    const std::optional<OrderedMap<QString>> statuses = awaitOrFail(ArbFileFixer::fixAllArbFiles());
    QVERIFY(statuses);
    QCOMPARE(statusesOf(*statuses),
             (QStringList{u"app_he.arb=תיקיית l10n לא נמצאה"_s, u"app_en.arb=תיקיית l10n לא נמצאה"_s,
                          u"app_ar.arb=תיקיית l10n לא נמצאה"_s}));
    QVERIFY(!QDir(_folder->path(u"lib"_s)).exists());
}

void TestArbFileFixer::groupsKeysThatNormaliseAlike() {
    const QList<QStringList> groups = ArbFileFixer::_findSimilarKeys(
        {u"item-1"_s, u"b"_s, u"item_1"_s, u"@item-1"_s, u"@item_1"_s, u"item 1"_s, u"c"_s, u"b-"_s});
    // Groups follow the first key of each, and keys keep their input order inside a group. "b-"
    // falls together with "b", "c" has no partner and so no group, and the two "@" keys are left
    // out although they differ in the same way as the item keys.
    QCOMPARE(groups, (QList<QStringList>{{u"item-1"_s, u"item_1"_s, u"item 1"_s}, {u"b"_s, u"b-"_s}}));
}

// Control characters are removed except tab, line feed and carriage return.
void TestArbFileFixer::cleansTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("form feed and NUL") << u"a\fb"_s + QChar(0) + u"c"_s << u"abc"_s;
    QTest::newRow("tab and line breaks stay") << u"a\tb\nc\rd"_s << u"a\tb\nc\rd"_s;
    QTest::newRow("emoji stay") << u"😀 ok"_s << u"😀 ok"_s;
    // Half a surrogate pair is removed, not replaced, while the emoji above is a complete pair and
    // stays.
    QTest::newRow("lone high surrogate") << u"a"_s + QChar(0xD83D) + u"b"_s << u"ab"_s;
    QTest::newRow("lone low surrogate") << QChar(0xDE00) + u"b"_s << u"b"_s;
    QTest::newRow("escape and unit separator") << u"a\x1b\x1f"_s << u"a"_s;
}

void TestArbFileFixer::cleansTexts() {
    QFETCH(QString, text);
    QFETCH(QString, clean);
    QCOMPARE(ArbFileFixer::_cleanStringValue(text), clean);
}

KORDAL_TEST_MAIN(TestArbFileFixer)
#include "tst_arb_file_fixer.moc"
