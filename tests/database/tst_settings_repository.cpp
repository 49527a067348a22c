/*
 * Exercises the settings table from both sides: typed getters that parse stored text, setters that
 * write text with a type name, and the copy of the preference store into the table. Each test body
 * is a coroutine handed to runCoroutine, with its own DatabaseService and a SettingsRepository
 * that shares the preference store's credentials. Raw SQL helpers place and read rows past the
 * repository, so a mistake made alike in its reading and writing cannot hide. Console output is
 * captured outside the coroutine and compared once it has finished.
 */
#include "database/database_service.h"
#include "database/settings_repository.h"
#include "database/sqlite_connection.h"
#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"
#include "settings/settings_store_selector.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/sql_fixture.h"
#include "support/temporary_home.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The refusal tests expect messages that quote this name, such as "The setting some_setting holds
// a value that is not text", so a new name has to be carried into them.
const QString key = u"some_setting"_s;

// A row as another writer (an earlier installation, a hand edit) may have left it.
QCoro::Task<> putRow(DatabaseService &database, QString name, SqlValue value) {
    // Named: g++ 12 destroys a brace-initialised temporary inside a co_await expression twice.
    const QList<SqlValue> values{name, value};
    // The value_type is 'string' whatever the value is. A getter that yields 9100 for such a row
    // therefore goes by the text and not by the recorded type. OR REPLACE lets a test overwrite a
    // row that is already there.
    co_await queryRows(database,
                       u"INSERT OR REPLACE INTO settings (key, value, value_type, updated_at) "
                       u"VALUES (?, ?, 'string', '2024-01-01T00:00:00.000')"_s,
                       values);
}

// Ordering by key gives a fixed row order for list comparisons, and updated_at is left out because
// it changes from run to run.
QCoro::Task<QList<SqlRow>> settingsRows(DatabaseService &database) {
    co_return co_await queryRows(database, u"SELECT key, value, value_type FROM settings ORDER BY key"_s);
}

// A value that yields no text becomes a visible marker, so a comparison fails with a readable
// difference instead of dereferencing an empty optional.
QString textAt(const SqlRow &row, const QString &column) {
    return row.value(column).text().value_or(u"(not text)"_s);
}

// The preference store's setters complete when the file is written; all of one turn share one write.
QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> writes) {
    // QCoro tasks start when they are created, so the writes are already under way here and the
    // loop only waits for them in turn. Taking the vector by value keeps the tasks alive in this
    // coroutine's frame until the last has finished.
    for (QCoro::Task<> &write : writes)
        co_await write;
}

// The text stored under `key`, read back through one typed getter of the repository.
template<typename Expected, typename Read> void checkTypedRead(Read read) {
    // The types fetched must be exactly those given to addColumn in the matching _data method; for
    // flags that is std::optional<bool>, not bool. The coroutine below captures these locals by
    // reference, so it has to finish before this function returns.
    QFETCH(QString, text);
    QFETCH(Expected, expected);
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // The row goes in by SQL because no typed setter would produce texts such as "12.0" for an
        // integer or "TRUE" for a flag.
        co_await putRow(database, key, text);
        const auto stored = co_await read(repository);
        CO_COMPARE(stored, expected);
        co_await database.close();
    });
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row. It
// calls init and cleanup around each of those runs, so rows share neither a database nor
// preferences.
class TestSettingsRepository : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsFlags_data();
    void readsFlags();
    void readsIntegers_data();
    void readsIntegers();
    void readsReals_data();
    void readsReals();
    void readsStringLists_data();
    void readsStringLists();
    void missingRowOrNullGivesNone();
    void refusesStoredValueThatIsNotText();
    void readsSeveralKeysInOneRead();
    void writesEachTypeAsText_data();
    void writesEachTypeAsText();
    void refusesRealThatIsNotFinite();
    void writesCredentialsProtected();
    void undecryptableCredentialReadsEmpty();
    void migrationFillsOnlyMissingKeys();
    void migrationCopiesAtMostThousandKeys();
    void migrationProtectsCredentials();
    void migrationReportsFailedKeyAndGoesOn();
    void migrationFailureIsReportedNotThrown();

private:
    // Every test has a Documents folder (so an orders database) and a preference store of its own.
    std::optional<TemporaryHome> _home;
    std::optional<TemporaryPreferenceStore> _preferences;
};

// The home is set up before the preference store and taken down after it, so the store exists only
// while the temporary home is in force. Keep that order if another fixture is added.
void TestSettingsRepository::init() {
    _home.emplace();
    _preferences.emplace();
}

// Reverse order of init. Resetting an optional that holds nothing does nothing, so this also works
// when init stopped halfway.
void TestSettingsRepository::cleanup() {
    _preferences.reset();
    _home.reset();
}

// Of these texts only the exact "true" and "1" turn a flag on. Any other text here gives false
// rather than none, which is kept for a missing row or a null value.
void TestSettingsRepository::readsFlags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<bool>>("expected");

    QTest::newRow("true") << u"true"_s << std::optional(true);
    QTest::newRow("one") << u"1"_s << std::optional(true);
    QTest::newRow("upper-case TRUE") << u"TRUE"_s << std::optional(false);
    QTest::newRow("yes") << u"yes"_s << std::optional(false);
    QTest::newRow("zero") << u"0"_s << std::optional(false);
    // The null QString has to arrive as empty text: stored as SQL NULL it would read as none, and
    // this row expects false.
    QTest::newRow("empty text") << QString() << std::optional(false);
}

void TestSettingsRepository::readsFlags() {
    checkTypedRead<std::optional<bool>>(
        [](SettingsRepository &repository) { return repository.getBool(key); });
}

// Unlike a flag, a text that is no integer gives none, so a caller can tell a bad value from a
// stored 0.
void TestSettingsRepository::readsIntegers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");

    QTest::newRow("digits") << u"9100"_s << std::optional<qint64>(9100);
    QTest::newRow("negative") << u"-7"_s << std::optional<qint64>(-7);
    QTest::newRow("blanks around the digits") << u" 42 "_s << std::optional<qint64>(42);
    // Not converted to 12. A real number written by setDouble, such as 180.0, is therefore not
    // readable through getInt.
    QTest::newRow("a whole real number") << u"12.0"_s << std::optional<qint64>();
    QTest::newRow("empty text") << QString() << std::optional<qint64>();
    QTest::newRow("a word") << u"many"_s << std::optional<qint64>();
    // Twenty digits exceed the largest qint64, 9223372036854775807; the result is none, neither
    // clamped nor wrapped.
    QTest::newRow("beyond 64 bits") << u"99999999999999999999"_s << std::optional<qint64>();
}

void TestSettingsRepository::readsIntegers() {
    checkTypedRead<std::optional<qint64>>(
        [](SettingsRepository &repository) { return repository.getInt(key); });
}

void TestSettingsRepository::readsReals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    QTest::newRow("with a fraction") << u"200.0"_s << std::optional<double>(200.0);
    // The reverse of the integer case: text without a fraction is a valid real number, so a row
    // written by setInt can be read through getDouble.
    QTest::newRow("whole number") << u"180"_s << std::optional<double>(180.0);
    QTest::newRow("exponent") << u"1e+21"_s << std::optional<double>(1e21);
    QTest::newRow("not a number") << u"nan"_s << std::optional<double>();
    QTest::newRow("infinity") << u"inf"_s << std::optional<double>();
    // Hexadecimal notation gives none, not 16.
    QTest::newRow("hexadecimal") << u"0x10"_s << std::optional<double>();
    QTest::newRow("empty text") << QString() << std::optional<double>();
}

void TestSettingsRepository::readsReals() {
    checkTypedRead<std::optional<double>>(
        [](SettingsRepository &repository) { return repository.getDouble(key); });
}

// Three forms are told apart: a JSON array gives its elements, other text with a comma is split,
// and text without one becomes a single element.
void TestSettingsRepository::readsStringLists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("JSON array of texts") << uR"(["a","b"])"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("JSON array of numbers") << u"[1, 2]"_s << QStringList{u"1"_s, u"2"_s};
    // Elements that are not text are kept as their JSON text, so null becomes the word "null"
    // instead of being dropped, and the inner array stays one element.
    QTest::newRow("JSON array of other values")
        << uR"([true, null, 1.5, ["x"]])"_s << QStringList{u"true"_s, u"null"_s, u"1.5"_s, uR"(["x"])"_s};
    // Splitting gives "a", " b", "" and "c"; the pieces are trimmed and the empty one is dropped,
    // which leaves three.
    QTest::newRow("comma list with an empty piece") << u"a, b,,c"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("comma list without brackets") << u"red, hot"_s << QStringList{u"red"_s, u"hot"_s};
    QTest::newRow("single word") << u"abc"_s << QStringList{u"abc"_s};
    // Trimming belongs to the comma form alone. Without a comma the stored text is returned as it
    // stands.
    QTest::newRow("single word with blanks stays untrimmed") << u" abc "_s << QStringList{u" abc "_s};
    // Valid JSON, but not an array, so it takes the comma path: the cut falls inside the quotes
    // and each half keeps one of them.
    QTest::newRow("JSON text holding a comma") << uR"("a,b")"_s << QStringList{u"\"a"_s, u"b\""_s};
    QTest::newRow("JSON object without a comma") << uR"({"a":1})"_s << QStringList{uR"({"a":1})"_s};
    // Empty text gives an empty list, not a list holding one empty text.
    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("empty JSON array") << u"[]"_s << QStringList();
}

void TestSettingsRepository::readsStringLists() {
    checkTypedRead<QStringList>([](SettingsRepository &repository) { return repository.getStringList(key); });
}

void TestSettingsRepository::missingRowOrNullGivesNone() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        co_await putRow(database, u"null_value"_s, SqlValue());
        // Both names go through the same checks, because a row holding NULL must be
        // indistinguishable from no row in the single-key getters.
        for (const QString &name : {u"missing"_s, u"null_value"_s}) {
            const auto stringValue = co_await repository.getString(name);
            CO_COMPARE(stringValue, std::optional<QString>());
            const auto boolValue = co_await repository.getBool(name);
            CO_COMPARE(boolValue, std::optional<bool>());
            const auto intValue = co_await repository.getInt(name);
            CO_COMPARE(intValue, std::optional<qint64>());
            const auto doubleValue = co_await repository.getDouble(name);
            CO_COMPARE(doubleValue, std::optional<double>());
            // The list getter has no optional: a missing row, NULL, empty text and "[]" all come
            // back as an empty list.
            const auto listValue = co_await repository.getStringList(name);
            CO_COMPARE(listValue, QStringList());
        }
        co_await database.close();
    });
}

void TestSettingsRepository::refusesStoredValueThatIsNotText() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // SQLite's column affinity may turn a number into text but leaves a blob as it is, so the
        // row really holds a value that is not text.
        co_await putRow(database, key, SqlValue::blob("\x01\x02"));
        QString failure;
        // The text is compared after the block, not inside the handler. If getInt threw nothing,
        // failure would stay empty and the comparison would fail; an exception of another type is
        // not caught here.
        try {
            co_await repository.getInt(key);
        } catch (const FormatError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"FormatException: The setting some_setting holds a value that is not text"_s);
        co_await database.close();
    });
}

void TestSettingsRepository::readsSeveralKeysInOneRead() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        co_await putRow(database, u"a"_s, u"1"_s);
        co_await putRow(database, u"b"_s, SqlValue());
        co_await putRow(database, u"not_asked"_s, u"x"_s);
        // The keys cover a row with text, a row holding NULL and no row at all, while not_asked
        // stands in the table without being requested.
        const QStringList asked{u"a"_s, u"b"_s, u"missing"_s};
        const QHash<QString, std::optional<QString>> texts = co_await repository.getStrings(asked);
        // Here NULL and absence do differ: b is present with no value, and "missing" has no entry.
        // Code that looks keys up in the result has to handle both.
        const QHash<QString, std::optional<QString>> expected{{u"a"_s, u"1"_s}, {u"b"_s, std::nullopt}};
        CO_COMPARE(texts, expected);
        // Three rows exist at this point, so an empty request must mean no keys and not a query
        // without a condition.
        const auto noneAsked = co_await repository.getStrings(QStringList());
        CO_COMPARE(noneAsked.size(), 0);
        co_await database.close();
    });
}

// The type held by the QVariant chooses the setter in the test, so each value must be built with
// the exact type meant.
void TestSettingsRepository::writesEachTypeAsText_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("valueType");

    QTest::newRow("text") << QVariant(u"שלום"_s) << u"שלום"_s << u"string"_s;
    QTest::newRow("true") << QVariant(true) << u"true"_s << u"bool"_s;
    QTest::newRow("false") << QVariant(false) << u"false"_s << u"bool"_s;
    // The qint64 makes the variant a LongLong. A plain 9100 would be an Int, fall to the default
    // branch and be written by setString.
    QTest::newRow("integer") << QVariant(qint64(9100)) << u"9100"_s << u"int"_s;
    // The ".0" is kept, so the text still shows a real number: 180.0 is stored as "180.0" and not
    // as "180".
    QTest::newRow("whole real number") << QVariant(180.0) << u"180.0"_s << u"double"_s;
    QTest::newRow("real number with a fraction") << QVariant(0.25) << u"0.25"_s << u"double"_s;
    // The second text holds a comma. The JSON form keeps it as one element, where the comma form
    // would give three pieces on reading.
    QTest::newRow("list of texts") << QVariant(QStringList{u"a"_s, u"b,c"_s}) << uR"(["a","b,c"])"_s
                                   << u"string_list"_s;
}

void TestSettingsRepository::writesEachTypeAsText() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, valueType);
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // An earlier row of another type is replaced, not added to.
        co_await repository.setString(key, u"earlier"_s);
        switch (value.typeId()) {
        case QMetaType::Bool:
            co_await repository.setBool(key, value.toBool());
            break;
        case QMetaType::LongLong:
            co_await repository.setInt(key, value.toLongLong());
            break;
        case QMetaType::Double:
            co_await repository.setDouble(key, value.toDouble());
            break;
        case QMetaType::QStringList:
            co_await repository.setStringList(key, value.toStringList());
            break;
        default:
            co_await repository.setString(key, value.toString());
        }
        const QList<SqlRow> rows = co_await queryRows(database, u"SELECT * FROM settings"_s);
        // One row proves the replacement: a second row for the same key would make this 2.
        CO_COMPARE(rows.size(), 1);
        CO_COMPARE(textAt(rows.first(), u"value"_s), text);
        CO_COMPARE(textAt(rows.first(), u"value_type"_s), valueType);
        // The local time of the write, without a zone.
        const QString updatedAt = textAt(rows.first(), u"updated_at"_s);
        // Three fraction digits are required and three more allowed, so 2024-01-01T00:00:00.000
        // matches, as it would with six. The anchors refuse a trailing Z or an offset.
        CO_VERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"_s)
                       .match(updatedAt)
                       .hasMatch(),
                   qPrintable(updatedAt));
        co_await database.close();
    });
}

void TestSettingsRepository::refusesRealThatIsNotFinite() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // A good value goes in first, so the read at the end can show that the refused write left
        // it alone.
        co_await repository.setDouble(key, 14.0);
        QString failure;
        try {
            co_await repository.setDouble(key, std::numeric_limits<double>::infinity());
        } catch (const FormatError &error) {
            failure = error.text();
        }
        CO_COMPARE(failure, u"FormatException: The setting some_setting cannot hold the number inf"_s);
        // Still 14.0: the number is refused before the row is touched, neither emptied nor
        // replaced by the text "inf".
        const auto doubleValue = co_await repository.getDouble(key);
        CO_COMPARE(doubleValue, std::optional<double>(14.0));
        co_await database.close();
    });
}

void TestSettingsRepository::writesCredentialsProtected() {
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // This is the ordinary setter. The name of the key decides on protection, for the same
        // call under some_setting stores its text as given.
        co_await repository.setString(u"api_server_auth_secret"_s, u"s3cret-value"_s);
        const auto rows = co_await settingsRows(database);
        const QString stored = textAt(rows.first(), u"value"_s);
        CO_VERIFY(CredentialProtector::isProtected(stored));
        CO_VERIFY(!stored.contains(u"s3cret"_s));
        // getString hands out the protected text exactly as stored; getCredential is the call that
        // turns it back. Code that needs the plain value must use the latter.
        const auto storedText = co_await repository.getString(u"api_server_auth_secret"_s);
        CO_COMPARE(storedText, std::optional<QString>(stored));
        const auto secret = co_await repository.getCredential(u"api_server_auth_secret"_s);
        CO_COMPARE(secret, std::optional<QString>(u"s3cret-value"_s));
        // A credential without a row gives none, while one that cannot be decrypted gives empty
        // text, as undecryptableCredentialReadsEmpty shows.
        const auto unsetKey = co_await repository.getCredential(u"external_api_key"_s);
        CO_COMPARE(unsetKey, std::optional<QString>());
        co_await database.close();
    });
}

void TestSettingsRepository::undecryptableCredentialReadsEmpty() {
    const QString foreign = u"enc:v1:c2VhbGVkIG9uIGFub3RoZXIgbWFjaGluZSB3aXRoIGFub3RoZXIga2V5IQ=="_s;
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // Placed by SQL, so the repository has no chance to act on the text on its way in.
        co_await putRow(database, u"external_api_key"_s, foreign);
        const auto credential = co_await repository.getCredential(u"external_api_key"_s);
        CO_COMPARE(credential, std::optional<QString>(u""_s));
        co_await database.close();
    });
    // The console must name the key so that the problem can be found, but must not repeat the
    // stored text. mid(7) skips the seven characters "enc:v1:" and leaves the part to look for.
    QVERIFY(console.contains(u"external_api_key"_s));
    QVERIFY(!console.contains(foreign.mid(7)));
}

void TestSettingsRepository::migrationFillsOnlyMissingKeys() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &store = PreferenceStore::instance();
        std::vector<QCoro::Task<>> writes;
        writes.push_back(store.setString(u"app_theme"_s, u"israeliNature"_s));
        writes.push_back(store.setInt(u"label_printer_port"_s, 9200));
        writes.push_back(store.setDouble(u"row_height"_s, 200.0));
        writes.push_back(store.setBool(u"show_rss_feed"_s, true));
        writes.push_back(store.setStringList(u"red_words"_s, {u"חריף"_s, u"hot"_s}));
        // A JSON object fits none of the typed setters used above. The copy has to pass over it,
        // so hand_edited is absent from the expected rows.
        writes.push_back(store.set(u"hand_edited"_s, OtherPreferenceValue{Json::object()}));
        co_await awaitAll(std::move(writes));

        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // The table's value differs from the preference of the same key, so overwriting it would
        // show up as israeliNature.
        co_await putRow(database, u"app_theme"_s, u"hiTech"_s);
        co_await SettingsStoreSelector::copyPreferences(repository);
        // Each row is folded into one text of the form key=value:type, so a single comparison
        // covers the keys, values and types together.
        QStringList found;
        for (const SqlRow &row : co_await settingsRows(database))
            found << textAt(row, u"key"_s) + u'=' + textAt(row, u"value"_s) + u':' +
                         textAt(row, u"value_type"_s);
        CO_COMPARE(found, QStringList({u"app_theme=hiTech:string"_s, u"label_printer_port=9200:int"_s,
                                       uR"(red_words=["חריף","hot"]:string_list)"_s,
                                       u"row_height=200.0:double"_s, u"show_rss_feed=true:bool"_s}));
        co_await database.close();
    });
    // The entry of another type is skipped without a word.
    QCOMPARE(console.lines(), QStringList());
}

void TestSettingsRepository::migrationCopiesAtMostThousandKeys() {
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &store = PreferenceStore::instance();
        std::vector<QCoro::Task<>> writes;
        // Written in descending order, so the store's order and the names' order differ.
        for (int i = 1199; i >= 0; --i)
            writes.push_back(store.setInt(u"key_%1"_s.arg(i, 4, 10, QChar(u'0')), i));
        // The store must hold its 1200 entries before the copy starts reading them.
        co_await awaitAll(std::move(writes));

        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        co_await SettingsStoreSelector::copyPreferences(repository);
        const QList<SqlRow> rows =
            co_await queryRows(database, u"SELECT min(key), max(key), count(*) AS copied FROM settings"_s);
        // The store yields key_1199 first, so the first thousand end at key_0200; taking them by
        // name would give key_0000 to key_0999. Exactly 1000 padded names lie between these
        // bounds, so the two bounds and the count together fix the whole set.
        CO_COMPARE(rows.first().values(), QList<SqlValue>({u"key_0200"_s, u"key_1199"_s, 1000}));
        co_await database.close();
    });
}

void TestSettingsRepository::migrationProtectsCredentials() {
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &store = PreferenceStore::instance();
        co_await store.setCredential(u"external_api_key"_s, u"key-of-the-endpoint"_s);
        co_await store.setCredential(u"openai_api_key"_s, u"sk-model-key"_s);

        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        co_await SettingsStoreSelector::copyPreferences(repository);
        const QList<SqlRow> rows = co_await settingsRows(database);
        // Checked before the loop, because over an empty result the loop would pass without
        // testing anything.
        CO_COMPARE(rows.size(), 2);
        for (const SqlRow &row : rows) {
            const QString stored = textAt(row, u"value"_s);
            CO_VERIFY(CredentialProtector::isProtected(stored));
            CO_VERIFY(!stored.contains(u"key-of"_s) && !stored.contains(u"sk-model"_s));
        }
        // Getting the original text back shows that the copy kept the value and put no second
        // layer of protection around it.
        const auto endpointKey = co_await repository.getCredential(u"external_api_key"_s);
        CO_COMPARE(endpointKey, std::optional<QString>(u"key-of-the-endpoint"_s));
        const auto modelKey = co_await repository.getCredential(u"openai_api_key"_s);
        CO_COMPARE(modelKey, std::optional<QString>(u"sk-model-key"_s));
        co_await database.close();
    });
}

void TestSettingsRepository::migrationReportsFailedKeyAndGoesOn() {
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &store = PreferenceStore::instance();
        std::vector<QCoro::Task<>> writes;
        // The refused key is written between the other two, so one copy has to succeed before the
        // failure and another after it.
        writes.push_back(store.setString(u"first"_s, u"1"_s));
        writes.push_back(store.setString(u"refused"_s, u"2"_s));
        writes.push_back(store.setString(u"last"_s, u"3"_s));
        co_await awaitAll(std::move(writes));

        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // The trigger makes the insert fail for this one key. RAISE(ABORT) undoes only the failing
        // statement, so the writes around it stand.
        co_await queryRows(database,
                           u"CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'refused' "
                           u"BEGIN SELECT RAISE(ABORT, 'the key is refused'); END"_s);
        co_await SettingsStoreSelector::copyPreferences(repository);
        QStringList keys;
        for (const SqlRow &row : co_await settingsRows(database))
            keys << textAt(row, u"key"_s);
        CO_COMPARE(keys, QStringList({u"first"_s, u"last"_s}));
        co_await database.close();
    });
    QCOMPARE(
        console.lines(),
        QStringList({u"SettingsRepository: Error migrating key refused: Exception: the key is refused"_s}));
}

void TestSettingsRepository::migrationFailureIsReportedNotThrown() {
    // A file where the database's folder belongs: the database cannot be opened.
    const QString folder = Paths::join(Paths::documents(), {u"ruk_orders_central"_s});
    // The parent folder has to exist, or the file that takes the database folder's place could not
    // be created.
    QVERIFY(QDir().mkpath(Paths::documents()));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        // One preference is stored so that the migration has something to copy when it meets the
        // unusable database.
        co_await PreferenceStore::instance().setString(u"app_theme"_s, u"hiTech"_s);
        DatabaseService database;
        SettingsRepository repository(database, PreferenceStore::instance().sharedCredentials());
        // An exception leaving this call would end the coroutine as a failure, so returning
        // normally is itself part of the check.
        co_await SettingsStoreSelector::copyPreferences(repository);
    });
    // The unusable place of the database is reported once, by the storage, before the migration's line.
    QCOMPARE(
        console.lines(),
        QStringList({u"StorageHealth: ERROR the database "_s + folder +
                         u"/orders.db cannot be used: it cannot be created (Could not create the folder "_s +
                         folder +
                         u"); it was left untouched, and the work that needs it fails until the file is "
                         u"repaired or moved aside"_s,
                     u"SettingsRepository: Migration from preferences failed: Exception: "
                     u"Could not create the folder "_s +
                         folder}));
}

// The Q_OBJECT class is declared in a source file, so moc's output for it is included below;
// without that include the program does not link.
KORDAL_TEST_MAIN(TestSettingsRepository)
#include "tst_settings_repository.moc"
