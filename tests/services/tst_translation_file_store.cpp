/*
 * Exercises the ARB file store and the two ARB readers of the AI translation service against real
 * files. Before each test a fresh temporary folder is made and the tree lib/l10n/items laid out in
 * it. A test then puts chosen bytes in place, awaits the calls inside runCoroutine, and checks the
 * returned entries, the bytes left on disk or the captured console lines. The store is reached
 * through its shared instance, so only the folder separates one test from the next.
 */
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/temporary_working_directory.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"
#include "translation/translation_file_store.h"
#include "utils/await_all.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString decodeLine = u"Test: UTF-8 decode failed: "_s;
// Handed to update where the file already exists. If the store wrongly started from this document,
// the entries of the file would be missing afterwards and the checks would notice.
const ArbDocument emptyDocument;

ArbDocument localeDocument(const char *code) {
    ArbDocument document;
    document.set(u"@@locale"_s, code);
    return document;
}

} // namespace

class TestTranslationFileStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changesStartedTogetherAllLand();
    void updateOfMissingFileStartsFromGivenDocument();
    void writeIntoMissingFolderLeavesNothing();
    void readFailurePassesOnAndChangesNothing();
    void backsUpEachCorruptContentOnce();

    void hebrewReaderCollectsEntries();
    void hebrewReaderPassesFailuresOn_data();
    void hebrewReaderPassesFailuresOn();
    void languageReaderCollectsEntries();
    void languageReaderGivesEmptyMapOnFailure_data();
    void languageReaderGivesEmptyMapOnFailure();

private:
    // The service's readers take no path, yet must find what is written through this folder, so it
    // has to exist for the whole of each test.
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    // One object serves all tests. Its first two arguments are null and its URL is empty, so the
    // tests call nothing on it but the two file readers.
    AiTranslationService _service{nullptr, nullptr, QUrl(), u"gpt-4o-mini"_s};
};

void TestTranslationFileStore::init() {
    _folder = std::make_unique<TemporaryWorkingDirectory>();
    QVERIFY(_folder->isValid());
    // Files go straight into this folder in most tests, and the missing-folder test relies on
    // lib/l10n being there with only its last part absent.
    _folder->makeFolder(u"lib/l10n/items"_s);
}

void TestTranslationFileStore::cleanup() {
    _folder.reset();
}

void TestTranslationFileStore::changesStartedTogetherAllLand() {
    // The file starts with one entry, which has to survive all the changes made below.
    _folder->writeFile(hebrewFile, R"({"@@locale": "he"})");
    runCoroutine([this]() -> QCoro::Task<> {
        // A QCoro task starts running when it is created, so all 40 updates are under way before
        // the first is awaited. Each one rewrites the whole file: if two started from the same old
        // content, the later write would drop the other's item.
        std::vector<QCoro::Task<bool>> writes;
        for (int i = 0; i < 40; ++i) {
            writes.push_back(TranslationFileStore::instance().update(
                _folder->path(hebrewFile), decodeLine, emptyDocument, TranslationFileStore::Format::Indented,
                [i](ArbDocument &document) {
                    // The index is captured by value, since this change may run after the loop has
                    // moved on.
                    document.set(u"item%1"_s.arg(i), "שם");
                    return true;
                }));
        }
        co_await awaitAll(writes);
        const ArbDocument document =
            co_await TranslationFileStore::instance().read(_folder->path(hebrewFile), decodeLine);
        // "@@locale" plus item0 to item39 gives 41; one lost update would give 40 or fewer.
        CO_COMPARE(document.size(), 41);
        CO_VERIFY(document.contains(u"item0"_s) && document.contains(u"item39"_s));
    });
}

// Only the folder exists here, so the given document is the starting point and the change is
// applied on top of it. The expected bytes also fix the layout: two-space indentation, keys in the
// order they were set, Hebrew unescaped and no final line break.
void TestTranslationFileStore::updateOfMissingFileStartsFromGivenDocument() {
    runCoroutine([this]() -> QCoro::Task<> {
        // Named before the await: g++ 12 destroys lambda temporaries of a co_await expression twice.
        const auto addEntry = [](ArbDocument &document) {
            document.set(u"item1"_s, "א");
            return true;
        };
        const ArbDocument whenMissing = localeDocument("he");
        const bool written = co_await TranslationFileStore::instance().update(
            _folder->path(hebrewFile), decodeLine, whenMissing, TranslationFileStore::Format::Indented,
            addEntry);
        CO_VERIFY(written);
        CO_COMPARE(_folder->readFile(hebrewFile),
                   QByteArray("{\n  \"@@locale\": \"he\",\n  \"item1\": \"א\"\n}"));
    });
}

// The store must report the failure as a KordalError and must not create the folder on its own.
void TestTranslationFileStore::writeIntoMissingFolderLeavesNothing() {
    runCoroutine([this]() -> QCoro::Task<> {
        bool failed = false;
        const ArbDocument document = localeDocument("he");
        try {
            co_await TranslationFileStore::instance().write(_folder->path(u"lib/l10n/missing/app_he.arb"_s),
                                                            document, TranslationFileStore::Format::Indented);
        } catch (const KordalError &) {
            failed = true;
        }
        CO_VERIFY(failed);
        CO_VERIFY(!QDir(_folder->path(u"lib/l10n/missing"_s)).exists());
    });
}

// The content is valid JSON but not an object, so reading fails before there is a document to
// change. The change returns true, like those that do get written elsewhere, so the untouched file
// is due to the failed read alone.
void TestTranslationFileStore::readFailurePassesOnAndChangesNothing() {
    _folder->writeFile(hebrewFile, "[\"not an object\"]");
    runCoroutine([this]() -> QCoro::Task<> {
        bool failed = false;
        const auto keep = [](ArbDocument &) { return true; };
        try {
            co_await TranslationFileStore::instance().update(_folder->path(hebrewFile), decodeLine,
                                                             emptyDocument,
                                                             TranslationFileStore::Format::Indented, keep);
        } catch (const FormatError &) {
            failed = true;
        }
        CO_VERIFY(failed);
        CO_COMPARE(_folder->readFile(hebrewFile), QByteArray("[\"not an object\"]"));
    });
}

// A second backup of the same bytes gives back the first copy's path and adds no file; changed
// bytes get a copy of their own. The names carry a time down to the second, yet must differ even
// when both backups fall within one second. The corrupt file itself stays in place.
void TestTranslationFileStore::backsUpEachCorruptContentOnce() {
    _folder->writeFile(hebrewFile, "{broken");
    runCoroutine([this]() -> QCoro::Task<> {
        TranslationFileStore &store = TranslationFileStore::instance();
        const QString first = co_await store.backUpCorrupt(_folder->path(hebrewFile));
        const QString again = co_await store.backUpCorrupt(_folder->path(hebrewFile));
        CO_COMPARE(again, first);
        CO_VERIFY(QRegularExpression(u"/app_he\\.arb\\.corrupt-\\d{8}-\\d{6}$"_s).match(first).hasMatch());
        CO_COMPARE(corruptCopies(*_folder).size(), 1);

        _folder->writeFile(hebrewFile, "{broken differently");
        const QString second = co_await store.backUpCorrupt(_folder->path(hebrewFile));
        CO_VERIFY(second != first);
        CO_COMPARE(corruptCopies(*_folder).size(), 2);
        CO_COMPARE(_folder->readFile(hebrewFile), QByteArray("{broken differently"));
    });
}

// Spaces and hyphens in keys become underscores, while "@@locale", "@item 1" and the number under
// "n" are left out. That leaves two entries, item_1 and item_2.
void TestTranslationFileStore::hebrewReaderCollectsEntries() {
    _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item 1": "א", "@item 1": {}, "n": 2, "item_1": "ב",
                                       "item-2": "ג", "item 1": "ד"})");
    runCoroutine([this]() -> QCoro::Task<> {
        ConsoleCapture capture;
        const ArbEntries entries = co_await _service.readHebrewArbFile();
        // The file repeats "item 1": its last value stands in its first place, and "item_1" then replaces it.
        CO_COMPARE(pairsOf(entries), (QStringList{u"item_1=ב"_s, u"item_2=ג"_s}));
    });
}

// Empty content stands for a file that is never written, which separates "missing" from a file
// that cannot be parsed.
void TestTranslationFileStore::hebrewReaderPassesFailuresOn_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing") << QByteArray() << u"Exception: Hebrew ARB file not found: "_s;
    QTest::newRow("not an object") << QByteArray("[]") << u"FormatException: "_s;
    QTest::newRow("not JSON") << QByteArray("{") << u"FormatException: "_s;
}

void TestTranslationFileStore::hebrewReaderPassesFailuresOn() {
    QFETCH(QByteArray, content);
    QFETCH(QString, failure);
    if (!content.isEmpty())
        _folder->writeFile(hebrewFile, content);
    runCoroutine([&]() -> QCoro::Task<> {
        ConsoleCapture capture;
        // Stays empty if nothing is thrown, and an empty text does not start with the expected
        // failure, so a silent success fails the test too.
        QString error;
        try {
            co_await _service.readHebrewArbFile();
        } catch (const KordalError &thrown) {
            error = thrown.text();
        }
        CO_VERIFY2(error.startsWith(failure), qPrintable(error));
        CO_VERIFY(
            capture.lines().contains(u"AiTranslationService: Error reading Hebrew ARB file: "_s + error));
    });
}

// The byte 0xFF cannot occur in UTF-8, so strict decoding fails and the reader falls back to a
// lenient one that puts U+FFFD in its place. The count in the log is 2 because "@@locale" is not
// an entry.
void TestTranslationFileStore::languageReaderCollectsEntries() {
    _folder->writeFile(u"lib/l10n/items/app_en.arb"_s,
                       "{\"@@locale\": \"en\", \"item 5\": \"Falafel\", \"x\": \"\xff\"}");
    runCoroutine([this]() -> QCoro::Task<> {
        ConsoleCapture capture;
        const ArbEntries entries = co_await _service.readArbFile(u"en"_s);
        CO_COMPARE(pairsOf(entries), (QStringList{u"item_5=Falafel"_s, u"x=\uFFFD"_s}));
        CO_VERIFY(capture.contains(
            u"AiTranslationService: UTF-8 decode failed for en ARB, trying with allowMalformed: FormatException"_s));
        CO_VERIFY(capture.lines().contains(
            u"AiTranslationService: Loaded 2 existing translations from en ARB file"_s));
    });
}

// Unlike the Hebrew reader, this one swallows its failures: both rows end in an empty map and
// differ only in the line logged.
void TestTranslationFileStore::languageReaderGivesEmptyMapOnFailure_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("line");
    QTest::newRow("missing") << QByteArray() << u"AiTranslationService: ARB file not found for ar: "_s;
    QTest::newRow("not an object") << QByteArray("\"text\"")
                                   << u"AiTranslationService: Error reading ar ARB file: FormatException: "_s;
}

void TestTranslationFileStore::languageReaderGivesEmptyMapOnFailure() {
    QFETCH(QByteArray, content);
    QFETCH(QString, line);
    if (!content.isEmpty())
        _folder->writeFile(u"lib/l10n/items/app_ar.arb"_s, content);
    runCoroutine([&]() -> QCoro::Task<> {
        ConsoleCapture capture;
        const ArbEntries entries = co_await _service.readArbFile(u"ar"_s);
        CO_VERIFY(entries.isEmpty());
        CO_VERIFY2(capture.contains(line), qPrintable(capture.lines().join(u'\n')));
    });
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it for the test to link.
KORDAL_TEST_MAIN(TestTranslationFileStore)
#include "tst_translation_file_store.moc"
