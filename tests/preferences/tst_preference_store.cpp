/*
 * Checks how the preference store keeps values in memory and on disk. A setter changes the value
 * in memory at once and returns a task that reports the outcome of the write, so most tests await
 * it inside runCoroutine() and then compare the file or call reload() to read it afresh. Settings
 * live in preferences.json. The log list is kept in app_logs.json, which is written later, so
 * tests call flush() or poll before they look at it. Other tests put damaged or handwritten files
 * in place first and check what the load makes of them.
 */
#include "preferences/preference_store.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/file_size_limit.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

class TestPreferenceStore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keepsTypesAndOrderAcrossReload();
    void readsHandWrittenNumbersByTheirForm();
    void writesOneTurnOfChangesTogether();
    void removesKeys();
    void prependsToListsOfTexts();
    void keepsEntriesOfOtherTypes();
    void refusesNumbersThatAreNotFinite();
    void reportsFailedWriteToSetter();
    void keepsSavedFileAndValuesWhenDiskIsFull();
    void setsCorruptFileAside_data();
    void setsCorruptFileAside();
    void setsCorruptLogAsideAndKeepsSettings();
    void keepsLogInFileOfItsOwn();
    void writesLogWithinAboutASecond();
    void movesLogFoundAmongSettings();

private:
    std::unique_ptr<TemporaryPreferenceStore> _folder;
};

void TestPreferenceStore::init() {
    _folder = std::make_unique<TemporaryPreferenceStore>();
}

void TestPreferenceStore::cleanup() {
    _folder.reset();
}

// Compares the written file with a golden copy byte for byte, then reloads it and checks that each
// value comes back with its type.
void TestPreferenceStore::keepsTypesAndOrderAcrossReload() {
    const QStringList names{u"a"_s, u"b"_s};
    runCoroutine([this, &names]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->store();
        co_await store.setString(u"zeta"_s, u"שלום"_s);
        co_await store.setInt(u"count"_s, 5);
        // A whole number set as a double has to keep a mark of its type in the file. Written as a
        // bare 5 it would come back as an integer, and the getInt() check on ratio below would
        // fail.
        co_await store.setDouble(u"ratio"_s, 5.0);
        co_await store.setDouble(u"small"_s, 0.25);
        co_await store.setBool(u"enabled"_s, true);
        co_await store.setStringList(u"names"_s, names);
        co_await store.setStringList(u"none"_s, QStringList());
        // Setting a key again keeps its place.
        co_await store.setInt(u"count"_s, 7);
    });
    QFile golden(QStringLiteral(KORDAL_TEST_DATA_DIR "/preferences_typed.json"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(_folder->fileContent(u"preferences.json"_s)),
             QString::fromUtf8(golden.readAll()));

    PreferenceStore &reloaded = _folder->reload();
    QCOMPARE(reloaded.keys(), QStringList({u"zeta"_s, u"count"_s, u"ratio"_s, u"small"_s, u"enabled"_s,
                                           u"names"_s, u"none"_s}));
    QCOMPARE(reloaded.getString(u"zeta"_s), u"שלום"_s);
    QCOMPARE(reloaded.getInt(u"count"_s), 7);
    QCOMPARE(reloaded.getDouble(u"ratio"_s), 5.0);
    QCOMPARE(reloaded.getInt(u"ratio"_s), std::nullopt);
    QCOMPARE(reloaded.getBool(u"enabled"_s), true);
    QCOMPARE(reloaded.getStringList(u"names"_s), QStringList({u"a"_s, u"b"_s}));
    QCOMPARE(reloaded.getStringList(u"none"_s), QStringList());
    // Getters do not convert. Asking for a number as text gives nullopt, the same answer as for a
    // key that was never set.
    QCOMPARE(reloaded.getString(u"count"_s), std::nullopt);
    QCOMPARE(reloaded.getString(u"missing"_s), std::nullopt);
    QVERIFY(std::holds_alternative<double>(*reloaded.value(u"ratio"_s)));
}

// The way a number is written decides its type: 2 is an integer, while 2.0 and 1e3 are reals. The
// widening goes one way, so getDouble() accepts the integer 2 but getInt() refuses 2.0.
void TestPreferenceStore::readsHandWrittenNumbersByTheirForm() {
    _folder->writeFile(u"preferences.json"_s,
                       R"({"whole": 2, "real": 2.0, "exponent": 1e3, "big": 18446744073709551615})");
    PreferenceStore &store = _folder->reload();
    QCOMPARE(store.getInt(u"whole"_s), 2);
    QCOMPARE(store.getDouble(u"whole"_s), 2.0);
    QCOMPARE(store.getInt(u"real"_s), std::nullopt);
    QCOMPARE(store.getDouble(u"real"_s), 2.0);
    QCOMPARE(store.getDouble(u"exponent"_s), 1000.0);
    // Beyond a 64-bit integer: kept, but no integer.
    QCOMPARE(store.getInt(u"big"_s), std::nullopt);
    // The number is 2^64 - 1, about twice the largest signed 64-bit value. It stays in the store
    // under the alternative for entries that have no type of their own.
    QVERIFY(std::holds_alternative<OtherPreferenceValue>(*store.value(u"big"_s)));
}

// Three changes made without giving control back to the event loop end in a single write, which
// holds the state after the last of them.
void TestPreferenceStore::writesOneTurnOfChangesTogether() {
    runCoroutine([this]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->store();
        // The tasks are kept in variables and not awaited yet, since awaiting here would end the
        // turn and let the first change be written alone.
        QCoro::Task<> first = store.setString(u"a"_s, u"1"_s);
        QCoro::Task<> second = store.setString(u"b"_s, u"2"_s);
        QCoro::Task<> third = store.remove(u"a"_s);
        // Nothing is written while the turn lasts; the values are set in memory at once.
        CO_VERIFY(!QFile::exists(_folder->filePath(u"preferences.json"_s)));
        // QCOMPARE leaves the function with a plain return when it fails, which a coroutine does
        // not allow, so the CO_ macros are used inside these lambdas.
        CO_COMPARE(store.getString(u"b"_s), u"2"_s);
        co_await std::move(first);
        const QByteArray written = _folder->fileContent(u"preferences.json"_s);
        // The key a was set and removed in the same turn, so only b reaches the file, although the
        // task awaited was the one that set a.
        CO_COMPARE(written, QByteArray("{\n  \"b\": \"2\"\n}\n"));
        co_await std::move(second);
        co_await std::move(third);
        // The other two tasks belong to the same write, so awaiting them leaves the file as it
        // was.
        CO_COMPARE(_folder->fileContent(u"preferences.json"_s), written);
    });
}

// A removed key loses its place. When a is set again it goes behind b, unlike a key that is merely
// overwritten. Removing a key that was never set succeeds and does not create it.
void TestPreferenceStore::removesKeys() {
    runCoroutine([this]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->store();
        co_await store.setInt(u"a"_s, 1);
        co_await store.setInt(u"b"_s, 2);
        co_await store.remove(u"a"_s);
        co_await store.remove(u"never set"_s);
        co_await store.setInt(u"a"_s, 3);
    });
    PreferenceStore &reloaded = _folder->reload();
    QCOMPARE(reloaded.keys(), QStringList({u"b"_s, u"a"_s}));
    QVERIFY(!reloaded.contains(u"never set"_s));
}

// The last argument is the greatest length, and texts beyond it fall off the end. With a limit of
// 3, [b, c] becomes [a, b, c], and then z pushes c out to give [z, a, b].
void TestPreferenceStore::prependsToListsOfTexts() {
    runCoroutine([this]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->store();
        const QStringList before{u"b"_s, u"c"_s};
        co_await store.setStringList(u"list"_s, before);
        co_await store.prependToStringList(u"list"_s, u"a"_s, 3);
        co_await store.prependToStringList(u"list"_s, u"z"_s, 3);
        // The list given to the store shares its texts and keeps what it held.
        CO_COMPARE(before.size(), 2);
        co_await store.prependToStringList(u"new"_s, u"only"_s, 3);
        co_await store.setInt(u"number"_s, 1);
        // The key holds an integer, not a list, so the value is replaced by a list with just the
        // new text. The key keeps its place.
        co_await store.prependToStringList(u"number"_s, u"text"_s, 3);
    });
    PreferenceStore &reloaded = _folder->reload();
    QCOMPARE(reloaded.keys(), QStringList({u"list"_s, u"new"_s, u"number"_s}));
    QCOMPARE(reloaded.getStringList(u"list"_s), QStringList({u"z"_s, u"a"_s, u"b"_s}));
    QCOMPARE(reloaded.getStringList(u"new"_s), QStringList({u"only"_s}));
    QCOMPARE(reloaded.getStringList(u"number"_s), QStringList({u"text"_s}));
}

// Entries the store has no type for must survive a rewrite of the file. Setting an unrelated flag
// forces that rewrite.
void TestPreferenceStore::keepsEntriesOfOtherTypes() {
    _folder->writeFile(u"preferences.json"_s,
                       R"({"nothing": null, "object": {"x": [1]}, "mixed": ["a", 1]})");
    runCoroutine([this]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->reload();
        CO_VERIFY(std::holds_alternative<OtherPreferenceValue>(*store.value(u"mixed"_s)));
        // One element that is not a text is enough for the list not to count as a list of texts.
        CO_COMPARE(store.getStringList(u"mixed"_s), std::nullopt);
        co_await store.setBool(u"flag"_s, false);
    });
    // Parsing and dumping removes the whitespace, so the comparison covers content and order but
    // not layout.
    QCOMPARE(parseJson(_folder->fileContent(u"preferences.json"_s)).dump(),
             std::string(R"({"nothing":null,"object":{"x":[1]},"mixed":["a",1],"flag":false})"));
}

// JSON has no form for NaN or infinity, so the setter throws in the call itself, before the key is
// stored.
void TestPreferenceStore::refusesNumbersThatAreNotFinite() {
    PreferenceStore &store = _folder->store();
    QVERIFY_THROWS_EXCEPTION(FormatError, store.setDouble(u"x"_s, std::nan("")));
    QVERIFY_THROWS_EXCEPTION(FormatError, store.setDouble(u"x"_s, std::numeric_limits<double>::infinity()));
    QVERIFY(!store.contains(u"x"_s));
}

void TestPreferenceStore::reportsFailedWriteToSetter() {
    // A folder that cannot exist: its parent is a file.
    _folder->writeFile(u"file"_s, "x");
    // A folder cannot be made below a regular file, so every write of this store fails whatever
    // rights the user has.
    PreferenceStore::resetInstance(_folder->filePath(u"file/config"_s));
    runCoroutine([]() -> QCoro::Task<> {
        QString failure;
        try {
            co_await PreferenceStore::instance().setString(u"a"_s, u"1"_s);
        } catch (const KordalError &error) {
            failure = error.text();
        }
        CO_VERIFY2(failure.startsWith(u"Exception: Could not write "_s), qPrintable(failure));
        // The failed write does not undo the change, so the new value can still be read from
        // memory.
        CO_COMPARE(PreferenceStore::instance().getString(u"a"_s), u"1"_s);
    });
}

void TestPreferenceStore::keepsSavedFileAndValuesWhenDiskIsFull() {
    // Steps in order, each on the store the one before left: a write that does not fit leaves the file
    // as last saved, says so on the console once, and keeps the values for the next write.
    struct Step {
        const char *action;
        bool diskFull;
        QString key;
        qsizetype size;
        QStringList savedKeys;
    };
    const qsizetype room = 16 * 1024;
    // A write covers the whole document. The large text of 64 KiB exceeds the limit of 16 KiB, and
    // the small setting after it fails too, because the large one is still in memory and is
    // written along. Once the limit is gone, a single write saves everything held back, in the
    // order it was set.
    const Step steps[] = {
        {"a setting with room on disk", false, u"a"_s, 10, {u"a"_s}},
        {"a large setting on a full disk", true, u"large"_s, 4 * room, {u"a"_s}},
        {"a small setting on a full disk", true, u"b"_s, 10, {u"a"_s}},
        {"a setting once there is room again", false, u"c"_s, 10, {u"a"_s, u"large"_s, u"b"_s, u"c"_s}},
    };
    for (const Step &step : steps) {
        ConsoleCapture console;
        // Optional, so that only the steps with a full disk set a limit.
        std::optional<FileSizeLimit> full;
        if (step.diskFull)
            full.emplace(rlim_t(room));
        const QString value(step.size, u'x');
        bool failed = false;
        runCoroutine([&]() -> QCoro::Task<> {
            try {
                co_await PreferenceStore::instance().setString(step.key, value);
            } catch (const KordalError &) {
                failed = true;
            }
        });
        // Lifts the limit before the checks, so that it covers nothing but the write under test.
        full.reset();
        QVERIFY2(failed == step.diskFull, step.action);
        const Json saved = parseJson(_folder->fileContent(u"preferences.json"_s));
        QStringList savedKeys;
        for (const auto &[name, json] : saved.items())
            savedKeys.append(QString::fromStdString(name));
        QVERIFY2(savedKeys == step.savedKeys, step.action);
        // Holds for the failed steps as well, since the value stays in memory to be written later.
        QVERIFY2(_folder->store().getString(step.key) == value, step.action);
        const QStringList lines = console.lines().filter(u"PreferenceStore: The settings were not saved"_s);
        QVERIFY2(lines.size() == (step.diskFull ? 1 : 0), step.action);
        // Nothing of a failed write is left beside the file.
        QVERIFY2(QDir(_folder->path()).entryList(QDir::Files | QDir::Hidden) ==
                     QStringList{u"preferences.json"_s},
                 step.action);
    }
    // Reads the file afresh, which shows that the values set while the disk was full really were
    // saved.
    QCOMPARE(_folder->reload().keys(), QStringList({u"a"_s, u"large"_s, u"b"_s, u"c"_s}));
}

void TestPreferenceStore::setsCorruptFileAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not JSON") << QByteArray("{\"a\": 1,,}") << u"not valid JSON"_s;
    QTest::newRow("cut short") << QByteArray("{\"a\": \"") << u"not valid JSON"_s;
    // Valid JSON, but settings need names, so it is refused with a reason of its own.
    QTest::newRow("a list, not an object") << QByteArray("[1, 2]") << u"does not hold a JSON object"_s;
    // The byte 0xFF never occurs in UTF-8, so the text is refused although its brackets and quotes
    // match.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"a\": \"\xff\"}") << u"not valid JSON"_s;
}

// A file that cannot be read as settings is moved to preferences.json.corrupt with its bytes
// unchanged, and the store starts empty. One console line gives the reason and the new path.
void TestPreferenceStore::setsCorruptFileAside() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    _folder->writeFile(u"preferences.json"_s, content);
    ConsoleCapture console;
    PreferenceStore &store = _folder->reload();
    QCOMPARE(store.keys(), QStringList());
    QCOMPARE(console.lines().size(), 1);
    const QString line = console.lines().constFirst();
    QVERIFY2(line.startsWith(u"PreferenceStore: "_s) && line.contains(reason) &&
                 line.contains(_folder->filePath(u"preferences.json.corrupt"_s)),
             qPrintable(line));
    QCOMPARE(_folder->fileContent(u"preferences.json.corrupt"_s), content);

    // The next write has to create a new preferences.json and leave the copy set aside alone.
    runCoroutine([&store]() -> QCoro::Task<> { co_await store.setInt(u"a"_s, 2); });
    QCOMPARE(_folder->reload().getInt(u"a"_s), 2);
    QCOMPARE(_folder->fileContent(u"preferences.json.corrupt"_s), content);
}

// The two files are judged separately, so a damaged log costs only the log and the settings still
// load.
void TestPreferenceStore::setsCorruptLogAsideAndKeepsSettings() {
    _folder->writeFile(u"preferences.json"_s, R"({"a": 1})");
    _folder->writeFile(u"app_logs.json"_s, "[\"entry\", ");
    ConsoleCapture console;
    PreferenceStore &store = _folder->reload();
    QCOMPARE(store.keys(), QStringList({u"a"_s}));
    QVERIFY(console.contains(u"app_logs.json.corrupt"_s));
    QCOMPARE(_folder->fileContent(u"app_logs.json.corrupt"_s), QByteArray("[\"entry\", "));
}

void TestPreferenceStore::keepsLogInFileOfItsOwn() {
    const QStringList entries{u"newest"_s, u"oldest"_s};
    runCoroutine([this, &entries]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->store();
        co_await store.setStringList(PreferenceStore::logsKey(), entries);
        co_await store.setString(u"setting"_s, u"x"_s);
    });
    PreferenceStore &store = _folder->store();
    // The log key comes last although it was set first, and it is still last after a reload from
    // the two files.
    QCOMPARE(store.keys(), QStringList({u"setting"_s, u"app_logs"_s}));
    // The log is not written along with the settings, so without flush() its file might not exist
    // yet.
    store.flush();
    QCOMPARE(_folder->fileContent(u"app_logs.json"_s), QByteArray(R"(["newest","oldest"])"));
    QVERIFY(!_folder->fileContent(u"preferences.json"_s).contains("newest"));

    PreferenceStore &reloaded = _folder->reload();
    QCOMPARE(reloaded.keys(), QStringList({u"setting"_s, u"app_logs"_s}));
    QCOMPARE(reloaded.getStringList(PreferenceStore::logsKey()), QStringList({u"newest"_s, u"oldest"_s}));

    // Removing the log key deletes its file at the next flush, rather than leaving one with an
    // empty list.
    runCoroutine([&reloaded]() -> QCoro::Task<> { co_await reloaded.remove(PreferenceStore::logsKey()); });
    reloaded.flush();
    QVERIFY(!QFile::exists(_folder->filePath(u"app_logs.json"_s)));
}

void TestPreferenceStore::writesLogWithinAboutASecond() {
    // The task is dropped, so the write has to come from the store's own timing while the event
    // loop runs. The polling below allows five seconds, which leaves slack on a slow machine.
    static_cast<void>(_folder->store().setStringList(PreferenceStore::logsKey(), {u"entry"_s}));
    QVERIFY(!QFile::exists(_folder->filePath(u"app_logs.json"_s)));
    QTRY_COMPARE_WITH_TIMEOUT(_folder->fileContent(u"app_logs.json"_s), QByteArray(R"(["entry"])"), 5000);
}

// A settings file may still hold the log list as one of its entries. The load takes it out, and
// the flush writes both files, so the entries move without loss and preferences.json no longer has
// the key.
void TestPreferenceStore::movesLogFoundAmongSettings() {
    _folder->writeFile(u"preferences.json"_s, R"({"app_logs": ["old entry"], "a": 1})");
    PreferenceStore &store = _folder->reload();
    QCOMPARE(store.keys(), QStringList({u"a"_s, u"app_logs"_s}));
    store.flush();
    QCOMPARE(_folder->fileContent(u"app_logs.json"_s), QByteArray(R"(["old entry"])"));
    QCOMPARE(_folder->fileContent(u"preferences.json"_s), QByteArray("{\n  \"a\": 1\n}\n"));
}

KORDAL_TEST_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
