/*
 * Builds the two key tables, each once on first use, and finds keys in a list by name. The setting
 * members add themselves to their table while it is being constructed, so a list is complete
 * before a caller can see it.
 */
#include "settings_keys.h"

#include "utils/kordal_error.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

const ScreenSettingKeys &ScreenSettingKeys::instance() {
    static const ScreenSettingKeys keys;
    return keys;
}

const DisplaySettingKeys &DisplaySettingKeys::instance() {
    static const DisplaySettingKeys keys;
    return keys;
}

const QList<SettingKey> &screenSettingKeys() {
    return ScreenSettingKeys::instance().keys();
}

const QList<SettingKey> &displaySettingKeys() {
    return DisplaySettingKeys::instance().keys();
}

bool customerOrderUpdatesFor(const QString &notificationMode) {
    return notificationMode == u"in_progress"_s;
}

bool customerOrderUpdatesByDefault() {
    // The mode's default is "final_only", so this gives false; it follows if that default changes.
    return customerOrderUpdatesFor(
        ScreenSettingKeys::instance().defaultCustomerNotificationMode.defaultValue);
}

const SettingKey &settingKey(const QList<SettingKey> &keys, const QString &name) {
    // Names are compared exactly, case included, from the front of the list.
    const auto found =
        std::find_if(keys.cbegin(), keys.cend(), [&name](const SettingKey &key) { return key.name == name; });
    if (found == keys.cend())
        throw KordalError(u"Unknown setting: "_s + name);
    // The reference points into the caller's list, so the list must outlive it and stay unchanged
    // meanwhile.
    return *found;
}
