#include "settings_store_selector.h"

#include "preferences/credential_protector.h"
#include "preferences/preference_store.h"
#include "utils/await_all.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype copiedPreferenceLimit = 1000;

bool isCredential(const SettingKey &key) {
    return CredentialProtector::isCredentialKey(key.name);
}

template<typename T> std::optional<SettingValue> settingValue(const std::optional<T> &value) {
    if (value)
        return SettingValue(*value);
    return std::nullopt;
}

// An integer setting holds an int; a stored number outside its range counts as no value.
std::optional<SettingValue> integerValue(const std::optional<qint64> &number) {
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return SettingValue(int(*number));
}

PreferenceValue preferenceValue(const SettingValue &value) {
    struct Converter {
        PreferenceValue operator()(bool flag) const { return flag; }
        PreferenceValue operator()(int number) const { return qint64(number); }
        PreferenceValue operator()(double number) const { return number; }
        PreferenceValue operator()(const QString &text) const { return text; }
        PreferenceValue operator()(const QStringList &texts) const { return texts; }
    };
    return std::visit(Converter{}, value);
}

// A row's text read back as the key's type (the stored form for a credential); none when it gives no
// value.
std::optional<SettingValue> tableValue(const SettingKey &key, const std::optional<QString> &text) {
    switch (key.type) {
    case SettingType::Bool:
        return settingValue(SettingsRepository::boolFrom(text));
    case SettingType::Int:
        return integerValue(SettingsRepository::intFrom(text));
    case SettingType::Double:
        return settingValue(SettingsRepository::doubleFrom(text));
    case SettingType::String:
        return settingValue(text);
    case SettingType::StringList:
        return SettingValue(SettingsRepository::stringListFrom(text));
    }
    return std::nullopt;
}

std::optional<SettingValue> preferenceEntry(const SettingKey &key) {
    const PreferenceStore &store = PreferenceStore::instance();
    switch (key.type) {
    case SettingType::Bool:
        return settingValue(store.getBool(key.name));
    case SettingType::Int:
        return integerValue(store.getInt(key.name));
    case SettingType::Double:
        return settingValue(store.getDouble(key.name));
    case SettingType::String:
        return settingValue(isCredential(key) ? store.getCredential(key.name) : store.getString(key.name));
    case SettingType::StringList:
        return settingValue(store.getStringList(key.name));
    }
    return std::nullopt;
}

QCoro::Task<std::optional<SettingValue>> tableEntry(SettingsRepository &repository, const SettingKey &key) {
    if (isCredential(key)) {
        const auto credential = co_await repository.getCredential(key.name);
        co_return settingValue(credential);
    }
    const auto stored = co_await repository.getString(key.name);
    co_return tableValue(key, stored);
}

// `key` is an entry of a key list, which lives as long as the program.
QCoro::Task<std::optional<SettingValue>> readSetting(const SettingKey &key,
                                                     std::optional<SettingsRepository> repository) {
    std::optional<SettingValue> stored;
    if (repository && key.store == SettingStore::Table)
        stored = co_await tableEntry(*repository, key);
    else
        stored = preferenceEntry(key);
    co_return stored ? stored : key.defaultValue;
}

QCoro::Task<> writeTable(SettingsRepository &repository, const QString &name, const SettingValue &value) {
    struct Writer {
        SettingsRepository &repository;
        const QString &name;
        QCoro::Task<> operator()(bool flag) const { return repository.setBool(name, flag); }
        QCoro::Task<> operator()(int number) const { return repository.setInt(name, number); }
        QCoro::Task<> operator()(double number) const { return repository.setDouble(name, number); }
        QCoro::Task<> operator()(const QString &text) const { return repository.setString(name, text); }
        QCoro::Task<> operator()(const QStringList &texts) const {
            return repository.setStringList(name, texts);
        }
    };
    return std::visit(Writer{repository, name}, value);
}

QCoro::Task<> writePreference(const SettingKey &key, const SettingValue &value) {
    PreferenceStore &store = PreferenceStore::instance();
    if (isCredential(key))
        return store.setCredential(key.name, std::get<QString>(value));
    return store.set(key.name, preferenceValue(value));
}

// The table first: a write that fails there leaves the preference store as it was.
QCoro::Task<> writeSetting(const SettingKey &key, SettingValue value,
                           std::optional<SettingsRepository> repository) {
    if (repository && key.store == SettingStore::Table)
        co_await writeTable(*repository, key.name, value);
    co_await writePreference(key, value);
}

// The change's key, and its value as it will be stored (a credential protected once, for both stores);
// throws for a change that cannot be stored, before anything is written.
const SettingKey &checkedChange(const QList<SettingKey> &keys, SettingChange &change) {
    const SettingKey &key = settingKey(keys, change.name);
    if (SettingType(change.value.index()) != key.type)
        throw KordalError(u"The setting %1 cannot hold a value of another type"_s.arg(key.name));
    if (const double *number = std::get_if<double>(&change.value); number && !std::isfinite(*number))
        throw FormatError(
            u"The setting %1 cannot hold the number %2"_s.arg(key.name, QString::number(*number)));
    if (isCredential(key))
        change.value = PreferenceStore::instance().credentials().protect(std::get<QString>(change.value));
    return key;
}

SettingsRowValue tableRowValue(const SettingValue &value) {
    if (const int *number = std::get_if<int>(&value))
        return qint64(*number);
    return std::visit([](const auto &held) { return SettingsRowValue(held); }, value);
}

// `keys` lives as long as the program.
QCoro::Task<> writeSettings(const QList<SettingKey> &keys, QList<SettingChange> changes,
                            std::optional<SettingsRepository> repository) {
    QList<SettingsRow> rows;
    for (SettingChange &change : changes) {
        if (checkedChange(keys, change).store == SettingStore::Table)
            rows.append({change.name, tableRowValue(change.value)});
    }
    if (repository && !rows.isEmpty())
        co_await repository->setMany(std::move(rows));
    // Set in one turn, so the file is written once.
    PreferenceStore &store = PreferenceStore::instance();
    std::vector<QCoro::Task<>> writes;
    for (const SettingChange &change : std::as_const(changes))
        writes.push_back(store.set(change.name, preferenceValue(change.value)));
    co_await awaitAll(writes);
}

// Makes the preference store's entry hold what the table's row gives: the row's value, or no entry
// when the row gives none. A credential keeps its stored (protected) form.
QCoro::Task<> mirrorRow(const SettingKey &key, std::optional<QString> text) {
    PreferenceStore &store = PreferenceStore::instance();
    const std::optional<SettingValue> value = isCredential(key) ? settingValue(text) : tableValue(key, text);
    if (!value) {
        co_await store.remove(key.name);
        co_return;
    }
    const PreferenceValue wanted = preferenceValue(*value);
    if (store.value(key.name) != wanted)
        co_await store.set(key.name, wanted);
}

bool isPlainCredential(const SettingKey &key, const std::optional<QString> &text) {
    return isCredential(key) && text && !text->isEmpty() && !CredentialProtector::isProtected(*text);
}

// Every change starts in the turn the rows arrive in (the preference store's in memory, the table's
// queued on the worker), so a write of another owner cannot come between the read and the copy.
QCoro::Task<> mirrorTable(SettingsRepository repository, const QList<SettingKey> &keys) {
    QStringList names;
    for (const SettingKey &key : keys) {
        if (key.store == SettingStore::Table)
            names.append(key.name);
    }
    const QHash<QString, std::optional<QString>> rows = co_await repository.getStrings(names);
    std::vector<QCoro::Task<>> changes;
    for (const SettingKey &key : keys) {
        const auto row = rows.constFind(key.name);
        if (row == rows.cend())
            continue;
        changes.push_back(mirrorRow(key, *row));
        // A plain credential of an earlier installation is rewritten protected.
        if (isPlainCredential(key, *row))
            changes.push_back(repository.setString(key.name, **row));
    }
    for (QCoro::Task<> &change : changes)
        co_await change;
}

// The table's form of a preference entry; none for an entry of a type the table does not take.
std::optional<SettingsRowValue> rowValue(const PreferenceValue &value) {
    struct Converter {
        std::optional<SettingsRowValue> operator()(const QString &text) const { return text; }
        std::optional<SettingsRowValue> operator()(qint64 number) const { return number; }
        std::optional<SettingsRowValue> operator()(double number) const { return number; }
        std::optional<SettingsRowValue> operator()(bool flag) const { return flag; }
        std::optional<SettingsRowValue> operator()(const QStringList &texts) const { return texts; }
        std::optional<SettingsRowValue> operator()(const OtherPreferenceValue &) const {
            return std::nullopt;
        }
    };
    return std::visit(Converter{}, value);
}

QList<SettingsRow> preferenceRows() {
    const PreferenceStore &store = PreferenceStore::instance();
    QList<SettingsRow> rows;
    for (const QString &key : store.keys().mid(0, copiedPreferenceLimit)) {
        const std::optional<PreferenceValue> value = store.value(key);
        if (!value)
            continue;
        if (std::optional<SettingsRowValue> row = rowValue(*value))
            rows.append({key, std::move(*row)});
    }
    return rows;
}

QCoro::Task<> attach(SettingsRepository repository, const QList<SettingKey> &keys) {
    co_await SettingsStoreSelector::copyPreferences(repository);
    try {
        co_await mirrorTable(repository, keys);
    } catch (const std::exception &error) {
        console(u"SettingsStoreSelector: Error copying the settings table into the preference store: "_s +
                errorText(error));
    }
}

QCoro::Task<> removeMirroredSettings() {
    PreferenceStore &store = PreferenceStore::instance();
    std::vector<QCoro::Task<>> removals;
    for (const QList<SettingKey> *keys : {&screenSettingKeys(), &displaySettingKeys()}) {
        for (const SettingKey &key : *keys) {
            if (key.store == SettingStore::Table)
                removals.push_back(store.remove(key.name));
        }
    }
    for (QCoro::Task<> &removal : removals)
        co_await removal;
}

// Once per process, by the first object that is attached.
void installResetHook() {
    static bool installed = false;
    if (!std::exchange(installed, true))
        DatabaseService::setResetHook(&removeMirroredSettings);
}

} // namespace

SettingsStoreSelector::SettingsStoreSelector(const SettingKeyTable &keys)
    : _keys(keys.keys()) {}

QCoro::Task<> SettingsStoreSelector::initialize(const DatabaseService *database) {
    if (!database)
        co_return;
    _repository.emplace(*database, PreferenceStore::instance().sharedCredentials());
    installResetHook();
    if (std::exchange(_migrated, true))
        co_return;
    co_await attach(*_repository, _keys);
}

QCoro::Task<> SettingsStoreSelector::copyPreferences(SettingsRepository &repository) {
    try {
        QList<SettingsRow> rows = preferenceRows();
        co_await repository.insertMissing(std::move(rows));
    } catch (const std::exception &error) {
        // The wording is part of the observable behaviour: the copy was once the repository's own.
        console(u"SettingsRepository: Migration from preferences failed: "_s + errorText(error));
    }
}

QCoro::Task<> SettingsStoreSelector::write(const QString &name, SettingValue value) const {
    const SettingKey &key = settingKey(_keys, name);
    Q_ASSERT(SettingType(value.index()) == key.type);
    return writeSetting(key, std::move(value), _repository);
}

QCoro::Task<> SettingsStoreSelector::setMany(QList<SettingChange> changes) const {
    return writeSettings(_keys, std::move(changes), _repository);
}

QCoro::Task<> SettingsStoreSelector::removeEntry(const QString &name) const {
    const SettingKey &key = settingKey(_keys, name);
    // Only preference-only keys may be left without a value.
    Q_ASSERT(key.store == SettingStore::Preference);
    return PreferenceStore::instance().remove(key.name);
}

QCoro::Task<std::optional<SettingValue>> SettingsStoreSelector::read(const QString &name) const {
    return readSetting(settingKey(_keys, name), _repository);
}
