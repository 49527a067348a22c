#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// A value of one of the types the settings services know. The alternatives stand in the order of
// SettingType, so value.index() names its type.
using SettingValue = std::variant<bool, int, double, QString, QStringList>;

enum class SettingType { Bool, Int, Double, String, StringList };

// Where a key lives. A table-capable key is kept in the orders database's settings table while its
// service object is attached to the database, and in the preference store while it is not; a
// preference-only key always lives in the preference store.
enum class SettingStore { Table, Preference };

// One key of a settings service.
struct SettingKey {
    QString name;
    SettingType type;
    // What the getter gives when the store holds no value; none for the keys whose getter gives none
    // (or derives its value) then.
    std::optional<SettingValue> defaultValue;
    SettingStore store;
};

// The keys of ScreenSettingsService and of DisplaySettingsService, each once, in the settings screen's
// order.
const QList<SettingKey> &screenSettingKeys();
const QList<SettingKey> &displaySettingKeys();

// The key of that name in the list. Throws KordalError for a name the list does not hold.
const SettingKey &settingKey(const QList<SettingKey> &keys, const QString &name);

// The built-in base address of the first SMS gateway's web API.
extern const QString activeTrailDefaultBaseUrl;
