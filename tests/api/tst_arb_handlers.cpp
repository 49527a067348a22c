#include "api/handlers/translation_folder.h"
#include "support/console_capture.h"
#include "support/test_main.h"
#include "utils/date_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray secretBytes = "the secret beside the folder";

void writeFile(const QString &path, const QByteArray &bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void makeFolder(const QString &path) {
    QVERIFY(QDir().mkpath(path));
}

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

private:
    QString path(const QString &relative) const { return QDir::current().filePath(relative); }
    // "lib/l10n" with app_he.arb, "l10n" with only_second.arb, and secrets beside and above both.
    void createBothFolders();

    std::unique_ptr<QTemporaryDir> _workingDirectory;
    QString _previousDirectory;
};

void TestArbHandlers::init() {
    _workingDirectory = std::make_unique<QTemporaryDir>();
    QVERIFY(_workingDirectory->isValid());
    _previousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(_workingDirectory->path()));
}

void TestArbHandlers::cleanup() {
    QVERIFY(QDir::setCurrent(_previousDirectory));
    _workingDirectory.reset();
}

void TestArbHandlers::createBothFolders() {
    writeFile(path(u"lib/l10n/app_he.arb"_s), R"({"@@locale": "he"})");
    writeFile(path(u"l10n/only_second.arb"_s), R"({"@@locale": "en"})");
    writeFile(path(u"secret.arb"_s), secretBytes);
    writeFile(path(u"lib/secret.arb"_s), secretBytes);
    writeFile(path(u"lib/l10n/items/secret.arb"_s), secretBytes);
}

void TestArbHandlers::choosesFirstFolderThatExists_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    QTest::newRow("both folders: lib/l10n")
        << QStringList{u"lib/l10n"_s, u"l10n"_s} << QStringList{} << u"lib/l10n"_s;
    QTest::newRow("only l10n") << QStringList{u"l10n"_s} << QStringList{} << u"l10n"_s;
    QTest::newRow("lib/l10n is a file: l10n")
        << QStringList{u"lib"_s, u"l10n"_s} << QStringList{u"lib/l10n"_s} << u"l10n"_s;
    QTest::newRow("neither") << QStringList{u"lib"_s} << QStringList{u"l10n"_s} << QString();
}

void TestArbHandlers::choosesFirstFolderThatExists() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    for (const QString &folder : folders)
        makeFolder(path(folder));
    for (const QString &file : files)
        writeFile(path(file), "{}");

    const std::optional<QString> folder = TranslationFolder::find();
    QCOMPARE(folder.has_value(), !expected.isEmpty());
    if (folder)
        QCOMPARE(*folder, path(expected));
}

void TestArbHandlers::selectsArbFilesDirectlyInFolder() {
    writeFile(path(u"l10n/app_he.arb"_s), "{}");
    writeFile(path(u"l10n/.hidden.arb"_s), "{}");
    writeFile(path(u"l10n/app_en.ARB"_s), "{}");
    writeFile(path(u"l10n/app_en.arb.bak"_s), "{}");
    writeFile(path(u"l10n/items/app_ar.arb"_s), "{}");
    makeFolder(path(u"l10n/folder.arb"_s));
    QVERIFY(QFile::link(path(u"l10n/app_he.arb"_s), path(u"l10n/linked.arb"_s)));

    QStringList names;
    for (const QFileInfo &file : TranslationFolder::translationFiles(path(u"l10n"_s)))
        names << file.fileName();
    QCOMPARE(names, (QStringList{u".hidden.arb"_s, u"app_he.arb"_s, u"linked.arb"_s}));
}

void TestArbHandlers::describesFileEntry() {
    writeFile(path(u"l10n/app_he.arb"_s), "0123456789");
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
    writeFile(path(u"lib/l10n/app_he.arb"_s), u"{\"itemפלאפל\": \"פלאפל\"}\n"_s.toUtf8());
    writeFile(path(u"lib/l10n/notes.arb"_s), "not json");
    writeFile(path(u"lib/l10n/items/app_he.arb"_s), "{}");
    ConsoleCapture console;

    QCOMPARE(dumpJsonText(TranslationFolder::readAllTexts(path(u"lib/l10n"_s))),
             uR"({"app_he.arb":"{\"itemפלאפל\": \"פלאפל\"}\n","notes.arb":"not json"})"_s);
    QCOMPARE(console.lines(), QStringList());
}

void TestArbHandlers::replacesMalformedUtf8AfterConsoleLine() {
    writeFile(path(u"l10n/app_ar.arb"_s), "ab\xff"
                                          "c");
    ConsoleCapture console;

    QCOMPARE(dumpJsonText(TranslationFolder::readAllTexts(path(u"l10n"_s))),
             u"{\"app_ar.arb\":\"ab\uFFFDc\"}"_s);
    QCOMPARE(console.lines(), QStringList{u"ApiRoutes: UTF-8 decode failed for app_ar.arb, trying with "
                                          u"allowMalformed: FormatException: Invalid UTF-8 text"_s});
}

void TestArbHandlers::skipsFileThatCannotBeRead() {
    // The system refuses every read of a process's own memory at offset 0, even for root, so a link to it
    // is a translation file that lists as a file and cannot be read.
    if (!QFileInfo(u"/proc/self/mem"_s).isFile())
        QSKIP("needs /proc/self/mem");
    writeFile(path(u"l10n/app_he.arb"_s), "{}");
    QVERIFY(QFile::link(u"/proc/self/mem"_s, path(u"l10n/broken.arb"_s)));
    ConsoleCapture console;

    QCOMPARE(dumpJsonText(TranslationFolder::readAllTexts(path(u"l10n"_s))), uR"({"app_he.arb":"{}"})"_s);
    QCOMPARE(console.lines().size(), 1);
    QVERIFY2(console.lines().first().startsWith(u"Error reading translation file "_s +
                                                path(u"l10n/broken.arb"_s) + u": Exception: "_s),
             qPrintable(console.lines().first()));
}

void TestArbHandlers::locatesOnlyInsideFolders_data() {
    using Outcome = TranslationFolder::Lookup::Outcome;
    QTest::addColumn<QString>("name");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("expectedPath");

    QTest::newRow("in the first folder") << u"app_he.arb"_s << Outcome::Found << u"lib/l10n/app_he.arb"_s;
    QTest::newRow("only in the second folder")
        << u"only_second.arb"_s << Outcome::Found << u"l10n/only_second.arb"_s;
    QTest::newRow("folder of that name in the first, file in the second")
        << u"shadow.arb"_s << Outcome::Found << u"l10n/shadow.arb"_s;
    QTest::newRow("escape kept as part of the name")
        << u"a%20b.arb"_s << Outcome::Found << u"lib/l10n/a%20b.arb"_s;
    QTest::newRow("missing") << u"missing.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("escaped letter not decoded") << u"%61pp_he.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded slash") << u"..%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded slash twice") << u"..%2F..%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded dots and slash") << u"%2e%2e%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("encoded backslash") << u"..%5Csecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("into the items subfolder") << u"items%2Fsecret.arb"_s << Outcome::NotFound << QString();
    QTest::newRow("dot dot slash") << u"../secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("subfolder") << u"items/secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("backslash") << u"..\\secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("absolute") << u"/tmp/secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("drive letter") << u"C:secret.arb"_s << Outcome::InvalidName << QString();
    QTest::newRow("colon") << u"app:he.arb"_s << Outcome::InvalidName << QString();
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
    makeFolder(path(u"lib/l10n/shadow.arb"_s));
    writeFile(path(u"l10n/shadow.arb"_s), "second");
    writeFile(path(u"lib/l10n/a%20b.arb"_s), "escaped");

    const TranslationFolder::Lookup lookup = TranslationFolder::locate(name);
    QCOMPARE(lookup.outcome, outcome);
    QCOMPARE(TranslationFolder::isAcceptableName(name), outcome != Outcome::InvalidName);
    if (outcome != Outcome::Found)
        return;
    QCOMPARE(lookup.path, path(expectedPath));
    QVERIFY(TranslationFolder::candidateFolders().contains(QFileInfo(lookup.path).canonicalPath()));
    QVERIFY(TranslationFolder::readBytes(lookup.path) != secretBytes);
}

KORDAL_TEST_MAIN(TestArbHandlers)
#include "tst_arb_handlers.moc"
