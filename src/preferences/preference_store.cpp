/*
 * Keeps preferences in a hash in memory, fills it from two JSON files at construction and writes
 * changes back in batches. Each change passes through changed(), which sends settings to a
 * zero-interval timer and a write on this thread, and the log to a one-second timer and a job on
 * _logWriter. Setters of one batch share the promise in _pendingSettingsWrite, whose future
 * completes their tasks. Credential texts are sealed in set() before they enter the hash, so both
 * memory and file hold the protected form. flush() takes the same write paths without waiting for
 * the timers.
 */
#include "preference_store.h"

#include "credential_protector.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"
#include "utils/whole_file.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString settingsFileName = u"preferences.json"_s;
const QString logsFileName = u"app_logs.json"_s;
const QString credentialKeyFileName = u"credential.key"_s;
constexpr std::chrono::milliseconds logWriteInterval{1000};

// A function-local static, so it is created on first use. It stays empty after releaseInstance()
// until instance() or resetInstance() fills it again.
std::unique_ptr<PreferenceStore> &processStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

// The store of the process is flushed while the application object still exists.
void flushAtExit() {
    // resetInstance() may run many times, but the routine needs to be registered only once because
    // it releases whichever store is current.
    static bool registered = false;
    if (!std::exchange(registered, true))
        qAddPostRoutine(&PreferenceStore::releaseInstance);
}

// Passes when there is no application object, so a store can also be used without one. Q_ASSERT
// does nothing in builds that define QT_NO_DEBUG.
void assertMainThread() {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

// The JSON type alone decides: 2 becomes an integer and 2.0 a real. An empty array counts as a
// list of texts, while ["a", 1] is kept as OtherPreferenceValue.
PreferenceValue decodeValue(const Json &json) {
    switch (json.type()) {
    case Json::value_t::string:
        return toQString(json);
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return json.get<qint64>();
    // The parser gives non-negative integers as unsigned, so 5 arrives here and -5 in the case
    // above. A number over 9223372036854775807 does not fit qint64 and is kept as raw JSON instead
    // of wrapping to a negative one.
    case Json::value_t::number_unsigned:
        if (json.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(json.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::array:
        if (std::all_of(json.begin(), json.end(), [](const Json &item) { return item.is_string(); })) {
            QStringList texts;
            texts.reserve(qsizetype(json.size()));
            for (const Json &item : json)
                texts.append(toQString(item));
            return texts;
        }
        break;
    default:
        break;
    }
    return OtherPreferenceValue{json};
}

// The counterpart of decodeValue(): each alternative becomes the JSON type that is read back as
// the same alternative.
Json encodeValue(const PreferenceValue &value) {
    struct Encoder {
        Json operator()(const QString &text) const { return toJson(text); }
        Json operator()(qint64 number) const { return number; }
        Json operator()(double number) const { return number; }
        Json operator()(bool flag) const { return flag; }
        Json operator()(const OtherPreferenceValue &other) const { return other.json; }
        Json operator()(const QStringList &texts) const {
            Json array = Json::array();
            for (const QString &text : texts)
                array.push_back(toJson(text));
            return array;
        }
    };
    return std::visit(Encoder{}, value);
}

// Loading does not create the folder, so it may not exist before the first write.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeWholeFile(path, content);
}

// Runs on the log writer's thread; no log removes the file.
void writeLogFile(const QString &path, const std::optional<PreferenceValue> &logs) {
    // There is no value once "app_logs" has been removed from the store. The file has to go too,
    // or the next load would bring the old log back; a file already absent is no error.
    if (logs)
        writeFile(path, dumpJson(encodeValue(*logs)));
    else if (QFile::exists(path) && !QFile::remove(path))
        throw KordalError(u"Could not remove %1"_s.arg(path));
}

// The future is taken by value so that the coroutine keeps its own handle after writeSettings()
// has dropped the promise. Awaiting it rethrows the exception stored there, which is how a failed
// write reaches the setter's caller.
QCoro::Task<> waitForWrite(QFuture<void> written) {
    co_await written;
}

QCoro::Task<> completed() {
    co_return;
}

// A missing key and an entry of another type both give none; nothing is converted.
template<typename T>
std::optional<T> entryOfType(const QHash<QString, PreferenceValue> &values, const QString &key) {
    const auto entry = values.constFind(key);
    if (entry == values.cend())
        return std::nullopt;
    if (const T *typed = std::get_if<T>(&*entry))
        return *typed;
    return std::nullopt;
}

} // namespace

PreferenceStore &PreferenceStore::instance() {
    std::unique_ptr<PreferenceStore> &store = processStore();
    if (!store) {
        store = std::make_unique<PreferenceStore>(Paths::appConfig());
        flushAtExit();
    }
    return *store;
}

// The old store is destroyed, and so flushed, before the new one is built. With both over the same
// folder, the new one would otherwise load files that lack the last changes.
PreferenceStore &PreferenceStore::resetInstance(const QString &folder) {
    std::unique_ptr<PreferenceStore> &store = processStore();
    store.reset();
    store = std::make_unique<PreferenceStore>(folder);
    flushAtExit();
    return *store;
}

void PreferenceStore::releaseInstance() {
    processStore().reset();
}

const QString &PreferenceStore::logsKey() {
    static const QString key = u"app_logs"_s;
    return key;
}

// path() reads _folder while _credentials is being initialised, so _folder must stay declared
// before it. load() comes last because it may already start both timers.
PreferenceStore::PreferenceStore(QString folder)
    : _folder(std::move(folder))
    , _credentials(std::make_shared<CredentialProtector>(path(credentialKeyFileName)))
    , _logWriter(u"PreferenceStore"_s) {
    _settingsTimer.setSingleShot(true);
    _settingsTimer.setInterval(0);
    QObject::connect(&_settingsTimer, &QTimer::timeout, &_settingsTimer, [this] { writeSettings(); });
    _logsTimer.setSingleShot(true);
    _logsTimer.setInterval(logWriteInterval);
    QObject::connect(&_logsTimer, &QTimer::timeout, &_logsTimer, [this] { writeLogs(); });
    load();
}

// The timers can no longer fire after this, so pending changes are written now, while the members
// they need still exist.
PreferenceStore::~PreferenceStore() {
    flush();
}

QStringList PreferenceStore::keys() const {
    QStringList all = _order;
    if (_values.contains(logsKey()))
        all.append(logsKey());
    return all;
}

bool PreferenceStore::contains(const QString &key) const {
    return _values.contains(key);
}

std::optional<PreferenceValue> PreferenceStore::value(const QString &key) const {
    const auto entry = _values.constFind(key);
    if (entry == _values.cend())
        return std::nullopt;
    return *entry;
}

std::optional<QString> PreferenceStore::getString(const QString &key) const {
    return entryOfType<QString>(_values, key);
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const {
    return entryOfType<qint64>(_values, key);
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const {
    if (const std::optional<qint64> whole = getInt(key))
        return double(*whole);
    return entryOfType<double>(_values, key);
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const {
    return entryOfType<bool>(_values, key);
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const {
    return entryOfType<QStringList>(_values, key);
}

// None means there is no text entry, while an empty text can also mean a stored value that could
// not be decrypted.
std::optional<QString> PreferenceStore::getCredential(const QString &key) const {
    if (const std::optional<QString> stored = getString(key))
        return _credentials->reveal(key, *stored);
    return std::nullopt;
}

// A plain function, not a coroutine: a refused number or a failed protect() throws at the call
// itself, before memory has changed, and not when the task is awaited. protectLegacyCredentials()
// relies on this.
QCoro::Task<> PreferenceStore::set(const QString &key, PreferenceValue value) {
    assertMainThread();
    // JSON has no form for NaN or infinity, so such a number could not be read back.
    if (const double *real = std::get_if<double>(&value); real && !std::isfinite(*real))
        throw FormatError(u"The preference %1 cannot hold the number %2"_s.arg(key, QString::number(*real)));
    // A text already protected passes unchanged, which keeps setCredential() from sealing twice.
    if (const QString *text = std::get_if<QString>(&value);
        text && CredentialProtector::isCredentialKey(key) && !CredentialProtector::isProtected(*text))
        value = _credentials->protect(*text);
    // Must come before the insert, as the test asks whether the key is new. The log key stays out
    // of _order because writeSettings() writes what is listed there.
    if (key != logsKey() && !_values.contains(key))
        _order.append(key);
    _values.insert(key, std::move(value));
    return changed(key);
}

QCoro::Task<> PreferenceStore::setString(const QString &key, const QString &value) {
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setInt(const QString &key, qint64 value) {
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setDouble(const QString &key, double value) {
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setBool(const QString &key, bool value) {
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setStringList(const QString &key, const QStringList &value) {
    return set(key, value);
}

QCoro::Task<> PreferenceStore::setCredential(const QString &key, const QString &plain) {
    return set(key, _credentials->protect(plain));
}

// With limit 3, putting d before [a, b, c] gives [d, a, b, c] and then [d, a, b]. If a log job
// still holds the list, implicit sharing detaches this one first, so the job's snapshot does not
// change.
QCoro::Task<> PreferenceStore::prependToStringList(const QString &key, const QString &text, qsizetype limit) {
    assertMainThread();
    const auto entry = _values.find(key);
    QStringList *texts = entry == _values.end() ? nullptr : std::get_if<QStringList>(&*entry);
    if (!texts)
        return set(key, QStringList{text});
    texts->prepend(text);
    if (texts->size() > limit)
        texts->resize(limit);
    return changed(key);
}

// Removing an absent key completes without a write. For the log key, removeOne() finds nothing and
// the next log write deletes the file.
QCoro::Task<> PreferenceStore::remove(const QString &key) {
    assertMainThread();
    if (!_values.remove(key))
        return completed();
    _order.removeOne(key);
    return changed(key);
}

// writeLogs() only hands its job over, so the writer is flushed after it. That last call is needed
// even when nothing is pending here, because a job posted earlier may still be running or have
// failed.
void PreferenceStore::flush() {
    writeSettings();
    writeLogs();
    _logWriter.flush();
}

QCoro::Task<> PreferenceStore::changed(const QString &key) {
    if (key != logsKey())
        return settingsChanged();
    logsChanged();
    return completed();
}

// A running timer is not restarted: changes at 0, 300 and 900 ms lead to one write at about 1000
// ms. Restarting it each time would put the write off for as long as entries keep coming.
void PreferenceStore::logsChanged() {
    _logsChanged = true;
    if (!_logsTimer.isActive())
        _logsTimer.start();
}

// The first change creates the promise and starts the timer; later ones before the write only take
// another future of it. Three setters in one turn thus give three tasks and one write.
QCoro::Task<> PreferenceStore::settingsChanged() {
    if (!_pendingSettingsWrite) {
        _pendingSettingsWrite = std::make_shared<QPromise<void>>();
        _pendingSettingsWrite->start();
        _settingsTimer.start();
    }
    return waitForWrite(_pendingSettingsWrite->future());
}

void PreferenceStore::writeSettings() {
    _settingsTimer.stop();
    // The batch is taken out before writing, so a change made after this point starts a new one
    // instead of joining a write that lacks it. No batch means no change since the last write.
    const std::shared_ptr<QPromise<void>> batch = std::exchange(_pendingSettingsWrite, nullptr);
    if (!batch)
        return;
    Json document = Json::object();
    for (const QString &key : std::as_const(_order))
        document[key.toStdString()] = encodeValue(_values.value(key));
    try {
        writeFile(path(settingsFileName), dumpJson(document, 2) + '\n');
    } catch (const KordalError &error) {
        // The values stay in memory and the next change writes them all again.
        console(u"PreferenceStore: The settings were not saved, the file keeps its last saved content: "_s +
                error.message());
        batch->setException(std::current_exception());
    }
    // Needed after a failure too: the waiting tasks resume only when the future is finished.
    batch->finish();
}

// The job captures the file path and the value, not this, because it runs on the writer's thread
// while the main thread goes on changing _values.
void PreferenceStore::writeLogs() {
    _logsTimer.stop();
    if (!std::exchange(_logsChanged, false))
        return;
    // The snapshot shares the texts with the store (implicit sharing), so taking it costs next to
    // nothing; a write that fails is tried again with the next change of the log, or at exit.
    _logWriter.post([file = path(logsFileName), logs = value(logsKey())] { writeLogFile(file, logs); });
}

QString PreferenceStore::path(const QString &fileName) const {
    return Paths::join(_folder, {fileName});
}

// The order matters: the settings come first, so a log from its own file replaces one found among
// them. That entry is not in _order and drops out of preferences.json at the next settings write.
void PreferenceStore::load() {
    loadSettings();
    if (std::optional<Json> logs = readDocument(logsFileName)) {
        _values.insert(logsKey(), decodeValue(*logs));
    } else if (_values.contains(logsKey())) {
        // A log found among the settings moves to its own file.
        logsChanged();
        // Rewrites the settings file without the log. No caller awaits this task, so it is
        // detached with a text for its errors.
        detach(settingsChanged(), u"PreferenceStore: Error moving the log out of the settings: "_s);
    }
    // Before any credential is protected, which would create a key file when there is none.
    reportUnreadableCredentials();
    protectLegacyCredentials();
}

void PreferenceStore::loadSettings() {
    const std::optional<Json> document = readDocument(settingsFileName);
    if (!document)
        return;
    // Valid JSON can still be a list or a bare value, which has no keys to load.
    if (!document->is_object()) {
        setAside(settingsFileName, u"it does not hold a JSON object"_s);
        return;
    }
    for (const auto &[name, json] : document->items()) {
        const QString key = QString::fromStdString(name);
        if (key != logsKey() && !_values.contains(key))
            _order.append(key);
        _values.insert(key, decodeValue(json));
    }
}

// A missing file is the normal first start and gives none without a console line. After a parse
// error the file is closed before setAside(), since Windows does not rename an open file.
std::optional<Json> PreferenceStore::readDocument(const QString &fileName) {
    QFile file(path(fileName));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(fileName, file.errorString());
        return std::nullopt;
    }
    try {
        return parseJson(file.readAll());
    } catch (const FormatError &) {
        // The parser's message quotes the file, which may hold a plain credential of an old installation.
        file.close();
        setAside(fileName, u"it is not valid JSON"_s);
        return std::nullopt;
    }
}

// A file that cannot be read is kept aside rather than overwritten by the next write.
void PreferenceStore::setAside(const QString &fileName, const QString &reason) {
    const QString original = path(fileName);
    const QString aside = original + u".corrupt"_s;
    // QFile::rename() does not overwrite, so an earlier .corrupt file has to go first; only the
    // latest one is kept.
    QFile::remove(aside);
    if (QFile::rename(original, aside))
        console(
            u"PreferenceStore: %1 cannot be read (%2); it was kept as %3 and the store starts without it"_s
                .arg(original, reason, aside));
    else
        console(u"PreferenceStore: %1 cannot be read (%2) nor kept aside; the next write replaces it"_s.arg(
            original, reason));
}

// Takes the stored texts through getString(), not getCredential(), because the check needs the
// sealed form. A credential entry that is not a text is left out.
void PreferenceStore::reportUnreadableCredentials() {
    QList<std::pair<QString, QString>> stored;
    for (const QString &key : CredentialProtector::credentialKeys()) {
        if (const std::optional<QString> text = getString(key))
            stored.append({key, *text});
    }
    _credentialKeyReport = _credentials->reportUndecryptable(stored);
}

void PreferenceStore::protectLegacyCredentials() {
    for (const QString &key : CredentialProtector::credentialKeys()) {
        const std::optional<QString> stored = getString(key);
        // An empty text would come back from protect() unchanged, so setting it would only cause a
        // needless write at every start.
        if (!stored || stored->isEmpty() || CredentialProtector::isProtected(*stored))
            continue;
        // Caught per key, so one that cannot be protected stays as loaded and the others are still
        // tried. This catch sees failures of sealing; failures of the later write go to detach().
        // The keys sealed here share one write.
        try {
            detach(set(key, *stored),
                   u"PreferenceStore: Error writing the protected form of %1: "_s.arg(key));
        } catch (const KordalError &error) {
            console(u"PreferenceStore: The plain credential %1 could not be protected: %2"_s.arg(
                key, error.text()));
        }
    }
}
