/*
 * Tests the translation file routes and the display settings route, over real files in a temporary
 * working directory. Some tests call TranslationFolder directly; others send requests through the
 * server fixture and compare status, headers and exact body bytes. init() builds the directory
 * before the fixture and cleanup() drops them in the opposite order, so the server has its folder
 * for its whole life. Secrets and links planted around the two candidate folders let the lookup
 * tests show that an answer comes only from a regular file directly inside one of them. Reading
 * failures are produced by swapping the reader function, or by dropping the settings table.
 */
#include "api/api_context.h"
#include "api/handlers/arb_handlers.h"
#include "api_server_fixture.h"
#include "database/database_service.h"
#include "database/sqlite_connection.h"
#include "http/http_server_adapter.h"
#include "settings/display_settings_service.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/sql_fixture.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "translation/translation_file_store.h"
#include "translation/translation_folder.h"
#include "utils/date_time.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Written into each file that must stay out of reach, so one search for these bytes in an answer
// tells whether any of them was served.
const QByteArray secretBytes = "the secret beside the folder";

// Reads as the program does, except that a file named broken.arb fails as a file without read
// permission does: permissions hold back no user who can read every file, and CI runs as root.
QByteArray readAllButBroken(const QString &path) {
    // Matches on the bare file name, so it works whatever temporary directory the path lies in.
    // The error text reappears after "Exception: " in the console line and in the download answer.
    if (QFileInfo(path).fileName() == u"broken.arb")
        throw KordalError(u"Cannot open file "_s + path + u": Permission denied"_s);
    return TranslationFileStore::readBytes(path);
}

// Gives the file a fixed local time, so the "modified" text of a listing can be compared exactly:
// 7:05:03 and 250 ms becomes 2024-03-09T07:05:03.250. Call it after the content is written, since
// a later write would move the time again. A failed check here returns only from this helper, and
// the calling test goes on.
void setModified(const QString &path) {
    QFile file(path);
    // setFileTime() needs an open file, and ReadWrite keeps the content where WriteOnly would cut
    // it to zero bytes and change the listed size.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3, 250)),
                             QFileDevice::FileModificationTime));
}

// Inserts the text as it stands, with no JSON escaping, so pass only messages without quotes,
// backslashes or control characters.
QByteArray errorBody(const QString &error) {
    return u"{\"success\":false,\"error\":\""_s.toUtf8() + error.toUtf8() + "\"}";
}

// Counts instead of looking up a value, so that a header written twice shows up as 2.
int fieldCount(const HttpHeaders &headers, QByteArrayView name) {
    return int(std::count_if(
        headers.fields().begin(), headers.fields().end(),
        [name](const HttpHeaders::Field &field) { return HttpHeaders::sameName(field.first, name); }));
}

// The complete answer with its key order and number format, so 14.0 keeps its decimal. The stored
// values test replaces pieces of this text, so a piece changed here must be changed there too.
const QByteArray defaultDisplaySettings =
    R"({"success":true,"data":{"redWords":[],"greenWords":[],"blueWords":[],"orangeWords":[],)"
    R"("rukFontSize":14.0,"flexibleRukSize":false,"alwaysShowFullRuk":false,"showCommentsAsList":false,)"
    R"("hideNegativePriceItems":false,"hiddenItemNames":[],"showIngredients":true,"showTerminal":false,)"
    R"("showOrderTime":false,"showBranch":false,"showCashier":false,"showCustomer":false,"showOrderId":true,)"
    R"("showAmount":true,"showIgulAgorot":true,"showActiveTime":true,"showItemNumber":false}})";

} // namespace

class TestArbHandlers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choosesFirstFolderThatExists_data();
    void choosesFirstFolderThatExists();
    void selectsArbFilesDirectlyInFolder();
    void describesFileEntry();
    void readsEveryTextAsStored();
    void replacesMalformedUtf8AfterConsoleLine();
    void skipsFileThatCannotBeRead();
    void locatesOnlyInsideFolders_data();
    void locatesOnlyInsideFolders();

    void listsFilesOfFirstFolderOnly();
    void servesSecondFolderWhenFirstIsMissing();
    void answersEmptyFolder();
    void refusesWithoutFolder_data();
    void refusesWithoutFolder();
    void downloadsOnlyInsideFolders_data();
    void downloadsOnlyInsideFolders();
    void downloadCarriesOwnHeaders();
    void downloadFailureIsAnswered();
    void allFilesDecodeMalformedText();
    void displaySettingsGiveDefaults();
    void displaySettingsGiveStoredValues();
    void displaySettingsFailureIsAnswered();

private:
    QString path(const QString &relative) const { return _workingDirectory->path(relative); }
    void writeFile(const QString &relative, const QByteArray &bytes) const {
        _workingDirectory->writeFile(relative, bytes);
    }
    void makeFolder(const QString &relative) const { _workingDirectory->makeFolder(relative); }
    // "lib/l10n" with app_he.arb, "l10n" with only_second.arb, secrets beside and above both, and
    // links in both folders to a secret and to app_he.arb.
    void createBothFolders();

    // Needs the fixture from init(). Files may still be added inside a test, as long as they are
    // in place before the request that should see them.
    RawHttpResponse get(const QByteArray &target) const { return _fixture->send("GET", target); }

    // Declared before the fixture, so that even without cleanup() the members would be destroyed
    // fixture first.
    std::unique_ptr<TemporaryWorkingDirectory> _workingDirectory;
    std::unique_ptr<ApiServerFixture> _fixture;
};

// Qt Test runs this before each test function and again for each data row, so no row sees the
// files or links of another.
void TestArbHandlers::init() {
    _workingDirectory = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_workingDirectory->isValid());
    _fixture = std::make_unique<ApiServerFixture>();
}

void TestArbHandlers::cleanup() {
    // The server goes while its working directory still exists; the other order would pull the
    // folder away from under it.
    _fixture.reset();
    _workingDirectory.reset();
}

void TestArbHandlers::createBothFolders() {
    writeFile(u"lib/l10n/app_he.arb"_s, R"({"@@locale": "he"})");
    writeFile(u"l10n/only_second.arb"_s, R"({"@@locale": "en"})");
    // One secret for each way out: from lib/l10n, "../secret.arb" would reach the one in lib and
    // "../../secret.arb" this one, which is also a single step above l10n. The one in items stands
    // for a step down. A name that was wrongly resolved would therefore hit a real file instead of
    // passing as not found.
    writeFile(u"secret.arb"_s, secretBytes);
    writeFile(u"lib/secret.arb"_s, secretBytes);
    writeFile(u"lib/l10n/items/secret.arb"_s, secretBytes);
    // Links are no translation files, whether they lead out of the folder or stay in it.
    QVERIFY(QFile::link(path(u"secret.arb"_s), path(u"lib/l10n/linked.arb"_s)));
    // The second folder needs a link of its own, because the lookup goes on to that folder when
    // the first has no match.
    QVERIFY(QFile::link(path(u"lib/secret.arb"_s), path(u"l10n/linked_second.arb"_s)));
    QVERIFY(QFile::link(path(u"lib/l10n/app_he.arb"_s), path(u"lib/l10n/alias.arb"_s)));
}

// An empty expected path stands for no folder found.
void TestArbHandlers::choosesFirstFolderThatExists_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    QTest::newRow("both folders: lib/l10n")
        << QStringList{u"lib/l10n"_s, u"l10n"_s} << QStringList{} << u"lib/l10n"_s;
    QTest::newRow("only l10n") << QStringList{u"l10n"_s} << QStringList{} << u"l10n"_s;
    // A plain file holds the first folder's name here, so testing only that the path exists would
    // choose wrongly.
    QTest::newRow("lib/l10n is a file: l10n")
        << QStringList{u"lib"_s, u"l10n"_s} << QStringList{u"lib/l10n"_s} << u"l10n"_s;
    // Both names fail in different ways: lib has no l10n inside it, and the top-level l10n is a
    // file.
    QTest::newRow("neither") << QStringList{u"lib"_s} << QStringList{u"l10n"_s} << QString();
}

void TestArbHandlers::choosesFirstFolderThatExists() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    for (const QString &folder : folders)
        makeFolder(folder);
    for (const QString &file : files)
        writeFile(file, "{}");

    const std::optional<QString> folder = TranslationFolder::find();
    // Checked before the value is used. In the "neither" row both sides are false and the
    // comparison below is skipped, as there is no path to read.
    QCOMPARE(folder.has_value(), !expected.isEmpty());
    if (folder)
        QCOMPARE(*folder, path(expected));
}

// Each file beside app_he.arb breaks or tests one rule: a leading dot is accepted, while a capital
// suffix, a further suffix, a subfolder, a directory named like a translation file and a link are
// not.
void TestArbHandlers::selectsArbFilesDirectlyInFolder() {
    writeFile(u"l10n/app_he.arb"_s, "{}");
    writeFile(u"l10n/.hidden.arb"_s, "{}");
    writeFile(u"l10n/app_en.ARB"_s, "{}");
    writeFile(u"l10n/app_en.arb.bak"_s, "{}");
    writeFile(u"l10n/items/app_ar.arb"_s, "{}");
    makeFolder(u"l10n/folder.arb"_s);
    QVERIFY(QFile::link(path(u"l10n/app_he.arb"_s), path(u"l10n/linked.arb"_s)));

    // Compared as a list, so the order counts as well: the dot of .hidden.arb sorts before the
    // letter a.
    QStringList names;
    for (const QFileInfo &file : TranslationFolder::translationFiles(path(u"l10n"_s)))
        names << file.fileName();
    // A link is no translation file, even one to a file of the folder.
    QCOMPARE(names, (QStringList{u".hidden.arb"_s, u"app_he.arb"_s}));
}

// Pins the key order, the size in bytes (ten digits give 10), the milliseconds in the time and the
// download address made from the file name.
void TestArbHandlers::describesFileEntry() {
    writeFile(u"l10n/app_he.arb"_s, "0123456789");
    const QDateTime modified(QDate(2024, 3, 9), QTime(7, 5, 3, 250));
    QFile file(path(u"l10n/app_he.arb"_s));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    QCOMPARE(
        dumpJsonText(TranslationFolder::fileEntry(QFileInfo(path(u"l10n/app_he.arb"_s)))),
        uR"({"filename":"app_he.arb","size":10,"modified":"2024-03-09T07:05:03.250","url":"/api/arb/app_he.arb"})"_s);
}

void TestArbHandlers::readsEveryTextAsStored() {
    // Not parsed: a file that is no JSON at all is served too, byte for byte.
    writeFile(u"lib/l10n/app_he.arb"_s, u"{\"itemפלאפל\": \"פלאפל\"}\n"_s.toUtf8());
    writeFile(u"lib/l10n/notes.arb"_s, "not json");
    // Same name as the file above it in the tree. If subfolders were read, its "{}" would compete
    // for the same key.
    writeFile(u"lib/l10n/items/app_he.arb"_s, "{}");
    ConsoleCapture console;

    QCOMPARE(dumpJsonText(TranslationFolder::readAllTexts(path(u"lib/l10n"_s))),
             uR"({"app_he.arb":"{\"itemפלאפל\": \"פלאפל\"}\n","notes.arb":"not json"})"_s);
    // Valid Hebrew text must decode at the first attempt, without the console line that goes with
    // malformed bytes.
    QCOMPARE(console.lines(), QStringList());
}

void TestArbHandlers::replacesMalformedUtf8AfterConsoleLine() {
    // The literal is split because a hex escape takes every hex digit that follows: "\xffc" would
    // be one escape, not the byte 0xFF and the letter c. That byte cannot occur in valid UTF-8, so
    // strict decoding has to fail.
    writeFile(u"l10n/app_ar.arb"_s, "ab\xff"
                                    "c");
    ConsoleCapture console;

    // Only the bad byte is replaced, by a single U+FFFD; the letters on both sides survive and the
    // file stays in the result.
    QCOMPARE(dumpJsonText(TranslationFolder::readAllTexts(path(u"l10n"_s))),
             u"{\"app_ar.arb\":\"ab\uFFFDc\"}"_s);
    QCOMPARE(console.lines(), QStringList{u"ApiRoutes: UTF-8 decode failed for app_ar.arb, trying with "
                                          u"allowMalformed: FormatException: Invalid UTF-8 text"_s});
}

void TestArbHandlers::skipsFileThatCannotBeRead() {
    writeFile(u"l10n/app_he.arb"_s, "{}");
    writeFile(u"l10n/broken.arb"_s, "{}");
    // A named local, so the replacement reader stays in place to the end of the test; an unnamed
    // temporary would be gone after this statement.
    const TranslationFolder::ScopedReader reader(readAllButBroken);
    ConsoleCapture console;

    QCOMPARE(dumpJsonText(TranslationFolder::readAllTexts(path(u"l10n"_s))), uR"({"app_he.arb":"{}"})"_s);
    // One bad file costs one console line and its own entry, while the files beside it are still
    // returned.
    QCOMPARE(console.lines().size(), 1);
    QVERIFY2(console.lines().first().startsWith(u"Error reading translation file "_s +
                                                path(u"l10n/broken.arb"_s) + u": Exception: "_s),
             qPrintable(console.lines().first()));
}

// Three outcomes are told apart. InvalidName is for a name refused by its form alone, NotFound for
// an acceptable name with no regular file behind it, and only Found carries a path, given here
// relative to the working directory.
void TestArbHandlers::locatesOnlyInsideFolders_data() {
    using Outcome = TranslationFolder::Lookup::Outcome;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("expectedPath");

    QTest::newRow("in the first folder") << u"app_he.arb"_s << Outcome::Found << u"lib/l10n/app_he.arb"_s;
    QTest::newRow("only in the second folder")
        << u"only_second.arb"_s << Outcome::Found << u"l10n/only_second.arb"_s;
    // A directory that has the wanted name in the first folder must not end the search.
    QTest::newRow("folder of that name in the first, file in the second")
        << u"shadow.arb"_s << Outcome::Found << u"l10n/shadow.arb"_s;
    // Names are taken literally. The file on disk really has the characters %20 in its name, and
    // decoding them would look for "a b.arb" and miss it.
    QTest::newRow("escape kept as part of the name")
        << u"a%20b.arb"_s << Outcome::Found << u"lib/l10n/a%20b.arb"_s;
    QTest::newRow("missing") << u"missing.arb"_s << Outcome::NotFound << QString();
    // The escape %61 is the letter a, so decoding would turn this into app_he.arb, which exists.
    QTest::newRow("escaped letter not decoded") << u"%61pp_he.arb"_s << Outcome::NotFound << QString();
    // Without decoding this is an odd but acceptable name with no separator in it, so the answer
    // is NotFound and not InvalidName. The same goes for the other encoded rows.
    QTest::newRow("encoded slash") << u"..%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded slash twice") << u"..%2F..%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded dots and slash") << u"%2e%2e%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded backslash") << u"..%5Csecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("into the items subfolder") << u"items%2Fsecret.arb"_s << Outcome::NotFound << QString();
    // From here on the names hold a real separator, a colon or a NUL, or do not end in lowercase
    // .arb, and are refused whether or not such a file exists.
    QTest::newRow("dot dot slash") << u"../secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("subfolder") << u"items/secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("backslash") << u"..\\secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("absolute") << u"/tmp/secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("drive letter") << u"C:secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("colon") << u"app:he.arb"_s << Outcome::InvalidName << QString();
    // The _s literal knows its length, so the NUL and the suffix after it are kept. The name does
    // end in .arb and must be refused for the NUL.
    QTest::newRow("NUL before the suffix") << u"secret\0.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("capital suffix") << u"app_he.ARB"_s << Outcome::InvalidName << QString();
    QTest::newRow("other suffix") << u"secret.txt"_s << Outcome::InvalidName << QString();
    QTest::newRow("empty") << QString() << Outcome::InvalidName << QString();
    QTest::newRow("dot") << u"."_s << Outcome::InvalidName << QString();
    QTest::newRow("dot dot") << u".."_s << Outcome::InvalidName << QString();
}

void TestArbHandlers::locatesOnlyInsideFolders() {
    using Outcome = TranslationFolder::Lookup::Outcome;
    QFETCH(QString, name);
    QFETCH(Outcome, outcome);
    QFETCH(QString, expectedPath);
    createBothFolders();
    // A directory in the first folder and a file in the second, for the "shadow" row.
    makeFolder(u"lib/l10n/shadow.arb"_s);
    writeFile(u"l10n/shadow.arb"_s, "second");
    writeFile(u"lib/l10n/a%20b.arb"_s, "escaped");

    const TranslationFolder::Lookup lookup = TranslationFolder::locate(name);
    QCOMPARE(lookup.outcome, outcome);
    // isAcceptableName() must agree with locate(): it is false exactly for the InvalidName rows
    // and true for names that are merely not found.
    QCOMPARE(TranslationFolder::isAcceptableName(name), outcome != Outcome::InvalidName);
    if (outcome != Outcome::Found)
        return;
    QCOMPARE(lookup.path, path(expectedPath));
    // canonicalPath() resolves links and gives the directory that really holds the file, so a path
    // that only looks as if it were inside a folder would fail here.
    QVERIFY(TranslationFolder::candidateFolders().contains(QFileInfo(lookup.path).canonicalPath()));
    QVERIFY(TranslationFileStore::readBytes(lookup.path) != secretBytes);
}

// With both folders present, only_second.arb, the links and the file in items must all be absent,
// which leaves a count of 1.
void TestArbHandlers::listsFilesOfFirstFolderOnly() {
    createBothFolders();
    setModified(path(u"lib/l10n/app_he.arb"_s));

    const RawHttpResponse answer = get("/api/arb");
    QCOMPARE(answer.statusCode, 200);
    // The size is the byte length of {"@@locale": "he"}, which is 18.
    QCOMPARE(answer.body,
             R"({"success":true,"data":{"files":[{"filename":"app_he.arb","size":18,)"
             R"("modified":"2024-03-09T07:05:03.250","url":"/api/arb/app_he.arb"}],"count":1}})");
    QCOMPARE(get("/api/settings/translations").body,
             R"({"success":true,"data":{"files":{"app_he.arb":"{\"@@locale\": \"he\"}"},"count":1}})");
}

// Without lib/l10n, the listing, the combined texts and the download all have to turn to l10n.
void TestArbHandlers::servesSecondFolderWhenFirstIsMissing() {
    writeFile(u"l10n/app_en.arb"_s, "{}");
    setModified(path(u"l10n/app_en.arb"_s));

    QCOMPARE(get("/api/arb").body,
             R"({"success":true,"data":{"files":[{"filename":"app_en.arb","size":2,)"
             R"("modified":"2024-03-09T07:05:03.250","url":"/api/arb/app_en.arb"}],"count":1}})");
    QCOMPARE(get("/api/settings/translations").body,
             R"({"success":true,"data":{"files":{"app_en.arb":"{}"},"count":1}})");
    QCOMPARE(get("/api/arb/app_en.arb").body, "{}");
}

// A folder without translation files is a success, unlike having no folder at all. The empty value
// keeps its type: an array in the listing, an object where texts are keyed by file name.
void TestArbHandlers::answersEmptyFolder() {
    writeFile(u"lib/l10n/readme.txt"_s, "not a translation");
    writeFile(u"lib/l10n/items/app_he.arb"_s, "{}");

    QCOMPARE(get("/api/arb").body, R"({"success":true,"data":{"files":[],"count":0}})");
    QCOMPARE(get("/api/settings/translations").body, R"({"success":true,"data":{"files":{},"count":0}})");
}

void TestArbHandlers::refusesWithoutFolder_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("listing") << QByteArray("/api/arb");
    QTest::newRow("all files") << QByteArray("/api/settings/translations");
}

void TestArbHandlers::refusesWithoutFolder() {
    QFETCH(QByteArray, target);
    // Makes lib exist with an entry whose name only starts like the folder's, which must not count
    // as the folder.
    writeFile(u"lib/l10n.arb"_s, secretBytes);

    const RawHttpResponse answer = get(target);
    QCOMPARE(answer.statusCode, 404);
    QCOMPARE(answer.body, errorBody(u"Translation directory not found"_s));
}

// The same naming rules as in the lookup test, now seen through the server: a refused name gives
// 400, a name without a file gives 404, and a path the router does not know gives 404 with its own
// "Not Found" text.
void TestArbHandlers::downloadsOnlyInsideFolders_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    // Empty: the transport's own refusal, whose body is not this test's business.
    QTest::addColumn<QByteArray>("body");
    const QByteArray invalid = errorBody(u"Invalid filename. Must be an ARB file."_s);

    QTest::newRow("first folder") << QByteArray("/api/arb/app_he.arb") << 200
                                  << QByteArray(R"({"@@locale": "he"})");
    QTest::newRow("second folder") << QByteArray("/api/arb/only_second.arb") << 200
                                   << QByteArray(R"({"@@locale": "en"})");
    // The query is cut off before the name is checked; otherwise the name would not end in .arb.
    QTest::newRow("query ignored") << QByteArray("/api/arb/app_he.arb?x=1") << 200
                                   << QByteArray(R"({"@@locale": "he"})");
    QTest::newRow("missing") << QByteArray("/api/arb/missing.arb") << 404
                             << errorBody(u"ARB file not found: missing.arb"_s);
    QTest::newRow("link to a file outside")
        << QByteArray("/api/arb/linked.arb") << 404 << errorBody(u"ARB file not found: linked.arb"_s);
    QTest::newRow("link in the second folder to a file outside")
        << QByteArray("/api/arb/linked_second.arb") << 404
        << errorBody(u"ARB file not found: linked_second.arb"_s);
    QTest::newRow("link to a file of the folder")
        << QByteArray("/api/arb/alias.arb") << 404 << errorBody(u"ARB file not found: alias.arb"_s);
    // The error repeats the name with its escapes as sent, which shows that nothing decoded it on
    // the way.
    QTest::newRow("encoded slash") << QByteArray("/api/arb/..%2Fsecret.arb") << 404
                                   << errorBody(u"ARB file not found: ..%2Fsecret.arb"_s);
    QTest::newRow("encoded dots and slash")
        << QByteArray("/api/arb/%2e%2e%2F%2e%2e%2Fsecret.arb") << 404
        << errorBody(u"ARB file not found: %2e%2e%2F%2e%2e%2Fsecret.arb"_s);
    QTest::newRow("encoded backslash") << QByteArray("/api/arb/..%5Csecret.arb") << 404
                                       << errorBody(u"ARB file not found: ..%5Csecret.arb"_s);
    // Still the three characters %00 and not a NUL, hence 404 here, while a real NUL is an invalid
    // name in the lookup test.
    QTest::newRow("encoded NUL") << QByteArray("/api/arb/secret%00.arb") << 404
                                 << errorBody(u"ARB file not found: secret%00.arb"_s);
    // The extra slash makes one path segment too many for the download route, so the handler never
    // sees the name.
    QTest::newRow("dot dot segment: no route")
        << QByteArray("/api/arb/../secret.arb") << 404 << errorBody(u"Not Found"_s);
    QTest::newRow("absolute: no route")
        << QByteArray("/api/arb//tmp/secret.arb") << 404 << errorBody(u"Not Found"_s);
    QTest::newRow("backslash") << QByteArray("/api/arb/..\\secret.arb") << 400 << QByteArray();
    QTest::newRow("colon") << QByteArray("/api/arb/C:secret.arb") << 400 << invalid;
    QTest::newRow("capital suffix") << QByteArray("/api/arb/app_he.ARB") << 400 << invalid;
    // %2E is not turned into a dot, so the name lacks the .arb ending and is refused.
    QTest::newRow("encoded suffix") << QByteArray("/api/arb/app_he%2Earb") << 400 << invalid;
    QTest::newRow("empty name") << QByteArray("/api/arb/") << 400 << invalid;
    QTest::newRow("dot") << QByteArray("/api/arb/.") << 400 << invalid;
    // The path is not normalised: ".." arrives as a file name and is refused, instead of leading
    // up to /api.
    QTest::newRow("dot dot") << QByteArray("/api/arb/..") << 400 << invalid;
    QTest::newRow("encoded dot dot") << QByteArray("/api/arb/%2e%2e") << 400 << invalid;
}

void TestArbHandlers::downloadsOnlyInsideFolders() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    createBothFolders();

    const RawHttpResponse answer = get(target);
    QCOMPARE(answer.statusCode, status);
    if (!body.isEmpty())
        QCOMPARE(answer.body, body);
    // Checked in each row, including the one whose body is not compared.
    QVERIFY(!answer.body.contains(secretBytes));
}

void TestArbHandlers::downloadCarriesOwnHeaders() {
    // Hebrew letters take two bytes each in UTF-8, so this text has 18 characters but 23 bytes,
    // and a Content-Length counted in characters would be wrong.
    const QByteArray text = u"{\"item1\": \"חומוס\"}"_s.toUtf8();
    writeFile(u"lib/l10n/app_he.arb"_s, text);

    const RawHttpResponse answer = get("/api/arb/app_he.arb");
    QCOMPARE(answer.statusCode, 200);
    QCOMPARE(answer.headers.value("Content-Type"), "application/json");
    const QByteArray disposition = R"(attachment; filename="app_he.arb")";
    QCOMPARE(answer.headers.value("Content-Disposition"), disposition);
    // The download sets its own headers, so this makes sure the length is not sent a second time.
    QCOMPARE(fieldCount(answer.headers, "Content-Length"), 1);
    QCOMPARE(answer.headers.value("Content-Length"), QByteArray::number(text.size()));
    QCOMPARE(answer.body, text);
}

void TestArbHandlers::downloadFailureIsAnswered() {
    // The file exists and has a valid name, so the lookup succeeds and only the reading fails;
    // that is why the answer is 500 and not 404.
    writeFile(u"lib/l10n/broken.arb"_s, "{}");
    const TranslationFolder::ScopedReader reader(readAllButBroken);

    const RawHttpResponse answer = get("/api/arb/broken.arb");
    QCOMPARE(answer.statusCode, 500);
    // Only the start is compared, because the message goes on with a path in the temporary
    // directory.
    QVERIFY2(answer.body.startsWith(
                 R"({"success":false,"error":"Error downloading ARB file: Exception: Cannot open file )"),
             answer.body.constData());
}

void TestArbHandlers::allFilesDecodeMalformedText() {
    // 0xD7 opens a two-byte sequence, but a quote follows. Only the lone byte becomes U+FFFD; the
    // quote must survive, or the stored text would lose its end.
    writeFile(u"lib/l10n/app_he.arb"_s, "{\"a\": \"\xd7\"}");
    ConsoleCapture console;

    const RawHttpResponse answer = get("/api/settings/translations");
    QCOMPARE(answer.statusCode, 200);
    QCOMPARE(answer.body, u"{\"success\":true,\"data\":{\"files\":{\"app_he."
                          u"arb\":\"{\\\"a\\\": \\\"\uFFFD\\\"}\"},"
                          u"\"count\":1}}"_s.toUtf8());
    QVERIFY(console.contains(u"ApiRoutes: UTF-8 decode failed for app_he.arb, "
                             u"trying with allowMalformed: "
                             u"FormatException: Invalid UTF-8 text"_s));
}

// Nothing has been saved in this test, so each value comes from the defaults.
void TestArbHandlers::displaySettingsGiveDefaults() {
    const RawHttpResponse answer = get("/api/settings/ruk-display");
    QCOMPARE(answer.statusCode, 200);
    QCOMPARE(answer.body, defaultDisplaySettings);
}

void TestArbHandlers::displaySettingsGiveStoredValues() {
    // Saved by an object of the kind the settings screen uses, read by the
    // server's own.
    DisplaySettingsService saved;
    // Each save is awaited before the request is sent, so the answer cannot overtake a write. The
    // fixture was built in init(), before any of these values existed.
    QVERIFY(awaitOrFail(saved.setRedWords({u"חריף"_s, u"hot"_s})));
    QVERIFY(awaitOrFail(saved.setRukFontSize(18.5)));
    QVERIFY(awaitOrFail(saved.setShowIngredients(false)));
    QVERIFY(awaitOrFail(saved.setHiddenItemNames({u"שקית"_s})));
    QVERIFY(awaitOrFail(saved.setShowItemNumber(true)));

    QByteArray expected = defaultDisplaySettings;
    // replace() edits the array in place and returns it, hence the chain. A piece that is not
    // found is skipped silently and would show only in the comparison below.
    expected.replace(R"("redWords":[])", u"\"redWords\":[\"חריף\",\"hot\"]"_s.toUtf8())
        .replace(R"("rukFontSize":14.0)", R"("rukFontSize":18.5)")
        .replace(R"("showIngredients":true)", R"("showIngredients":false)")
        .replace(R"("hiddenItemNames":[])", u"\"hiddenItemNames\":[\"שקית\"]"_s.toUtf8())
        .replace(R"("showItemNumber":false)", R"("showItemNumber":true)");
    QCOMPARE(get("/api/settings/ruk-display").body, expected);
}

void TestArbHandlers::displaySettingsFailureIsAnswered() {
    // The server's own settings objects are never attached; one that is attached
    // reads the table-capable keys from the orders database, whose settings table
    // is gone here.
    const auto database = std::make_shared<DatabaseService>();
    ApiContext context{.displaySettingsService = std::make_shared<DisplaySettingsService>()};
    // Attached while the table still exists, so that the failure comes from the request and not
    // from the set-up. The service gets a plain pointer; database is declared before context and
    // therefore outlives it.
    QVERIFY(awaitOrFail(context.displaySettingsService->initialize(database.get())));
    const DatabaseConnection connection = waitForConnection(*database);
    QVERIFY(awaitOrFail(
        connection.run([](SqliteConnection &sqlite) { sqlite.execute(u"DROP TABLE settings"_s); })));
    // Calls the handler for whatever is requested, without the router. Request and writer are
    // taken by value because a coroutine keeps its parameters across suspension; the captured
    // context lives in the lambda, which must outlast the call.
    HttpServerAdapter server(
        [context](HttpRequest request, std::shared_ptr<HttpResponseWriter> writer) -> QCoro::Task<> {
            co_await ArbHandlers::handleGetRukDisplaySettings(request, *writer, context);
        });
    // Port 0 lets the system pick a free port, which server.port() then reports to the client.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    RawHttpClient client(server.port());
    QVERIFY(client.waitForConnected());
    client.write(ApiServerFixture::requestBytes("GET", "/api/settings/ruk-display"));

    // Waits for one complete response first, since first() must not be called on an empty list.
    QVERIFY(client.waitForResponses(1));
    QCOMPARE(client.responses().first().statusCode, 500);
    const QByteArray expectedStart = R"({"success":false,"error":"Error loading settings: )";
    QVERIFY2(client.responses().first().body.startsWith(expectedStart),
             client.responses().first().body.constData());
    // Opened again, the database gets its settings table back.
    QVERIFY(awaitOrFail(database->close()));
}

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included after it, as
// the next line does.
KORDAL_TEST_MAIN(TestArbHandlers)
#include "tst_arb_handlers.moc"
