/*
 * Exercises the update service at each stage: comparing versions, reading the manifest, checking,
 * downloading and running the installer. Every test row gets its own preference store, downloads
 * folder, local web servers and console capture; options() points a service at them and service()
 * builds it. Calls that return a task mostly go through outcomeOf, which waits for the end and
 * keeps either the value or the text of the failure. Tests then compare that with the console
 * lines, the stored preferences, the requests a server saw and the files left in the folder.
 */
#include "services/update/update_service.h"

#include "preferences/preference_store.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/fake_web_server.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "support/test_tls.h"
#include "utils/date_time.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// The link and checksum rules, which only the update check uses.
struct UpdateServiceTestAccess {
    // The tests call both through these pointers without an object, which works only as long as
    // the functions are static.
    static constexpr auto _convertGoogleDriveLink = &UpdateService::_convertGoogleDriveLink;
    static constexpr auto _verifyChecksum = &UpdateService::_verifyChecksum;
};

namespace {

// What options() reports as installed. The manifests are chosen around it: 1.3.0+1 is newer, while
// 1.2+5 is the same release written shorter.
const QString runningVersion = u"1.2.0+5"_s;
const QByteArray installerBody = "#!/bin/sh\necho installed\n";

// A task's value, or the text form of its failure.
template<typename T> struct TaskOutcome {
    // Empty when the task threw. For a check, the value is itself optional: an empty outer one
    // means failure, an empty inner one means that nothing newer was found.
    std::optional<T> value;
    QString error;
};

// Runs the task to its end before returning, which is why the coroutine may hold a reference to
// the local outcome. The exception is caught inside the coroutine, so an expected failure comes
// back as text for the test to compare.
template<typename T> TaskOutcome<T> outcomeOf(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    runCoroutine([&]() -> QCoro::Task<> {
        try {
            outcome.value = co_await std::move(task);
        } catch (const std::exception &error) {
            outcome.error = errorText(error);
        }
    });
    return outcome;
}

// Gives lower-case hex, the same form in which the service logs the digest it computed.
QString sha256(const QByteArray &content) {
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// Builds a complete, valid manifest. Tests that need a broken one change a single part of the
// result, so a refusal can be traced to that part.
QByteArray manifestJson(const QString &version, qint64 build, const QString &installerUrl,
                        const std::optional<QString> &checksum = std::nullopt) {
    Json manifest = {{"version", toJson(version)},    {"build", build},
                     {"release_date", "2026-12-01"},  {"download_url", toJson(installerUrl)},
                     {"changelog", "Faster tickets"}, {"min_required_version", nullptr}};
    // The key is present either way: without a checksum it holds null, which the service must
    // treat as no checksum.
    manifest["checksum"] = checksum ? toJson(*checksum) : Json();
    return dumpJson(manifest);
}

// A file that is missing or cannot be opened gives empty bytes. Comparing with non-empty content
// therefore also proves that the file exists.
QByteArray fileContent(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty permissions leave those the system gave the new file. Scripts meant to run have to ask for
// the owner's execute right.
void writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions = {}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

// The files of the folder and those this process holds open in it: a file made without a name (as
// QSaveFile makes its temporary file where it can) is seen only there, as "#<inode> (deleted)".
QStringList filesIn(const QString &folder) {
    // Hidden entries are listed as well, so a leftover temporary file with a leading dot is not
    // overlooked.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The links under /proc show resolved paths, so the prefix has to be resolved too; a temporary
    // folder reached through a symbolic link would never match otherwise.
    const QString prefix = QDir(folder).canonicalPath() + u'/';
    const QDir descriptors(u"/proc/self/fd"_s);
    // The link of a deleted or nameless file points to a path that does not exist. Qt lists such
    // broken links only with QDir::System.
    for (const QString &descriptor : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFileInfo(descriptors.filePath(descriptor)).symLinkTarget();
        // With the prefix "/tmp/x/", the target "/tmp/x/#12 (deleted)" is listed as "open: #12
        // (deleted)". Descriptors of files elsewhere are passed over.
        if (target.startsWith(prefix))
            files.append(u"open: "_s + target.mid(prefix.size()));
    }
    return files;
}

// An installer that records its arguments, one a line, beside itself and exits with the given code.
QString recordingInstaller(const QString &folder, const QString &name, const QString &exitCommand) {
    const QString path = QDir(folder).filePath(name);
    // "$0" is the path the script was started by, so the record lands beside it as
    // "<name>.arguments". The exit command comes last, so the arguments are on disk even when the
    // script then kills itself.
    writeFile(path,
              "#!/bin/sh\nfor argument in \"$@\"; do echo \"$argument\"; done > \"$0.arguments\"\n" +
                  exitCommand.toUtf8() + '\n',
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// Qt Test calls initTestCase once, but init and cleanup around every data row. Rows therefore
// share the TLS identity and nothing else kept here.
class TestUpdateService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void comparesVersions_data();
    void comparesVersions();
    void decidesWhetherTheCheckIsDue_data();
    void decidesWhetherTheCheckIsDue();
    void readsTheManifestByJsonType();
    void refusesMalformedManifest_data();
    void refusesMalformedManifest();
    void readsTheRunningVersion_data();
    void readsTheRunningVersion();
    void convertsShareLinks_data();
    void convertsShareLinks();
    void verifiesChecksums_data();
    void verifiesChecksums();

    void checkGivesNewerReleaseAndRecordsIt();
    void checkFindingNothingNewerStillCounts();
    void prereleaseVersionFailsAfterRecording();
    void decodesTheManifestByContentType_data();
    void decodesTheManifestByContentType();
    void checkFails_data();
    void checkFails();
    void checkTimesOutWhenTheServerStalls();

    void downloadAcceptance_data();
    void downloadAcceptance();
    void savesUnderASafeName_data();
    void savesUnderASafeName();
    void writesNothingUnverified_data();
    void writesNothingUnverified();
    void givesUpLeavingNothing_data();
    void givesUpLeavingNothing();
    void refusesUnusableDownloadsFolder_data();
    void refusesUnusableDownloadsFolder();

    void installsWithSilentArguments_data();
    void installsWithSilentArguments();
    void installRefusesMissingFile();
    void installFailsWhenTheFileCannotStart();
    void installWaitsWithoutBlockingTheEventLoop();
    void verifiedDownloadInstalls();

private:
    UpdateServiceOptions options() const;
    UpdateService service(const QString &manifestUrl) const;
    void requireTls() const;
    QString expandUrl(QString url) const;

    // Empty when no test certificate could be made; making it once spares each row the work.
    std::optional<TestTlsIdentity> _tls;
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::unique_ptr<QTemporaryDir> _downloads;
    // Null whenever _tls is empty, so code that may run without TLS checks it before use.
    std::unique_ptr<FakeWebServer> _https;
    std::unique_ptr<FakeWebServer> _http;
    std::unique_ptr<ConsoleCapture> _console;
};

void TestUpdateService::initTestCase() {
    _tls = makeTestTlsIdentity();
}

// The console capture is made last, so it starts out without anything printed during the set-up.
// Tests that compare the complete list of lines depend on that.
void TestUpdateService::init() {
    _preferences = std::make_unique<TemporaryPreferenceStore>();
    _downloads = std::make_unique<QTemporaryDir>();
    _http = std::make_unique<FakeWebServer>();
    QVERIFY(_http->listen());
    if (_tls) {
        _https = std::make_unique<FakeWebServer>(_tls);
        QVERIFY(_https->listen());
    }
    _console = std::make_unique<ConsoleCapture>();
}

// Releases everything in the reverse of the order in init, so the capture ends before the servers
// and folders go.
void TestUpdateService::cleanup() {
    _console.reset();
    _https.reset();
    _http.reset();
    _downloads.reset();
    _preferences.reset();
}

// The settings shared by all services under test. A test that needs another timeout, folder or
// installer runner takes this result and replaces single fields.
UpdateServiceOptions TestUpdateService::options() const {
    UpdateServiceOptions options;
    options.productVersion = [] { return runningVersion; };
    // The path is copied into the function, so the options stay usable without reaching back into
    // the fixture.
    options.downloadsFolder = [folder = _downloads->path()] { return folder; };
    // Only the test's own authority is trusted, so HTTPS requests succeed against the local
    // server's certificate.
    if (_tls)
        options.tls = trustingOnly(_tls->authority);
    // The pause around starting an installer would only slow the tests; the one about waiting sets
    // it back to 300 ms.
    options.installerStartPause = 0ms;
    return options;
}

// The 24 hours are the interval between checks that the due-date rows are built around.
UpdateService TestUpdateService::service(const QString &manifestUrl) const {
    return UpdateService(manifestUrl, 24h, options());
}

void TestUpdateService::requireTls() const {
    if (!_tls)
        QSKIP("needs the openssl tool and a TLS backend to make the test certificate authority");
}

// "{https}" and "{http}" stand for the two fakes' base addresses.
QString TestUpdateService::expandUrl(QString url) const {
    url.replace(u"{http}"_s, _http->url(QString()));
    // Without an HTTPS server the placeholder simply stays in the text.
    if (_https)
        url.replace(u"{https}"_s, _https->url(QString()));
    return url;
}

// Version pieces are compared first, as numbers, and the build decides only between equal
// versions. Failure rows hold the beginning of the error text instead of a verdict.
void TestUpdateService::comparesVersions_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("build");
    QTest::addColumn<QString>("otherVersion");
    QTest::addColumn<qint64>("otherBuild");
    QTest::addColumn<QString>("expected"); // "newer", "not newer" or a piece of the failure

    QTest::newRow("shorter version pads with zeros, same build")
        << u"1.2"_s << 7LL << u"1.2.0"_s << 7LL << u"not newer"_s;
    QTest::newRow("same pieces, greater build") << u"1.2"_s << 8LL << u"1.2.0"_s << 7LL << u"newer"_s;
    QTest::newRow("same pieces, smaller build") << u"1.2.0"_s << 6LL << u"1.2.0"_s << 7LL << u"not newer"_s;
    // As text, "10" would sort before "9"; as numbers 10 is greater, and the much larger build 50
    // on the other side does not count.
    QTest::newRow("pieces compare as numbers") << u"1.10.0"_s << 1LL << u"1.9.9"_s << 50LL << u"newer"_s;
    QTest::newRow("older whatever the build") << u"1.9.9"_s << 50LL << u"1.10.0"_s << 1LL << u"not newer"_s;
    QTest::newRow("leading zeros") << u"1.02"_s << 1LL << u"1.2"_s << 1LL << u"not newer"_s;
    // Twenty nines exceed the largest unsigned 64-bit number, about 1.8e19, so the comparison must
    // not depend on the piece fitting an integer type.
    QTest::newRow("piece beyond 64 bits")
        << u"1.99999999999999999999"_s << 0LL << u"1.9"_s << 0LL << u"newer"_s;
    QTest::newRow("pre-release piece")
        << u"2.0.0-rc1"_s << 1LL << u"1.0.0"_s << 0LL << u"FormatException: Invalid version \"2.0.0-rc1\""_s;
    QTest::newRow("empty version") << u""_s << 1LL << u"1.0.0"_s << 0LL
                                   << u"FormatException: Invalid version"_s;
    // The other side is checked just as strictly, and the message quotes the version that is at
    // fault.
    QTest::newRow("empty piece on the other side")
        << u"1.0"_s << 1LL << u"1..0"_s << 0LL << u"FormatException: Invalid version \"1..0\""_s;
    // Qt's own number parsing would accept "+2"; a version piece may hold digits only.
    QTest::newRow("signed piece") << u"1.+2"_s << 1LL << u"1.0"_s << 0LL
                                  << u"FormatException: Invalid version"_s;
}

void TestUpdateService::comparesVersions() {
    QFETCH(QString, version);
    QFETCH(qint64, build);
    QFETCH(QString, otherVersion);
    QFETCH(qint64, otherBuild);
    QFETCH(QString, expected);
    const AppVersion mine{.version = version, .build = build};
    const AppVersion other{.version = otherVersion, .build = otherBuild};
    try {
        // If a failure was expected but nothing is thrown, the verdict is compared with the
        // failure text and the test fails, so no separate check is needed.
        QCOMPARE(mine.isNewerThan(other) ? u"newer"_s : u"not newer"_s, expected);
    } catch (const KordalError &error) {
        QVERIFY2(error.text().startsWith(expected), qPrintable(error.text()));
    }
}

void TestUpdateService::decidesWhetherTheCheckIsDue_data() {
    QTest::addColumn<std::optional<QString>>("lastCheck");
    QTest::addColumn<bool>("due");
    // Taken once for all rows, a little before they run. Stored times can therefore only look
    // older than written: the 24 h row stays due, and the 23 h 59 min row has a minute to spare.
    const QDateTime now = QDateTime::currentDateTime();
    const auto local = [](const QDateTime &time) { return DateTime::fromQDateTime(time).toIsoString(); };
    QTest::newRow("never checked") << std::optional<QString>() << true;
    // 24 * 3600 - 60 is 86340 seconds, one minute short of the interval.
    QTest::newRow("23 h 59 min ago") << std::optional(local(now.addSecs(-(24 * 3600 - 60)))) << false;
    QTest::newRow("exactly 24 h ago") << std::optional(local(now.addSecs(-24 * 3600))) << true;
    // A time ahead of the clock gives a negative age, which is below 24 hours, so no check is due.
    QTest::newRow("in the future") << std::optional(local(now.addSecs(3600))) << false;
    // A stored text that cannot be read must not block updates for good: the check counts as due.
    QTest::newRow("not a date") << std::optional(u"yesterday"_s) << true;
}

void TestUpdateService::decidesWhetherTheCheckIsDue() {
    QFETCH(std::optional<QString>, lastCheck);
    QFETCH(bool, due);
    if (lastCheck)
        QVERIFY(awaitOrFail(_preferences->store().setString(u"last_update_check"_s, *lastCheck)));
    // The temporary service lives until the end of this full expression, so it is still there
    // while its task is awaited. Many tests below rely on the same rule.
    QCOMPARE(awaitOrFail(service(u"https://releases.test/version.json"_s).shouldCheckForUpdates()),
             std::optional(due));
    // Only the unreadable date may log an error. A missing one is the normal state before the
    // first check, and the empty optional compares unequal to the text.
    QCOMPARE(_console->contains(u"UpdateService: Error checking if update needed: FormatException: "_s),
             lastCheck == u"yesterday"_s);
}

// A null changelog becomes empty text, a null checksum leaves the field as it is by default, and
// the unknown key "notes" is ignored, so later manifests may carry more keys.
void TestUpdateService::readsTheManifestByJsonType() {
    const Json manifest = {
        {"version", "2.1.0"},           {"build", 15},
        {"release_date", "2026-12-01"}, {"download_url", "https://releases.test/setup.exe"},
        {"changelog", nullptr},         {"min_required_version", "1.0.0"},
        {"checksum", nullptr},          {"notes", 3}};
    const UpdateInfo info = UpdateInfo::fromJson(manifest);
    QCOMPARE(info, (UpdateInfo{.version = u"2.1.0"_s,
                               .build = 15,
                               .installerUrl = u"https://releases.test/setup.exe"_s,
                               .changelog = u""_s}));
    // Goes through JSON text as well, as a fetched manifest does, to cover a checksum that is
    // present.
    QCOMPARE(UpdateInfo::fromJson(parseJson(manifestJson(u"1.0"_s, 1, u"x"_s, u"ab12"_s))).checksum,
             u"ab12"_s);
}

void TestUpdateService::refusesMalformedManifest_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // JSON text; empty for an absent key
    // These four keys are required. The remaining ones may be null, but the last rows show that
    // they may not have another type.
    for (const char *key : {"version", "build", "release_date", "download_url"})
        QTest::addRow("%s absent", key) << QString::fromLatin1(key) << QByteArray();
    QTest::newRow("version a number") << u"version"_s << QByteArray("2");
    QTest::newRow("build a string") << u"build"_s << QByteArray("\"8\"");
    QTest::newRow("build a fraction") << u"build"_s << QByteArray("3.5");
    QTest::newRow("build null") << u"build"_s << QByteArray("null");
    // This is 2^64 - 1: it fits an unsigned 64-bit number but not the signed build field, so it
    // has to be refused before it could wrap to -1.
    QTest::newRow("build beyond 64 bits") << u"build"_s << QByteArray("18446744073709551615");
    QTest::newRow("release date a number") << u"release_date"_s << QByteArray("20261201");
    QTest::newRow("download address null") << u"download_url"_s << QByteArray("null");
    QTest::newRow("changelog a list") << u"changelog"_s << QByteArray("[]");
    // The parsed result is never compared on this key, yet its type is still checked.
    QTest::newRow("minimum version a flag") << u"min_required_version"_s << QByteArray("true");
    QTest::newRow("checksum a number") << u"checksum"_s << QByteArray("12");
}

void TestUpdateService::refusesMalformedManifest() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    // Starts from a valid manifest and spoils one key, so the error must be about that key.
    Json manifest = parseJson(manifestJson(u"1.0.0"_s, 1, u"https://releases.test/setup.exe"_s));
    if (value.isEmpty())
        manifest.erase(key.toStdString());
    else
        manifest[key.toStdString()] = parseJson(value);
    try {
        UpdateInfo::fromJson(manifest);
        QFAIL("the manifest was accepted");
    } catch (const FormatError &error) {
        // The message has to name the key in quotes, so that whoever publishes the manifest can
        // find the mistake.
        QVERIFY2(error.message().contains(u'"' + key + u'"'), qPrintable(error.text()));
    }
}

// Without a usable build number the build becomes 0 and nothing is logged. Without any version the
// service falls back to 1.0.0+0 and logs the failure.
void TestUpdateService::readsTheRunningVersion_data() {
    QTest::addColumn<QString>("productVersion"); // "(unreadable)" makes the source throw
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("errorLine");
    QTest::newRow("version and build") << u"2.1.0+15"_s << u"2.1.0+15"_s << false;
    QTest::newRow("no build") << u"2.1.0"_s << u"2.1.0+0"_s << false;
    QTest::newRow("build not a number") << u"2.1.0+beta"_s << u"2.1.0+0"_s << false;
    // The text after the first plus is "1+2", which is not a number, so the build becomes 0 rather
    // than 1 or 2.
    QTest::newRow("split at the first plus") << u"2.1.0+1+2"_s << u"2.1.0+0"_s << false;
    QTest::newRow("empty") << u""_s << u"1.0.0+0"_s << true;
    QTest::newRow("unreadable") << u"(unreadable)"_s << u"1.0.0+0"_s << true;
}

void TestUpdateService::readsTheRunningVersion() {
    QFETCH(QString, productVersion);
    QFETCH(QString, expected);
    QFETCH(bool, errorLine);
    // Needs "this->", because the local variable of the same name already hides the method within
    // its own initializer. The same holds in later tests.
    UpdateServiceOptions options = this->options();
    options.productVersion = [productVersion] {
        // Plays a platform that cannot tell the version. The failure must be absorbed into the
        // fallback and not reach the caller.
        if (productVersion == u"(unreadable)"_s)
            throw KordalError(u"no version resource"_s);
        return productVersion;
    };
    const UpdateService service(u"https://releases.test/version.json"_s, 24h, options);
    const std::optional<AppVersion> version = awaitOrFail(service.getCurrentVersion());
    QVERIFY(version);
    QCOMPARE(version->toString(), expected);
    QCOMPARE(_console->contains(u"UpdateService: Error getting version: Exception: "_s), errorLine);
}

// Both link forms lead to the same direct address, always on HTTPS and on the main host, whatever
// scheme, case or subdomain was given. Anything else gives no value.
void TestUpdateService::convertsShareLinks_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<QString>>("direct");
    const std::optional<QString> none;
    const QString direct = u"https://drive.google.com/uc?export=download&id="_s;
    QTest::newRow("file path") << u"https://drive.google.com/file/d/AbC_12-x/view?usp=sharing"_s
                               << std::optional(direct + u"AbC_12-x"_s);
    QTest::newRow("id parameter") << u"https://drive.google.com/open?id=XYZ"_s
                                  << std::optional(direct + u"XYZ"_s);
    QTest::newRow("host in capitals, plain http")
        << u"http://DRIVE.GOOGLE.COM/file/d/q1/view"_s << std::optional(direct + u"q1"_s);
    QTest::newRow("subdomain of the host")
        << u"https://www.drive.google.com/file/d/q2"_s << std::optional(direct + u"q2"_s);
    QTest::newRow("neither path nor id") << u"https://drive.google.com/drive/folders"_s << none;
    // The host only begins with the known name and really belongs to example.test, so a prefix
    // comparison would be fooled.
    QTest::newRow("look-alike host ending") << u"https://drive.google.com.example.test/file/d/q3"_s << none;
    // The host ends with the known name, but without a dot before it. A plain suffix comparison
    // would take it for a subdomain.
    QTest::newRow("look-alike host start") << u"https://evildrive.google.com/file/d/q4"_s << none;
    QTest::newRow("other host") << u"https://releases.test/file/d/q5"_s << none;
    // The bracket is never closed, so this does not parse as an address.
    QTest::newRow("not an address") << u"https://[::1/file/d/q6"_s << none;
}

void TestUpdateService::convertsShareLinks() {
    QFETCH(QString, address);
    QFETCH(std::optional<QString>, direct);
    QCOMPARE(UpdateServiceTestAccess::_convertGoogleDriveLink(address), direct);
    // An address that parses but is no share link is an ordinary case and logs nothing; only the
    // one that cannot be parsed does.
    QCOMPARE(_console->contains(u"UpdateService: Error converting share link: "_s),
             address.contains(u"[::1"_s));
}

void TestUpdateService::verifiesChecksums_data() {
    const QString digest = sha256(installerBody);
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("matches");
    QTest::newRow("lower case") << digest << true;
    // Puts a space after every 8 digits: the 64 digits become 8 groups, the last one also followed
    // by a space. Case and spaces must not matter.
    QTest::newRow("upper case with spaces between groups")
        << digest.toUpper().replace(QRegularExpression(u"(.{8})"_s), u"\\1 "_s) << true;
    // Only spaces are removed before comparing, so a tab makes the checksum differ.
    QTest::newRow("trailing tab") << digest + u'\t' << false;
    QTest::newRow("another digest") << sha256("other") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestUpdateService::verifiesChecksums() {
    QFETCH(QString, expected);
    QFETCH(bool, matches);
    QCOMPARE(UpdateServiceTestAccess::_verifyChecksum(installerBody, expected), matches);
    // The expected digest is logged as it was compared, in lower case and without spaces. For the
    // empty row nothing stands between "Expected: " and the comma.
    const QString line = matches ? u"UpdateService: Checksum verified successfully"_s
                                 : u"UpdateService: Checksum mismatch. Expected: "_s +
                                       expected.toLower().remove(u' ') + u", Got: "_s + sha256(installerBody);
    QCOMPARE(_console->lines(), QStringList{line});
}

// Follows a successful check to its end: the release returned, the lines logged and the two
// preferences written. 1.3.0+1 beats 1.2.0+5 although its build is smaller.
void TestUpdateService::checkGivesNewerReleaseAndRecordsIt() {
    requireTls();
    const QByteArray manifest = manifestJson(u"1.3.0"_s, 1, u"https://releases.test/setup.exe"_s, u"ab"_s);
    _https->setAnswer(u"/releases/version.json"_s, {.contentType = "application/json", .body = manifest});
    const QString url = _https->url(u"/releases/version.json"_s);
    const TaskOutcome outcome = outcomeOf(service(url).checkForUpdates());
    QCOMPARE(outcome.error, QString());
    // The outer value says that the check did not fail, the inner one that a newer release was
    // found.
    QVERIFY(outcome.value && *outcome.value);
    const UpdateInfo &info = **outcome.value;
    QCOMPARE(info.version, u"1.3.0"_s);
    QCOMPARE(info.changelog, u"Faster tickets"_s);
    // The address and the flag below are not in the manifest. The check adds them from the way it
    // fetched it, and downloadUpdate later bases its decision on them.
    QCOMPARE(info.manifestUrl, url);
    QVERIFY(info.manifestAuthenticated);
    QCOMPARE(_console->lines(), (QStringList{u"UpdateService: Checking for updates from "_s + url,
                                             u"UpdateService: Update available: 1.3.0+1 > 1.2.0+5"_s}));
    // The manifest's fields as they came, compact and in its own key order, without the changelog,
    // which may be long.
    QByteArray cached = manifest;
    // The comma before the key goes too, so the rest stays valid JSON. This works because the test
    // manifest is written without spaces.
    cached.replace(",\"changelog\":\"Faster tickets\"", "");
    QCOMPARE(_preferences->store().getString(u"cached_update_info"_s), QString::fromUtf8(cached));
    // A missing preference becomes empty text, which does not parse, so the check below fails
    // instead of reading an empty value.
    const std::optional<DateTime> checked =
        DateTime::parse(_preferences->store().getString(u"last_update_check"_s).value_or(QString()));
    // The time is stored as local time, the form in which the due-date rows write it as well.
    QVERIFY(checked && !checked->isUtc());
    QVERIFY(qAbs(checked->toQDateTime().secsTo(QDateTime::currentDateTime())) < 60);
}

// 1.2 is padded to 1.2.0 and the builds are both 5, so nothing is newer. That is a success with an
// empty inner value, and it has to restart the 24 hours.
void TestUpdateService::checkFindingNothingNewerStillCounts() {
    _http->setAnswer(u"/version.json"_s, {.contentType = "application/json",
                                          .body = manifestJson(u"1.2"_s, 5, u"https://r.test/s"_s)});
    const UpdateService checker = service(_http->url(u"/version.json"_s));
    const TaskOutcome outcome = outcomeOf(checker.checkForUpdates());
    QCOMPARE(outcome.error, QString());
    QVERIFY(outcome.value && !*outcome.value);
    QVERIFY(_console->contains(u"UpdateService: No update available. Current: 1.2.0+5, Latest: 1.2+5"_s));
    // Asks the same service again: the time just recorded lies well within the interval.
    QCOMPARE(awaitOrFail(checker.shouldCheckForUpdates()), std::optional(false));
}

// The manifest is fetched and well formed, and only the comparison with the running version fails.
// By then the check is already recorded, unlike the failures in checkFails, so a bad version
// number is not fetched again at once.
void TestUpdateService::prereleaseVersionFailsAfterRecording() {
    _http->setAnswer(u"/version.json"_s, {.contentType = "application/json",
                                          .body = manifestJson(u"2.0.0-rc1"_s, 1, u"https://r.test"_s)});
    const TaskOutcome outcome = outcomeOf(service(_http->url(u"/version.json"_s)).checkForUpdates());
    QVERIFY2(outcome.error.startsWith(u"FormatException: Invalid version \"2.0.0-rc1\""_s),
             qPrintable(outcome.error));
    QVERIFY(_preferences->store().contains(u"last_update_check"_s));
    QVERIFY(_console->contains(u"UpdateService: Error checking for updates: "_s + outcome.error));
    QVERIFY(_console->contains(u"UpdateService: Stack trace: (unavailable)"_s));
}

// A charset named in the header wins. Without one, JSON is read as UTF-8 and everything else, a
// missing type included, as Latin-1.
void TestUpdateService::decodesTheManifestByContentType_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("changelog"); // the bytes inside the JSON string
    QTest::addColumn<QString>("expected");     // the decoded changelog, or a piece of the failure
    // The UTF-8 bytes of the four letters expected below. Read as Latin-1, the same bytes turn
    // into eight characters.
    const QByteArray hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
    QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << hebrew << u"שלום"_s;
    QTest::newRow("named UTF-8") << QByteArray("text/plain; charset=\"UTF-8\"") << hebrew << u"שלום"_s;
    QTest::newRow("named Latin-1") << QByteArray("application/json; charset=ISO-8859-1")
                                   << QByteArray("caf\xe9") << u"café"_s;
    QTest::newRow("other type is Latin-1") << QByteArray("text/plain") << QByteArray("caf\xe9") << u"café"_s;
    QTest::newRow("no content type is Latin-1") << QByteArray() << hebrew << QString::fromLatin1(hebrew);
    // A lone 0xE9 opens a three-byte sequence that never comes. The manifest must be refused, not
    // patched with replacement characters.
    QTest::newRow("malformed UTF-8") << QByteArray("application/json") << QByteArray("caf\xe9")
                                     << u"FormatException: The update manifest is not valid UTF-8"_s;
    // A charset the service does not know is an error; guessing another one could garble the text
    // unnoticed.
    QTest::newRow("unknown charset")
        << QByteArray("application/json; charset=x-kitchen") << QByteArray("a")
        << u"FormatException: Unknown charset of the update manifest: x-kitchen"_s;
}

void TestUpdateService::decodesTheManifestByContentType() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, changelog);
    QFETCH(QString, expected);
    // A newer release, so that the check gives the manifest it decoded.
    QByteArray body = manifestJson(u"9.0.0"_s, 1, u"https://r.test/s"_s);
    // The bytes are put in after the JSON was written, because some of them are not valid UTF-8
    // and could not pass through a JSON text value.
    body.replace("Faster tickets", changelog);
    _http->setAnswer(u"/m"_s, {.contentType = contentType, .body = body});
    const TaskOutcome outcome = outcomeOf(service(_http->url(u"/m"_s)).checkForUpdates());
    // A row that should fail but succeeds ends here and compares a changelog with the error text,
    // so it fails as well. A check without a release gives empty text, which no row expects.
    if (outcome.error.isEmpty())
        QCOMPARE(outcome.value && *outcome.value ? (*outcome.value)->changelog : QString(), expected);
    else
        QVERIFY2(outcome.error.startsWith(expected), qPrintable(outcome.error));
}

// Most rows carry a good manifest, so the status, the address or the redirect is the only thing
// that can make the check fail.
void TestUpdateService::checkFails_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    const QByteArray good = manifestJson(u"9.0.0"_s, 1, u"https://r.test/s"_s);
    QTest::newRow("not found") << u"{http}/m"_s << 404 << good
                               << u"Exception: Update server returned status 404"_s;
    QTest::newRow("server error") << u"{http}/m"_s << 500 << good
                                  << u"Exception: Update server returned status 500"_s;
    QTest::newRow("not JSON") << u"{http}/m"_s << 200 << QByteArray("<html>") << u"FormatException: "_s;
    QTest::newRow("not an object") << u"{http}/m"_s << 200 << QByteArray("[1]")
                                   << u"FormatException: The update manifest is not a JSON object"_s;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1/m"_s << 200 << good
                                  << u"Exception: Invalid update server URL: ftp://127.0.0.1/m"_s;
    QTest::newRow("no scheme") << u"releases.test/version.json"_s << 200 << good
                               << u"Exception: Invalid update server URL: releases.test/version.json"_s;
    QTest::newRow("not an address") << u"http://[::1/m"_s << 200 << good << u"FormatException: "_s;
    QTest::newRow("refused connection") << u"http://127.0.0.1:1/m"_s << 200 << good << u"Exception: "_s;
    QTest::newRow("redirect from HTTPS to HTTP") << u"{https}/moved"_s << 200 << good << u"Exception: "_s;
}

void TestUpdateService::checkFails() {
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    if (url.contains(u"{https}"_s)) {
        requireTls();
        // The redirect leads to the plain server, which answers with a good manifest. Following it
        // would succeed, so the failure must come from refusing the step down to HTTP.
        _https->setAnswer(u"/moved"_s, {.status = 302, .location = _http->url(u"/m"_s).toUtf8()});
    }
    _http->setAnswer(u"/m"_s, {.status = status, .contentType = "application/json", .body = body});
    const TaskOutcome outcome = outcomeOf(service(expandUrl(url)).checkForUpdates());
    QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
    QVERIFY(_console->contains(u"UpdateService: Error checking for updates: "_s + outcome.error));
    QCOMPARE(_console->lines().last(), u"UpdateService: Stack trace: (unavailable)"_s);
    // A failed check leaves no time behind, so the next start tries again instead of waiting 24
    // hours.
    QVERIFY(!_preferences->store().contains(u"last_update_check"_s));
    // The insecure redirect is never followed.
    QVERIFY(_http->requestedTargets().isEmpty() || !url.contains(u"{https}"_s));
}

// The server accepts the request and then stays silent. The limit is cut to 200 ms to keep the
// test short.
void TestUpdateService::checkTimesOutWhenTheServerStalls() {
    _http->setAnswer(u"/m"_s, {.stall = true});
    UpdateServiceOptions options = this->options();
    options.manifestTimeout = 200ms;
    const UpdateService checker(_http->url(u"/m"_s), 24h, options);
    const TaskOutcome outcome = outcomeOf(checker.checkForUpdates());
    QCOMPARE(outcome.error, u"TimeoutException: Update check timeout"_s);
    // A timeout has its own log line and, unlike other failures, no stack trace line after it.
    QCOMPARE(_console->lines().last(),
             u"UpdateService: Timeout checking for updates: TimeoutException: Update check timeout"_s);
    QVERIFY(!_console->contains(u"Stack trace"_s));
}

// An installer must come over HTTPS, with plain HTTP allowed only for this machine itself. The
// manifest has to be authenticated besides.
void TestUpdateService::downloadAcceptance_data() {
    QTest::addColumn<QString>("installerUrl");
    QTest::addColumn<bool>("manifestAuthenticated");
    QTest::addColumn<QString>("error"); // "" when the installer is saved, "(accepted)" when only fetched
    QTest::newRow("https") << u"{https}/setup.exe"_s << true << QString();
    QTest::newRow("http to 127.0.0.1") << u"{http}/setup.exe"_s << true << QString();
    // The tests start nothing on this port, so the transfer itself may end either way. The row
    // only asks that the address passes the check.
    QTest::newRow("http to localhost, port 8080")
        << u"http://localhost:8080/setup.exe"_s << true << u"(accepted)"_s;
    QTest::newRow("http to another host")
        << u"http://downloads.example.test/setup.exe"_s << true
        << u"Exception: Download URL must use HTTPS for security: http://downloads.example.test/setup.exe"_s;
    // "localhost" is only the user name before the @ here; the host is downloads.example.test. A
    // search for the word in the address would let it through.
    QTest::newRow("localhost as user name") << u"http://localhost@downloads.example.test/setup.exe"_s << true
                                            << u"Exception: Download URL must use HTTPS for security: "_s;
    // In this row and the next the host merely starts with an allowed name, so the whole host has
    // to be compared.
    QTest::newRow("look-alike localhost") << u"http://localhost.example.test/setup.exe"_s << true
                                          << u"Exception: Download URL must use HTTPS for security: "_s;
    QTest::newRow("look-alike 127.0.0.1") << u"http://127.0.0.1.example.test/setup.exe"_s << true
                                          << u"Exception: Download URL must use HTTPS for security: "_s;
    QTest::newRow("other scheme")
        << u"ftp://127.0.0.1/setup.exe"_s << true
        << u"Exception: Download URL must use HTTPS for security: ftp://127.0.0.1/setup.exe"_s;
    // The installer address is the one accepted two rows from the top, so what is refused here is
    // the way the manifest was fetched.
    QTest::newRow("plain-HTTP manifest from another host")
        << u"{http}/setup.exe"_s << false
        << u"Exception: Update manifest must be fetched over HTTPS: http://releases.example.test/version.json"_s;
}

void TestUpdateService::downloadAcceptance() {
    QFETCH(QString, installerUrl);
    QFETCH(bool, manifestAuthenticated);
    QFETCH(QString, error);
    if (installerUrl.contains(u"{https}"_s))
        requireTls();
    // Either server may be asked, so both offer the installer; the HTTPS one may be null.
    for (FakeWebServer *server : {_http.get(), _https.get()})
        if (server)
            server->setDefaultAnswer({.body = installerBody});
    const UpdateInfo info{.version = u"1.3.0"_s,
                          .build = 1,
                          .installerUrl = expandUrl(installerUrl),
                          .checksum = sha256(installerBody),
                          .manifestUrl = manifestAuthenticated
                                             ? u"https://releases.test/version.json"_s
                                             : u"http://releases.example.test/version.json"_s,
                          .manifestAuthenticated = manifestAuthenticated};
    const TaskOutcome outcome =
        outcomeOf(service(u"https://releases.test/version.json"_s).downloadUpdate(info));
    const QString saved = QDir(_downloads->path()).filePath(u"setup.exe"_s);
    // This line is logged once the address has been accepted, so it tells a refusal apart from a
    // transfer that failed later.
    const bool reached = _console->contains(u"UpdateService: Downloading update from "_s);
    if (error.isEmpty()) {
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.value, saved);
        QCOMPARE(fileContent(saved), installerBody);
        QVERIFY(_console->contains(u"UpdateService: Update downloaded to "_s + saved));
    } else if (error == u"(accepted)"_s) {
        QVERIFY(reached);
        // Whatever happens on that port, the error may not be the one about the scheme.
        QVERIFY(!outcome.error.contains(u"HTTPS"_s));
    } else {
        QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
        QVERIFY(!reached);
        // A refusal has to come before any request is sent, not after the installer was fetched.
        QVERIFY(_http->requestedTargets().isEmpty());
        QVERIFY(_console->contains(u"UpdateService: Error downloading update: "_s + outcome.error));
    }
    if (!error.isEmpty())
        QVERIFY(!QFile::exists(saved));
}

// The name is the last segment of the path after percent-decoding. When it is empty, too general
// or could point outside the folder, a name built from the version is used.
void TestUpdateService::savesUnderASafeName_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("fileName");
    // Contains the version of the UpdateInfo below, 1.3.0.
    const QString fallback = u"KordalMain-1.3.0-setup.exe"_s;
    QTest::newRow("plain name") << u"/files/kds-setup.exe"_s << u"kds-setup.exe"_s;
    QTest::newRow("encoded name") << u"/files/%D7%A2%20setup.exe"_s << u"ע setup.exe"_s;
    QTest::newRow("segment download") << u"/files/download"_s << fallback;
    // The query is not part of the name, which leaves "uc", the segment of a direct share link.
    QTest::newRow("segment uc") << u"/uc?export=download&id=1"_s << fallback;
    QTest::newRow("empty segment") << u"/files/"_s << fallback;
    // Decodes to "../../evil.exe", which would climb two folders up if it were joined to the
    // downloads path.
    QTest::newRow("encoded slashes") << u"/files/..%2F..%2Fevil.exe"_s << fallback;
    QTest::newRow("encoded backslash") << u"/files/a%5Cb.exe"_s << fallback;
    // On Windows a colon can mark a drive or an alternate data stream, so it may not appear in a
    // name.
    QTest::newRow("colon") << u"/files/c%3Aevil.exe"_s << fallback;
    QTest::newRow("control character") << u"/files/a%0Ab.exe"_s << fallback;
    // A leading dot would hide the file on Unix, or overwrite a settings file of that name.
    QTest::newRow("hidden name") << u"/files/.profile"_s << fallback;
    QTest::newRow("dot dot") << u"/files/%2E%2E"_s << fallback;
}

void TestUpdateService::savesUnderASafeName() {
    QFETCH(QString, target);
    QFETCH(QString, fileName);
    _http->setDefaultAnswer({.body = installerBody});
    const UpdateInfo info{.version = u"1.3.0"_s,
                          .installerUrl = _http->url(target),
                          .checksum = sha256(installerBody),
                          .manifestUrl = u"https://releases.test/version.json"_s,
                          .manifestAuthenticated = true};
    const TaskOutcome outcome =
        outcomeOf(service(u"https://releases.test/version.json"_s).downloadUpdate(info));
    QCOMPARE(outcome.error, QString());
    const QString expected = QDir(_downloads->path()).filePath(fileName);
    QCOMPARE(outcome.value, expected);
    QCOMPARE(fileContent(expected), installerBody);
    // Exactly one file may be there, hidden ones included, so no temporary file stays behind after
    // a successful save.
    QCOMPARE(QDir(_downloads->path()).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

// A missing checksum is treated just like a wrong one: without proof of its content nothing is
// saved.
void TestUpdateService::writesNothingUnverified_data() {
    QTest::addColumn<std::optional<QString>>("checksum");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("no checksum") << std::optional<QString>() << 200
                                 << u"Exception: Checksum verification failed"_s;
    QTest::newRow("differing checksum")
        << std::optional(sha256("another installer")) << 200 << u"Exception: Checksum verification failed"_s;
    QTest::newRow("not found") << std::optional(sha256(installerBody)) << 404
                               << u"Exception: Download failed with status 404"_s;
}

void TestUpdateService::writesNothingUnverified() {
    QFETCH(std::optional<QString>, checksum);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Has the name the download would be saved under, so a write made too early would show as
    // changed content.
    const QString earlier = QDir(_downloads->path()).filePath(u"setup.exe"_s);
    writeFile(earlier, "the earlier installer");
    _http->setAnswer(u"/setup.exe"_s, {.status = status, .body = installerBody});
    const UpdateInfo info{.version = u"1.3.0"_s,
                          .installerUrl = _http->url(u"/setup.exe"_s),
                          .checksum = checksum,
                          .manifestUrl = u"https://releases.test/version.json"_s,
                          .manifestAuthenticated = true};
    const TaskOutcome outcome =
        outcomeOf(service(u"https://releases.test/version.json"_s).downloadUpdate(info));
    QCOMPARE(outcome.error, error);
    QCOMPARE(fileContent(earlier), QByteArray("the earlier installer"));
    // Also covers files without a name that are still held open, so an unfinished download cannot
    // hide there.
    QCOMPARE(filesIn(_downloads->path()), QStringList{u"setup.exe"_s});
    // Only the last two lines are compared; they report the failure after whatever was logged on
    // the way to it.
    QCOMPARE(_console->lines().mid(_console->lines().size() - 2),
             (QStringList{u"UpdateService: Error downloading update: "_s + error,
                          u"UpdateService: Stack trace: (unavailable)"_s}));
}

// A download given up on its way: what it wrote is gone by the time the failure is told, the earlier
// installer stays.
void TestUpdateService::givesUpLeavingNothing_data() {
    QTest::addColumn<FakeWebAnswer>("answer");
    QTest::addColumn<QString>("error");
    // Nothing ever arrives, so the idle limit of 300 ms ends the download long before the
    // deadline.
    QTest::newRow("no data") << FakeWebAnswer{.stall = true} << u"TimeoutException: No data for 300 ms"_s;
    // Data arrives every 100 ms, which keeps renewing the 300 ms idle limit. Only the deadline of
    // 1500 ms for the whole answer can stop it.
    QTest::newRow("part of it, then past the deadline")
        << FakeWebAnswer{.body = installerBody, .dripInterval = 100ms}
        << u"TimeoutException: No complete answer within 1500 ms"_s;
}

void TestUpdateService::givesUpLeavingNothing() {
    QFETCH(FakeWebAnswer, answer);
    QFETCH(QString, error);
    const QString earlier = QDir(_downloads->path()).filePath(u"setup.exe"_s);
    writeFile(earlier, "the earlier installer");
    _http->setAnswer(u"/setup.exe"_s, answer);
    UpdateServiceOptions options = this->options();
    options.installerIdleTimeout = 300ms;
    options.installerDeadline = 1500ms;
    const UpdateService updater(u"https://releases.test/version.json"_s, 24h, options);
    const UpdateInfo info{.version = u"1.3.0"_s,
                          .installerUrl = _http->url(u"/setup.exe"_s),
                          .checksum = sha256(installerBody),
                          .manifestUrl = u"https://releases.test/version.json"_s,
                          .manifestAuthenticated = true};
    // The folder is looked at right after the failure is told, so the cleaning up must be finished
    // by then and not left to a later turn of the event loop.
    QCOMPARE(outcomeOf(updater.downloadUpdate(info)).error, error);
    QCOMPARE(fileContent(earlier), QByteArray("the earlier installer"));
    QCOMPARE(filesIn(_downloads->path()), QStringList{u"setup.exe"_s});
}

void TestUpdateService::refusesUnusableDownloadsFolder_data() {
    QTest::addColumn<bool>("blocked"); // false: the platform gives no folder; true: a file stands in its way
    QTest::newRow("no folder") << false;
    QTest::newRow("cannot be created") << true;
}

void TestUpdateService::refusesUnusableDownloadsFolder() {
    QFETCH(bool, blocked);
    const QString blocker = QDir(_downloads->path()).filePath(u"blocker"_s);
    // An ordinary file cannot contain a folder, so creating "blocker/Downloads" has to fail.
    writeFile(blocker, "a file");
    UpdateServiceOptions options = this->options();
    // Empty text is how the source says that there is no downloads folder; both cases must end in
    // the same message.
    options.downloadsFolder = [blocked, blocker] { return blocked ? blocker + u"/Downloads"_s : QString(); };
    _http->setDefaultAnswer({.body = installerBody});
    const UpdateInfo info{.version = u"1.3.0"_s,
                          .installerUrl = _http->url(u"/setup.exe"_s),
                          .checksum = sha256(installerBody),
                          .manifestUrl = u"https://releases.test/version.json"_s,
                          .manifestAuthenticated = true};
    const UpdateService downloader(u"https://releases.test/version.json"_s, 24h, options);
    QCOMPARE(outcomeOf(downloader.downloadUpdate(info)).error,
             u"Exception: Could not access downloads directory"_s);
}

void TestUpdateService::installsWithSilentArguments_data() {
    QTest::addColumn<QString>("exitCommand");
    QTest::addColumn<QString>("line");
    QTest::newRow("exit code 0") << u"exit 0"_s << u"UpdateService: Installer launched successfully"_s;
    // The installer did start, so the result is still true. The exit code only changes the line
    // that is logged.
    QTest::newRow("exit code 3") << u"exit 3"_s << u"UpdateService: Installer process started"_s;
    // "$$" is the script's own process number, so it ends itself by a signal and there is no
    // regular exit code.
    QTest::newRow("crashed") << u"kill -SEGV $$"_s << u"UpdateService: Installer process started"_s;
}

void TestUpdateService::installsWithSilentArguments() {
    QFETCH(QString, exitCommand);
    QFETCH(QString, line);
    // A name a command interpreter would split and run in part; started directly it is only a name.
    const QString installer =
        recordingInstaller(_downloads->path(), u"setup; touch ran-by-shell"_s, exitCommand);
    const TaskOutcome outcome =
        outcomeOf(service(u"https://releases.test/version.json"_s).installUpdate(installer));
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.value, true);
    // The installer must get these two arguments, separately and in this order; the script writes
    // one to a line.
    QCOMPARE(fileContent(installer + u".arguments"_s), QByteArray("/SILENT\n/FORCECLOSEAPPLICATIONS\n"));
    QVERIFY(!QFile::exists(QDir(_downloads->path()).filePath(u"ran-by-shell"_s)));
    QCOMPARE(_console->lines(),
             (QStringList{u"UpdateService: Launching Windows installer: "_s + installer, line}));
}

void TestUpdateService::installRefusesMissingFile() {
    const QString missing = QDir(_downloads->path()).filePath(u"gone-setup.exe"_s);
    bool started = false;
    UpdateServiceOptions options = this->options();
    // Stands in for the real start and only notes that it was called, which shows that the file is
    // looked for first.
    options.runInstaller = [&started](QString, QStringList) -> QCoro::Task<std::optional<int>> {
        started = true;
        co_return 0;
    };
    const UpdateService installer(u"https://releases.test/version.json"_s, 24h, options);
    QCOMPARE(outcomeOf(installer.installUpdate(missing)).error,
             u"Exception: Installer file not found: "_s + missing);
    QVERIFY(!started);
}

void TestUpdateService::installFailsWhenTheFileCannotStart() {
    const QString notExecutable = QDir(_downloads->path()).filePath(u"setup.exe"_s);
    // The file exists, so it passes the check for a missing one, but it has no execute right and
    // the start itself fails.
    writeFile(notExecutable, "MZ not a program here", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const TaskOutcome outcome =
        outcomeOf(service(u"https://releases.test/version.json"_s).installUpdate(notExecutable));
    QVERIFY2(outcome.error.startsWith(u"Exception: "_s), qPrintable(outcome.error));
    // Skips the first line, logged before the start was tried; the failure then takes exactly two
    // more.
    QCOMPARE(_console->lines().mid(1),
             (QStringList{u"UpdateService: Error launching installer: "_s + outcome.error,
                          u"UpdateService: Stack trace: (unavailable)"_s}));
}

// A pause of 300 ms leaves room for about 15 ticks of 20 ms. Three are enough as proof, so a slow
// machine does not fail the test, while a blocked event loop would.
void TestUpdateService::installWaitsWithoutBlockingTheEventLoop() {
    const QString installer = recordingInstaller(_downloads->path(), u"setup.sh"_s, u"exit 0"_s);
    UpdateServiceOptions options = this->options();
    options.installerStartPause = 300ms;
    const UpdateService service(u"https://releases.test/version.json"_s, 24h, options);
    // Declared before the timer, so it outlives the timer whose function counts into it.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QCOMPARE(outcomeOf(service.installUpdate(installer)).value, true);
    // The timer kept running through the pause and the wait for the installer's end.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
}

// The whole way from the manifest to the started installer, over TLS.
void TestUpdateService::verifiedDownloadInstalls() {
    requireTls();
    const QString installerName = u"kds-setup.sh"_s;
    // Served as plain bytes without any permission. Since installUpdate fails for a file that may
    // not be executed, it is downloadUpdate that has to make the saved file executable.
    const QByteArray script =
        "#!/bin/sh\nfor argument in \"$@\"; do echo \"$argument\"; done > \"$0.arguments\"\n";
    _https->setAnswer(u"/files/"_s + installerName, {.body = script});
    _https->setAnswer(
        u"/version.json"_s,
        {.contentType = "application/json",
         .body = manifestJson(u"1.3.0"_s, 1, _https->url(u"/files/"_s + installerName), sha256(script))});
    const UpdateService updater = service(_https->url(u"/version.json"_s));
    const TaskOutcome check = outcomeOf(updater.checkForUpdates());
    QVERIFY2(check.value && *check.value, qPrintable(check.error));
    // The release is passed on just as the check gave it. It carries the checksum and the mark of
    // a manifest fetched over TLS, and the download is refused without either.
    const TaskOutcome download = outcomeOf(updater.downloadUpdate(**check.value));
    QVERIFY2(download.value, qPrintable(download.error));
    QCOMPARE(outcomeOf(updater.installUpdate(*download.value)).value, true);
    QCOMPARE(fileContent(*download.value + u".arguments"_s),
             QByteArray("/SILENT\n/FORCECLOSEAPPLICATIONS\n"));
}

// As the class is defined in a source file, its moc output has to be included here.
KORDAL_TEST_MAIN(TestUpdateService)
#include "tst_update_service.moc"
