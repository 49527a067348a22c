/*
 * Checks that credentials reach the store's folder only in sealed form, and that a key which
 * cannot open them is reported rather than replaced. Qt Test runs init() and cleanup() around
 * every test and every data row, so each starts with a folder of its own. A test then acts through
 * the store or puts files in the folder directly, and calls reload() where it needs to see what
 * the next start would read. ConsoleCapture must exist before the step whose output is checked,
 * because the number of lines and the absence of the secret both count.
 */
#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The é takes two bytes in UTF-8, so a search in raw file content has to look for secret.toUtf8().
const QString secret = u"s3cret-Valu\u00e9-42"_s;

// Every byte the store's folder holds, so no file can keep a credential unnoticed.
QByteArray everyFile(const QString &folder) {
    QByteArray all;
    // Without QDir::Hidden, entryList() leaves out names that begin with a dot, and a temporary
    // file of that kind would escape the search. Subfolders are not entered.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

class TestCredentialProtector : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void neverStoresCredentialsInPlainText_data();
    void neverStoresCredentialsInPlainText();
    void rewritesLegacyPlainCredentialProtected();
    void createsKeyFileForOwnerOnly();
    void leavesEmptyCredentialEmpty();
    void readsUndecryptableValueAsEmpty_data();
    void readsUndecryptableValueAsEmpty();
    void neverReplacesUnreadableKeyFile_data();
    void neverReplacesUnreadableKeyFile();
    void reportsKeyThatCannotOpenStoredValuesAtLoad_data();
    void reportsKeyThatCannotOpenStoredValuesAtLoad();

private:
    std::unique_ptr<TemporaryPreferenceStore> _folder;
};

void TestCredentialProtector::init() {
    _folder = std::make_unique<TemporaryPreferenceStore>();
}

// Destroys the store before the next init() runs. If this were left to the assignment there,
// make_unique would build the new folder while the old one still existed.
void TestCredentialProtector::cleanup() {
    _folder.reset();
}

void TestCredentialProtector::neverStoresCredentialsInPlainText_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("throughCredentialSetter");

    // The rows come from credentialKeys(), so a key added to that list is tested without a change
    // here. Each key gets two rows, because the general setString() has to seal a credential just
    // as setCredential() does.
    for (const QString &key : CredentialProtector::credentialKeys()) {
        QTest::addRow("%s through setCredential", qPrintable(key)) << key << true;
        QTest::addRow("%s through setString", qPrintable(key)) << key << false;
    }
}

void TestCredentialProtector::neverStoresCredentialsInPlainText() {
    QFETCH(QString, key);
    QFETCH(bool, throughCredentialSetter);
    QVERIFY(CredentialProtector::isCredentialKey(key));
    // Captured before the first write, so the last check covers both the setting and the reload.
    ConsoleCapture console;
    runCoroutine([&]() -> QCoro::Task<> {
        PreferenceStore &store = _folder->store();
        if (throughCredentialSetter)
            co_await store.setCredential(key, secret);
        else
            co_await store.setString(key, secret);
    });
    _folder->store().flush();
    QVERIFY(!everyFile(_folder->path()).contains(secret.toUtf8()));
    // getString() hands out the stored form, prefix included, while getCredential() opens it. This
    // line would fail if the value were kept plain in memory and sealed only on its way to disk.
    QVERIFY(_folder->store().getString(key)->startsWith(u"enc:v1:"_s));

    PreferenceStore &reloaded = _folder->reload();
    QCOMPARE(reloaded.getCredential(key), secret);
    QVERIFY(!console.contains(secret));
}

// A settings file with a plain credential still opens. The value reads as before, keeps its place
// among the keys, and is sealed on disk without anyone setting it again.
void TestCredentialProtector::rewritesLegacyPlainCredentialProtected() {
    _folder->writeFile(u"preferences.json"_s, R"({"port": 9999, "api_server_auth_secret": "legacy-secret"})");
    PreferenceStore &store = _folder->reload();
    QCOMPARE(store.getCredential(u"api_server_auth_secret"_s), u"legacy-secret"_s);
    QCOMPARE(store.keys(), QStringList({u"port"_s, u"api_server_auth_secret"_s}));
    // The load starts the rewrite by itself and gives the test no task to await, so the file is
    // polled for up to five seconds while the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(!_folder->fileContent(u"preferences.json"_s).contains("legacy-secret"), 5000);
    // This reload reads the rewritten file, which shows that the sealed form opens to the same
    // text.
    QCOMPARE(_folder->reload().getCredential(u"api_server_auth_secret"_s), u"legacy-secret"_s);
}

// The key file appears with the first protect(), not when the store is made. It holds 32 bytes,
// and its owner may read and write it but nobody may do more.
void TestCredentialProtector::createsKeyFileForOwnerOnly() {
    const QString keyFile = _folder->filePath(u"credential.key"_s);
    QVERIFY(!QFile::exists(keyFile));
    _folder->store().credentials().protect(secret);
    QCOMPARE(QFile(keyFile).size(), 32);
    // Despite its name the mask also holds ExeOwner, so an empty intersection leaves owner read
    // and write as the only rights. The whole value is not compared, because QFile::permissions()
    // can also set the User flags for the current user.
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
        QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeOwner;
    const QFileDevice::Permissions permissions = QFile::permissions(keyFile);
    QVERIFY(permissions.testFlag(QFileDevice::ReadOwner) && permissions.testFlag(QFileDevice::WriteOwner));
    QCOMPARE(permissions & others, QFileDevice::Permissions());
}

// An empty credential is stored as empty text without the prefix. Nothing is sealed, so no key
// file comes into being either.
void TestCredentialProtector::leavesEmptyCredentialEmpty() {
    runCoroutine([this]() -> QCoro::Task<> {
        co_await _folder->store().setCredential(u"openai_api_key"_s, QString());
    });
    QCOMPARE(_folder->store().getString(u"openai_api_key"_s), QString());
    QCOMPARE(_folder->store().getCredential(u"openai_api_key"_s), QString());
    QVERIFY(!QFile::exists(_folder->filePath(u"credential.key"_s)));
}

void TestCredentialProtector::readsUndecryptableValueAsEmpty_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("keepKeyFile");

    // Sealed with a key that is gone by the time it is read.
    const QTemporaryDir elsewhere;
    // Only the sealed text is needed later. The folder with its key goes away when this function
    // returns, before any row runs.
    const QString sealedElsewhere =
        CredentialProtector(elsewhere.filePath(u"credential.key"_s)).protect(secret);
    QTest::newRow("sealed with another key") << sealedElsewhere << true;
    QTest::newRow("key file lost") << sealedElsewhere << false;
    QTest::newRow("not base64") << u"enc:v1:***"_s << true;
    // The prefix enc:v1: takes 7 of the 20 characters, so 13 characters of the sealed data remain.
    QTest::newRow("cut short") << sealedElsewhere.left(20) << true;
    QTest::newRow("prefix alone") << u"enc:v1:"_s << true;
}

void TestCredentialProtector::readsUndecryptableValueAsEmpty() {
    QFETCH(QString, stored);
    QFETCH(bool, keepKeyFile);
    PreferenceStore &store = _folder->store();
    // Sealing any text creates a key file. The rows that keep it then have a valid key, only not
    // the one that sealed the value.
    store.credentials().protect(u"creates the key file"_s);
    if (!keepKeyFile)
        QVERIFY(QFile::remove(_folder->filePath(u"credential.key"_s)));
    PreferenceStore &reloaded = _folder->reload();
    ConsoleCapture console;
    // The text has to be stored as it stands. If it were sealed once more, getCredential() would
    // open that outer layer and return `stored` instead of an empty value.
    runCoroutine([&]() -> QCoro::Task<> { co_await reloaded.set(u"external_api_key"_s, stored); });

    QCOMPARE(reloaded.getCredential(u"external_api_key"_s), QString());
    QCOMPARE(console.lines().size(), 1);
    const QString line = console.lines().constFirst();
    QVERIFY2(line.startsWith(u"CredentialProtector: "_s) && line.contains(u"external_api_key"_s),
             qPrintable(line));
    // The line may name the setting but must show neither the secret nor its sealed form.
    QVERIFY2(!line.contains(secret) && !line.contains(stored), qPrintable(line));
    // Reported once, not at every read.
    QCOMPARE(reloaded.getCredential(u"external_api_key"_s), QString());
    QCOMPARE(console.lines().size(), 1);
}

void TestCredentialProtector::neverReplacesUnreadableKeyFile_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("too short") << false << QByteArray("12345");
    // One byte more than the 32 of a key, so a file that is too long is refused and not cut to
    // fit.
    QTest::newRow("too long") << false << QByteArray(33, 'k');
    // An empty file still counts as a key file that is present. Only a missing one may be created.
    QTest::newRow("empty") << false << QByteArray();
    QTest::newRow("a folder") << true << QByteArray();
}

void TestCredentialProtector::neverReplacesUnreadableKeyFile() {
    QFETCH(bool, folder);
    QFETCH(QByteArray, content);
    const QString keyFile = _folder->filePath(u"credential.key"_s);
    if (folder)
        QVERIFY(QDir().mkpath(keyFile));
    else
        _folder->writeFile(u"credential.key"_s, content);
    ConsoleCapture console;
    PreferenceStore &store = _folder->store();

    QString failure;
    try {
        // The task is dropped without being awaited, so the exception has to come out of the call
        // itself. One kept inside the task would leave `failure` empty.
        static_cast<void>(store.setCredential(u"api_server_auth_secret"_s, secret));
    } catch (const KordalError &error) {
        failure = error.text();
    }
    QVERIFY2(failure.contains(u"credential key file"_s) && !failure.contains(secret), qPrintable(failure));
    // Sealing comes before the value is stored, so a refused credential leaves no entry behind,
    // plain or otherwise.
    QVERIFY(!store.contains(u"api_server_auth_secret"_s));
    QVERIFY_THROWS_EXCEPTION(KordalError, store.setString(u"openai_api_key"_s, secret));

    QCOMPARE(QFileInfo(keyFile).isDir(), folder);
    if (!folder)
        QCOMPARE(_folder->fileContent(u"credential.key"_s), content);
    QVERIFY(!console.contains(secret));
}

// What becomes of the key file between two starts.
enum class KeyFile { Kept, Removed, CutShort, Folder, Unreadable, OtherKey };

void TestCredentialProtector::reportsKeyThatCannotOpenStoredValuesAtLoad_data() {
    QTest::addColumn<KeyFile>("keyFile");
    QTest::addColumn<QString>("problem"); // empty: the values open

    QTest::newRow("kept") << KeyFile::Kept << QString();
    QTest::newRow("removed") << KeyFile::Removed << u"the file is missing"_s;
    QTest::newRow("cut short") << KeyFile::CutShort << u"it does not hold a key of 32 bytes"_s;
    QTest::newRow("a folder") << KeyFile::Folder << u"a folder stands in its place"_s;
    QTest::newRow("unreadable") << KeyFile::Unreadable << u"cannot be read"_s;
    QTest::newRow("another key") << KeyFile::OtherKey << u"the values were sealed with another key"_s;
}

void TestCredentialProtector::reportsKeyThatCannotOpenStoredValuesAtLoad() {
    QFETCH(KeyFile, keyFile);
    QFETCH(QString, problem);
    // The superuser can read a file whatever its mode, so the Unreadable row would find a working
    // key.
    if (keyFile == KeyFile::Unreadable && geteuid() == 0)
        QSKIP("permissions do not bind the superuser");
    const QString keyPath = _folder->filePath(u"credential.key"_s);
    // Two credentials and one ordinary setting: the report has to list the first two and leave out
    // screen_title, which needs no key.
    runCoroutine([this]() -> QCoro::Task<> {
        co_await _folder->store().setCredential(u"api_server_auth_secret"_s, secret);
        co_await _folder->store().setCredential(u"openai_api_key"_s, secret);
        co_await _folder->store().setString(u"screen_title"_s, u"Kitchen"_s);
    });
    // Read before the switch alters the file, since the CutShort row writes back its first 10
    // bytes.
    const QByteArray key = _folder->fileContent(u"credential.key"_s);
    switch (keyFile) {
    case KeyFile::Kept:
        break;
    case KeyFile::Removed:
        QVERIFY(QFile::remove(keyPath));
        break;
    case KeyFile::CutShort:
        _folder->writeFile(u"credential.key"_s, key.left(10));
        break;
    case KeyFile::Folder:
        QVERIFY(QFile::remove(keyPath) && QDir().mkpath(keyPath));
        break;
    case KeyFile::Unreadable:
        QVERIFY(QFile::setPermissions(keyPath, {}));
        break;
    case KeyFile::OtherKey:
        // The length is right, so only the attempt to open the stored values can tell that this is
        // another key.
        _folder->writeFile(u"credential.key"_s, QByteArray(32, 'k'));
        break;
    }
    const QFileInfo before(keyPath);

    ConsoleCapture console;
    PreferenceStore &reloaded = _folder->reload();
    // The entry exists even when its value cannot be opened, so the optional holds an empty text
    // and may be dereferenced.
    const QString revealed = *reloaded.getCredential(u"api_server_auth_secret"_s);

    const QStringList lines = console.lines();
    QCOMPARE(reloaded.credentialKeyReport().has_value(), !problem.isEmpty());
    QCOMPARE(revealed, problem.isEmpty() ? secret : QString());
    QCOMPARE(lines.size(), problem.isEmpty() ? 0 : 1);
    if (!problem.isEmpty()) {
        // One line at the load, none again when a value is read; it names the file and the settings.
        const QString &line = lines.constFirst();
        QVERIFY2(line.startsWith(u"CredentialProtector: ERROR The credential key file "_s + keyPath),
                 qPrintable(line));
        QVERIFY2(line.contains(u"api_server_auth_secret, openai_api_key"_s) && line.contains(problem),
                 qPrintable(line));
        QVERIFY(!line.contains(u"screen_title"_s) && !line.contains(secret));
    }
    // Nothing replaced the key file: a lost one stays lost until a credential is set again.
    QCOMPARE(QFileInfo::exists(keyPath), before.exists());
    QCOMPARE(QFileInfo(keyPath).isDir(), before.isDir());
    QCOMPARE(QFileInfo(keyPath).size(), before.size());
    QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner);
}

KORDAL_TEST_MAIN(TestCredentialProtector)
#include "tst_credential_protector.moc"
