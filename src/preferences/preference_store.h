#pragma once

#include "background_writer.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QHash>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <variant>

class CredentialProtector;

// An entry of a type the store does not write itself (null, an object, a list that is not all texts),
// found in a file that was edited by hand. It is kept as it was read and written back unchanged.
struct OtherPreferenceValue {
    Json json;
    friend bool operator==(const OtherPreferenceValue &, const OtherPreferenceValue &) = default;
};

// A stored value with its type: text, integer, real number, flag, list of texts, or other.
using PreferenceValue = std::variant<QString, qint64, double, bool, QStringList, OtherPreferenceValue>;

// The program's persistent key-value store. It is kept in memory, keys in the order they were first
// stored, and written through atomically to <folder>/preferences.json, a JSON object that an installer
// may seed (integers without a fraction, reals always with one, lists as arrays of texts). The
// application log ("app_logs") is large and written often, so it lives in <folder>/app_logs.json beside
// it.
//
// A saved setting is on disk when its setter's task completes; all settings changed in one turn of the
// event loop share one write. Log changes reach disk within about a second, at most one write a second.
// The log file is built and written on a thread of its own, so a large log never holds up the event
// loop. flush() writes whatever is pending at once and returns when it is on disk (at exit).
//
// Credential settings (CredentialProtector::credentialKeys()) never reach disk in plain text: setting a
// credential key stores it protected, a plain credential found at load is rewritten protected, and
// getCredential() gives the plain credential back. The other getters give the stored form.
//
// Main thread only.
class PreferenceStore {
public:
    // The store of the process, over the application's configuration folder (first use after the
    // application name is set). It is flushed when the application object goes.
    static PreferenceStore &instance();
    // Replaces the store of the process by one over `folder` (tests and benchmarks); the old one is
    // flushed first.
    static PreferenceStore &resetInstance(const QString &folder);
    // Flushes and drops the store of the process; the next instance() opens the configuration folder.
    static void releaseInstance();

    // The key kept in a file of its own.
    static const QString &logsKey();

    explicit PreferenceStore(QString folder);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    // Every key, in stored order; "app_logs", kept apart, comes last.
    QStringList keys() const;
    bool contains(const QString &key) const;
    std::optional<PreferenceValue> value(const QString &key) const;

    // The value when the key holds one of that type, else none. A real number also reads an integer
    // entry, as a hand-written file may give 2 for 2.0; an integer never reads a real.
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    // The plain credential of a text entry (see CredentialProtector::reveal), or none without one.
    std::optional<QString> getCredential(const QString &key) const;

    // Each setter changes the value in memory at once; the task completes when the change is on disk
    // and throws KordalError when it could not be written (the value stays set in memory). Changes of
    // "app_logs" complete at once. setDouble throws FormatError for a number that is not finite;
    // setting a credential throws KordalError when it cannot be protected (nothing is changed then).
    QCoro::Task<> set(const QString &key, PreferenceValue value);
    QCoro::Task<> setString(const QString &key, const QString &value);
    QCoro::Task<> setInt(const QString &key, qint64 value);
    QCoro::Task<> setDouble(const QString &key, double value);
    QCoro::Task<> setBool(const QString &key, bool value);
    QCoro::Task<> setStringList(const QString &key, const QStringList &value);
    QCoro::Task<> setCredential(const QString &key, const QString &plain);
    // As setStringList with the text put first in the key's list (a list of the text alone when the key
    // holds no list of texts) and only the first `limit` texts kept, but the stored list is changed where
    // it is, not copied: the application log takes an entry this way, a thousand texts long.
    QCoro::Task<> prependToStringList(const QString &key, const QString &text, qsizetype limit);
    QCoro::Task<> remove(const QString &key);

    void flush();

    // The protection of credentials, with its key file in the same folder (for the settings table too).
    CredentialProtector &credentials() const { return *_credentials; }
    // The same protection for an owner that may outlive this store (a settings repository).
    std::shared_ptr<CredentialProtector> sharedCredentials() const { return _credentials; }
    // What the load found when stored credentials could not be opened with the key file (written to the
    // console then; see CredentialProtector::reportUndecryptable); none when all of them open.
    const std::optional<QString> &credentialKeyReport() const { return _credentialKeyReport; }
    const QString &folder() const { return _folder; }

private:
    void load();
    void loadSettings();
    std::optional<Json> readDocument(const QString &fileName);
    void setAside(const QString &fileName, const QString &reason);
    void reportUnreadableCredentials();
    void protectLegacyCredentials();
    QCoro::Task<> changed(const QString &key);
    QCoro::Task<> settingsChanged();
    void logsChanged();
    void writeSettings();
    void writeLogs();
    QString path(const QString &fileName) const;

    QString _folder;
    std::shared_ptr<CredentialProtector> _credentials;
    std::optional<QString> _credentialKeyReport;
    QStringList _order; // settings keys in stored order; "app_logs" is not among them
    QHash<QString, PreferenceValue> _values;
    std::shared_ptr<QPromise<void>> _pendingSettingsWrite;
    bool _logsChanged = false;
    QTimer _settingsTimer;
    QTimer _logsTimer;
    // Besides the SQLite worker the one other thread: building and writing a full log (about 2 MB) on
    // the main thread held up the event loop for some 50 ms once a second.
    BackgroundWriter _logWriter;
};
