#pragma once

#include "settings/settings_store_selector.h"

#include <QCoroTask>
#include <QList>

#include <optional>
#include <utility>

class DatabaseService;

// What both settings services offer over their table of keys: attaching, reading and writing by key,
// and a write of several keys as one. A key of the other service's table is refused as unknown
// (KordalError). How the stores are chosen, kept in step and fail: SettingsStoreSelector.
class KeyedSettings {
public:
    // See SettingsStoreSelector::initialize.
    QCoro::Task<> initialize(const DatabaseService *database) { return _settings.initialize(database); }

    // By key: the stored value, or the key's default. A key without a default is read with find, which
    // gives none while its store holds no value; get does not take one. The rules some named getters
    // and setters add (an empty address read as none, a flag that follows another setting) are theirs.
    template<typename T> QCoro::Task<T> get(const Setting<T> &setting) const {
        return _settings.get(setting);
    }
    template<typename T> QCoro::Task<std::optional<T>> find(const OptionalSetting<T> &setting) const {
        return _settings.find(setting);
    }
    template<typename Key> QCoro::Task<> set(const Key &setting, typename Key::Value value) {
        return _settings.set(setting, std::move(value));
    }
    // See SettingsStoreSelector::setMany.
    QCoro::Task<> setMany(QList<SettingChange> changes) { return _settings.setMany(std::move(changes)); }

protected:
    explicit KeyedSettings(const SettingKeyTable &keys)
        : _settings(keys) {}
    ~KeyedSettings() = default;
    KeyedSettings(const KeyedSettings &) = default;
    KeyedSettings &operator=(const KeyedSettings &) = delete;

    SettingsStoreSelector _settings;
};
