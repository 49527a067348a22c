#pragma once

#include "screens/settings/settings_page_environment.h"

// Puts the settings page's environment back as it stood when this was made, whatever was changed in it
// meanwhile. A page reads the environment at several steps of its start, so it stays until the page has
// used it.
class ScopedSettingsPageEnvironment {
public:
    ScopedSettingsPageEnvironment()
        : _previous(SettingsPageEnvironment::current()) {}
    ~ScopedSettingsPageEnvironment() { SettingsPageEnvironment::current() = _previous; }
    ScopedSettingsPageEnvironment(const ScopedSettingsPageEnvironment &) = delete;
    ScopedSettingsPageEnvironment &operator=(const ScopedSettingsPageEnvironment &) = delete;

    SettingsPageEnvironment &environment() const { return SettingsPageEnvironment::current(); }

private:
    const SettingsPageEnvironment _previous;
};
