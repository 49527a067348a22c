#pragma once

#include "database/settings_repository.h"
#include "settings/settings_keys.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

class DatabaseService;

// One key's new value in a write of several keys.
struct SettingChange {
    QString name;
    SettingValue value;

    // The change of a Setting or OptionalSetting.
    template<typename Key> static SettingChange of(const Key &setting, typename Key::Value value) {
        return {setting.name, SettingValue(std::in_place_type<typename Key::Value>, std::move(value))};
    }
};

// Reads and writes the keys of one settings service in the store each key lives in: a table-capable
// key in the settings table while the object is attached to the orders database, else in the preference
// store; a preference-only key always in the preference store. A getter gives the key's default when
// its store holds no value of the key's type. Credentials are kept protected in both stores and read
// back in plain text; one that cannot be decrypted reads as "".
//
// One value per key: attaching fills the table with the preference entries it lacks and then writes the
// table's rows of the service's table-capable keys back into the preference store (the table wins);
// every write of a table-capable key through an attached object goes to the table and then to the
// preference store. So objects that are never attached read what the settings screen saved last. A
// reset of the orders database removes those copies from the preference store again, so both stores
// give the defaults afterwards.
//
// Reads of the preference store complete at once; reads of the table resume in a later turn of the
// event loop. Failures of either store reach the caller. Main thread only; the object may go while one
// of its operations runs.
class SettingsStoreSelector {
public:
    explicit SettingsStoreSelector(const SettingKeyTable &keys);

    // With a database: attaches the object to it (replacing an earlier attachment) and, the first time
    // only, copies the preference store into the table as described above. Without one: nothing
    // changes. Never fails: a failed copy writes a console line and is not tried again.
    QCoro::Task<> initialize(const DatabaseService *database);

    // The setting's value, or its default. The setting is one of the table's keys, which live as long as
    // the program.
    template<typename T> QCoro::Task<T> get(const Setting<T> &setting) const;
    // The same for a setting without a default: none when its store holds no value.
    template<typename T> QCoro::Task<std::optional<T>> find(const OptionalSetting<T> &setting) const;
    // Stores the value of a Setting or an OptionalSetting.
    template<typename Key> QCoro::Task<> set(const Key &setting, typename Key::Value value) const {
        return write(setting.name, SettingValue(std::in_place_type<typename Key::Value>, std::move(value)));
    }
    // Stores several settings as one: the table-capable keys' values in one transaction of the table
    // (while attached), then every value in the preference store in one write of its file. An unknown
    // key, a value of another type than its key's, a number that is not finite, a credential that
    // cannot be protected or a refused row fails the whole write before the preference store changes,
    // and leaves the table as it was. A failed write of the preference file reaches the caller after
    // the table's part is committed, as for one setting.
    QCoro::Task<> setMany(QList<SettingChange> changes) const;
    // Removes the entry of a preference-only setting without a default.
    template<typename T> QCoro::Task<> remove(const OptionalSetting<T> &setting) const {
        return removeEntry(setting.name);
    }

    // Copies the preference store's entries (the first 1000 keys in its order, whatever they hold) into
    // the table with SettingsRepository::insertMissing: texts, integers, reals, flags and lists of texts
    // by their type, credentials protected; entries of other types are skipped. A failure beyond one
    // key's writes one console line and ends the copy. Never fails.
    static QCoro::Task<> copyPreferences(SettingsRepository &repository);

private:
    QCoro::Task<std::optional<SettingValue>> read(const QString &name) const;
    QCoro::Task<> write(const QString &name, SettingValue value) const;
    QCoro::Task<> removeEntry(const QString &name) const;

    const QList<SettingKey> &_keys;
    std::optional<SettingsRepository> _repository;
    bool _migrated = false;
};

template<typename T>
QCoro::Task<std::optional<T>> SettingsStoreSelector::find(const OptionalSetting<T> &setting) const {
    const std::optional<SettingValue> value = co_await read(setting.name);
    if (!value)
        co_return std::nullopt;
    co_return std::get<T>(*value);
}

template<typename T> QCoro::Task<T> SettingsStoreSelector::get(const Setting<T> &setting) const {
    const std::optional<SettingValue> value = co_await read(setting.name);
    if (!value)
        co_return setting.defaultValue;
    co_return std::get<T>(*value);
}
