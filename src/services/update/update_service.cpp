#include "update_service.h"

#include "http/outgoing_request.h"
#include "preferences/preference_store.h"
#include "utils/console.h"
#include "utils/date_time.h"
#include "utils/kordal_error.h"
#include "utils/run_off_loop.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <exception>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString writer = u"UpdateService"_s;
const QString lastCheckKey = u"last_update_check"_s;
const QString cachedManifestKey = u"cached_update_info"_s;
const QString fallbackVersion = u"1.0.0"_s;
const QString checksumFailure = u"Checksum verification failed"_s;
const QStringList installerArguments = {u"/SILENT"_s, u"/FORCECLOSEAPPLICATIONS"_s};
// The most an answer may hold: a manifest is a few fields and a changelog, an installer a program.
constexpr qint64 maxManifestBytes = qint64(1) << 20;
constexpr qint64 maxInstallerBytes = qint64(1) << 30;

// Plain HTTP is trusted only where it never leaves this machine; the host must be exactly one of these
// names, so "localhost.other.host" and "localhost@other.host" are other hosts.
bool isAuthenticatedTransport(const QUrl &url) {
    if (url.scheme() == u"https"_s)
        return !url.host().isEmpty();
    return url.scheme() == u"http"_s && (url.host() == u"localhost"_s || url.host() == u"127.0.0.1"_s);
}

bool isOnHost(const QUrl &url, const QString &host) {
    const QString own = url.host().toLower();
    return own == host || own.endsWith(u'.' + host);
}

// The address of the manifest or the installer as one request can use it.
QUrl parseAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatError(url.errorString());
    return url;
}

struct HttpAnswer {
    int statusCode = 0;
    QString contentType;
    QByteArray body;
    QUrl finalUrl;
};

// One GET on a connection of its own, following redirects that are no less safe, gathered or streamed
// as the request says (sendRequest).
QCoro::Task<HttpAnswer> get(OutgoingRequest request, const UpdateServiceOptions &options) {
    request.followRedirects = true;
    request.tls = options.tls;
    OutgoingAnswer answer = co_await sendRequest(std::move(request));
    co_return HttpAnswer{.statusCode = answer.statusCode,
                         .contentType = QString::fromLatin1(answer.header("Content-Type")),
                         .body = std::move(answer.body),
                         .finalUrl = answer.finalUrl};
}

QString decodeStrictly(const QByteArray &body, const QString &charset) {
    QStringDecoder decoder(qPrintable(charset));
    if (!decoder.isValid())
        throw FormatError(u"Unknown charset of the update manifest: "_s + charset);
    QString text = decoder(body);
    if (decoder.hasError())
        throw FormatError(u"The update manifest is not valid "_s + charset);
    return text;
}

// UTF-8 for "application/json" without a charset, the named charset otherwise, else Latin-1.
QString decodeManifest(const QByteArray &body, const QString &contentType) {
    const QStringList parts = contentType.split(u';');
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const QString parameter = parts[index].trimmed();
        if (!parameter.startsWith(u"charset="_s, Qt::CaseInsensitive))
            continue;
        QString charset = parameter.mid(8).trimmed();
        if (charset.size() >= 2 && charset.startsWith(u'"') && charset.endsWith(u'"'))
            charset = charset.mid(1, charset.size() - 2);
        return decodeStrictly(body, charset);
    }
    if (parts.first().trimmed().compare(u"application/json"_s, Qt::CaseInsensitive) == 0)
        return decodeStrictly(body, u"UTF-8"_s);
    return QString::fromLatin1(body);
}

// A decoded path segment that names a file directly inside the folder, and nothing else.
bool isPlainFileName(const QString &name) {
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control;
    });
}

QString installerFileName(const QUrl &url, const QString &version) {
    // Split first, then decode: an encoded "/" stays inside the segment and makes it no plain name.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    const QString segment =
        QUrl::fromPercentEncoding(encodedPath.mid(encodedPath.lastIndexOf(u'/') + 1).toLatin1());
    if (segment == u"uc"_s || segment == u"download"_s || !isPlainFileName(segment))
        return u"KordalMain-"_s + version + u"-setup.exe"_s;
    return segment;
}

QString downloadsFolder(const UpdateServiceOptions &options) {
    const QString folder = options.downloadsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw KordalError(u"Could not access downloads directory"_s);
    return QDir(folder).absolutePath();
}

// The installer as it arrives: written to a temporary file beside its target and hashed as it is
// written; the target is replaced only by commit(), once the whole content is on disk. Committing (the
// rename starts writing the data out) and removing what a failed download left (freeing up to 1 GiB)
// can each hold the file system for tens of milliseconds, so both run on a pool thread.
class InstallerFile {
public:
    explicit InstallerFile(const QString &path)
        : _file(std::make_shared<QSaveFile>(path))
        , _hash(QCryptographicHash::Sha256) {
        if (!_file->open(QIODevice::WriteOnly))
            throw KordalError(u"Could not write "_s + path + u": "_s + _file->errorString());
    }

    bool write(QByteArrayView piece) {
        _hash.addData(piece);
        return _file->write(piece.data(), piece.size()) == piece.size();
    }
    QByteArray digest() const { return _hash.result(); }

    QCoro::Task<> commit() {
        // Made before it is awaited: g++ 12 destroys a temporary of an awaited call twice.
        QCoro::Task<> committing = runOffLoop([file = handOver()] {
            const QString path = file->fileName();
            // write() may only have filled Qt's buffer: a failed flush must not let commit() rename.
            if (!file->flush() || !file->commit())
                throw KordalError(u"Could not write "_s + path + u": "_s + file->errorString());
            // This platform starts only files marked executable.
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        });
        co_await std::move(committing);
    }

    // Removes the temporary file (an uncommitted one is removed as it is let go of); a failed commit
    // has removed it already.
    QCoro::Task<> discard() {
        if (!_file)
            co_return;
        QCoro::Task<> removing = runOffLoop([file = handOver()]() mutable { file.reset(); });
        co_await std::move(removing);
    }

private:
    // The file for a pool thread, where it takes no events: the main thread no longer touches it.
    std::shared_ptr<QSaveFile> handOver() {
        _file->moveToThread(nullptr);
        return std::exchange(_file, nullptr);
    }

    // Shared only with the pool job it is handed to.
    std::shared_ptr<QSaveFile> _file;
    QCryptographicHash _hash;
};

} // namespace

const QString &UpdateService::placeholderManifestUrl() {
    static const QString url = u"https://updates.example.com/releases/version.json"_s;
    return url;
}

const QString &UpdateService::shareLinkHost() {
    static const QString host = u"drive.google.com"_s;
    return host;
}

UpdateService::UpdateService(QString manifestUrl, std::chrono::seconds checkInterval,
                             UpdateServiceOptions options)
    : _manifestUrl(std::move(manifestUrl))
    , _checkInterval(checkInterval)
    , _options(std::move(options)) {}

QCoro::Task<bool> UpdateService::shouldCheckForUpdates() const {
    try {
        co_return !_checkedRecently();
    } catch (const std::exception &error) {
        console(u"UpdateService: Error checking if update needed: "_s + errorText(error));
        co_return true;
    }
}

bool UpdateService::_checkedRecently() const {
    const PreferenceStore &preferences = PreferenceStore::instance();
    if (!preferences.contains(lastCheckKey))
        return false;
    const std::optional<QString> text = preferences.getString(lastCheckKey);
    if (!text)
        throw FormatError(u"\"last_update_check\" is not a text"_s);
    const std::optional<DateTime> lastCheck = DateTime::parse(*text);
    if (!lastCheck)
        throw FormatError(u"Invalid date format: "_s + *text);
    const qint64 secondsSince = lastCheck->toQDateTime().secsTo(QDateTime::currentDateTime());
    return secondsSince < _checkInterval.count();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdates() const {
    try {
        co_return co_await _checkForUpdates();
    } catch (const TimeoutError &error) {
        console(u"UpdateService: Timeout checking for updates: "_s + error.text());
        throw;
    } catch (const std::exception &error) {
        consoleFailure(writer, u"Error checking for updates: "_s, error);
        throw;
    }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::_checkForUpdates() const {
    QUrl url = parseAddress(_manifestUrl);
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        throw KordalError(u"Invalid update server URL: "_s + _manifestUrl);
    console(u"UpdateService: Checking for updates from "_s + _manifestUrl);
    if (const std::optional<QString> direct = _convertGoogleDriveLink(_manifestUrl)) {
        console(u"UpdateService: Using direct download link: "_s + *direct);
        url = QUrl(*direct);
    }
    HttpAnswer answer;
    try {
        const OutgoingRequest request{
            .url = url, .maxAnswerBytes = maxManifestBytes, .deadline = _options.manifestTimeout};
        answer = co_await get(request, _options);
    } catch (const TimeoutError &) {
        throw TimeoutError(u"Update check timeout"_s);
    }
    if (answer.statusCode != 200)
        throw KordalError(u"Update server returned status "_s + QString::number(answer.statusCode));
    const Json manifest = parseJson(decodeManifest(answer.body, answer.contentType));
    UpdateInfo info = UpdateInfo::fromJson(manifest);
    info.manifestUrl = answer.finalUrl.toString();
    info.manifestAuthenticated = isAuthenticatedTransport(answer.finalUrl);
    const Json cached = UpdateInfo::cachedFields(manifest);
    co_await _recordCheck(cached);

    const AppVersion current = co_await getCurrentVersion();
    const AppVersion latest{.version = info.version, .build = info.build};
    if (latest.isNewerThan(current)) {
        console(u"UpdateService: Update available: "_s + latest.toString() + u" > "_s + current.toString());
        co_return info;
    }
    console(u"UpdateService: No update available. Current: "_s + current.toString() + u", Latest: "_s +
            latest.toString());
    co_return std::nullopt;
}

// Both keys are set together; a check that finds nothing newer counts as the day's check too.
QCoro::Task<> UpdateService::_recordCheck(const Json &fields) const {
    PreferenceStore &preferences = PreferenceStore::instance();
    co_await preferences.setString(cachedManifestKey, dumpJsonText(fields));
    co_await preferences.setString(lastCheckKey, DateTime::currentLocal().toIsoString());
}

QCoro::Task<AppVersion> UpdateService::getCurrentVersion() const {
    try {
        const QString text = _options.productVersion();
        if (text.isEmpty())
            throw KordalError(u"The program carries no product version"_s);
        co_return _parseVersion(text);
    } catch (const std::exception &error) {
        console(u"UpdateService: Error getting version: "_s + errorText(error));
        co_return AppVersion{.version = fallbackVersion, .build = 0};
    }
}

AppVersion UpdateService::_parseVersion(const QString &productVersion) {
    const qsizetype plus = productVersion.indexOf(u'+');
    if (plus < 0)
        return {.version = productVersion, .build = 0};
    const QString buildText = productVersion.mid(plus + 1);
    bool fits = false;
    const qint64 build = isWholeDecimalNumber(buildText) ? buildText.toLongLong(&fits) : 0;
    return {.version = productVersion.left(plus), .build = fits ? build : 0};
}

std::optional<QString> UpdateService::_convertGoogleDriveLink(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        console(u"UpdateService: Error converting share link: "_s + url.errorString());
        return std::nullopt;
    }
    if (!isOnHost(url, shareLinkHost()))
        return std::nullopt;
    static const QRegularExpression filePath(u"/file/d/([a-zA-Z0-9_-]+)"_s);
    const QRegularExpressionMatch match = filePath.match(url.path());
    const QString id = match.hasMatch() ? match.captured(1) : QUrlQuery(url).queryItemValue(u"id"_s);
    if (id.isEmpty())
        return std::nullopt;
    return u"https://"_s + shareLinkHost() + u"/uc?export=download&id="_s + id;
}

bool UpdateService::_verifyChecksum(QByteArrayView content, const QString &expected) {
    return _verifyDigest(QCryptographicHash::hash(content, QCryptographicHash::Sha256), expected);
}

bool UpdateService::_verifyDigest(const QByteArray &sha256, const QString &expected) {
    const QString prepared = expected.toLower().remove(u' ');
    const QString digest = QString::fromLatin1(sha256.toHex());
    if (digest == prepared) {
        console(u"UpdateService: Checksum verified successfully"_s);
        return true;
    }
    console(u"UpdateService: Checksum mismatch. Expected: "_s + prepared + u", Got: "_s + digest);
    return false;
}

QCoro::Task<QString> UpdateService::downloadUpdate(UpdateInfo info) const {
    try {
        co_return co_await _downloadUpdate(std::move(info));
    } catch (const std::exception &error) {
        consoleFailure(writer, u"Error downloading update: "_s, error);
        throw;
    }
}

QCoro::Task<QString> UpdateService::_downloadUpdate(UpdateInfo info) const {
    if (!info.manifestAuthenticated)
        throw KordalError(u"Update manifest must be fetched over HTTPS: "_s + info.manifestUrl);
    const std::optional<QString> direct = _convertGoogleDriveLink(info.installerUrl);
    if (direct)
        console(u"UpdateService: Using direct download link: "_s + *direct);
    const QUrl url = parseAddress(direct.value_or(info.installerUrl));
    if (!isAuthenticatedTransport(url))
        throw KordalError(u"Download URL must use HTTPS for security: "_s + info.installerUrl);
    if (!info.checksum)
        throw KordalError(checksumFailure);
    console(u"UpdateService: Downloading update from "_s + url.toString());
    const QString path = QDir(downloadsFolder(_options)).filePath(installerFileName(url, info.version));
    // Any answer's body goes to the temporary file; only a 200 whose digest matches replaces the target.
    InstallerFile file(path);
    std::exception_ptr failure;
    try {
        const OutgoingRequest request{
            .url = url,
            .maxAnswerBytes = maxInstallerBytes,
            .deadline = _options.installerDeadline,
            .idleTimeout = _options.installerIdleTimeout,
            .bodySink = [&file](QByteArrayView piece) { return file.write(piece); }};
        const HttpAnswer answer = co_await get(request, _options);
        if (answer.statusCode != 200)
            throw KordalError(u"Download failed with status "_s + QString::number(answer.statusCode));
        if (!_verifyDigest(file.digest(), *info.checksum))
            throw KordalError(checksumFailure);
        co_await file.commit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The failure is told once nothing of the download is left.
        co_await file.discard();
        std::rethrow_exception(failure);
    }
    console(u"UpdateService: Update downloaded to "_s + path);
    co_return path;
}

QCoro::Task<bool> UpdateService::installUpdate(QString file) const {
    if (!QFileInfo(file).isFile())
        throw KordalError(u"Installer file not found: "_s + file);
    console(u"UpdateService: Launching Windows installer: "_s + file);
    try {
        co_return co_await _installWindows(std::move(file));
    } catch (const std::exception &error) {
        consoleFailure(writer, u"Error launching installer: "_s, error);
        throw;
    }
}

// The installer closes running applications, this one included, so its end may never be seen here.
QCoro::Task<bool> UpdateService::_installWindows(QString file) const {
    QCoro::Task<std::optional<int>> running =
        _options.runInstaller(QFileInfo(file).absoluteFilePath(), installerArguments);
    co_await QCoro::sleepFor(_options.installerStartPause);
    const std::optional<int> exitCode = co_await std::move(running);
    if (exitCode == 0)
        console(u"UpdateService: Installer launched successfully"_s);
    else
        console(u"UpdateService: Installer process started"_s);
    co_return true;
}
