#pragma once

#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"

#include <QList>
#include <QString>
#include <Qt>

// What a text field of the technician area takes: the keyboard it asks for and whether it is masked.
enum class TextFieldKind { plain, address, digits, secret };

// The input-method hints of each kind: digits for codes and ports, no prediction or memory for secrets.
Qt::InputMethodHints inputHintsOf(TextFieldKind kind);

// A text field of the Integrations sub-tab: its key (the field's object name is "settings_field_" and
// the key), label, hint, kind, its text and, for a field whose text is stored as typed, its copy.
struct IntegrationsTextField {
    QString key;
    QString label;
    QString hint;
    TextFieldKind kind = TextFieldKind::plain;
    QString SettingsFieldTexts::*field = nullptr;
    QString SettingsCopies::*copy = nullptr;
};

// A switch of the Integrations sub-tab ("settings_switch_" and the key).
struct IntegrationsSwitch {
    QString key;
    QString label;
    bool SettingsCopies::*copy = nullptr;
};

// One of the status-mode radio buttons ("settings_status_mode_" and the value).
struct StatusModeOption {
    QString value;
    QString label;
};

// The sub-tab's controls, each group in the order the list shows it.
struct IntegrationsControls {
    static const QList<StatusModeOption> &statusModes();
    static const IntegrationsTextField &screenTitle();
    static const IntegrationsSwitch &showScreenTitle();
    static const IntegrationsTextField &rssFeedUrl();
    static const IntegrationsSwitch &showRssFeed();
    static const IntegrationsSwitch &fullscreenBorderless();
    // Not stored as typed: only the save button of the general tab and leaving take it.
    static const IntegrationsTextField &apiPort();
    static const IntegrationsSwitch &useHttps();
    static const IntegrationsTextField &statusAppApiUrl();
    // Stored on its own at every edit, never by the complete save.
    static const IntegrationsTextField &updateServerUrl();
    static const IntegrationsSwitch &externalApiEnabled();
    // Address, key, chain ID, store ID.
    static const QList<IntegrationsTextField> &externalApiFields();
    static const IntegrationsSwitch &apiServerAuthEnabled();
    static const IntegrationsTextField &apiServerAuthSecret();
};

// The copies and the field texts after a typed edit: both hold the text as typed.
struct TypedSettings {
    SettingsCopies copies;
    SettingsFieldTexts fields;
};
TypedSettings withTypedText(const IntegrationsTextField &control, TypedSettings settings,
                            const QString &text);
