/*
 * Describes the integrations settings as data. A text field points to its typed text in
 * SettingsFieldTexts and, where it has one, to its copy in SettingsCopies; a switch points to a
 * copy alone. Typed text goes through withTypedText, which follows those pointers, so one function
 * serves every field, and inputHintsOf turns a field's kind into keyboard hints. The descriptions
 * are built at the first call of their function and returned by const reference, so they can be
 * referred to for the rest of the run.
 */
#include "integrations_model.h"

#include "services/update/update_service.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using C = SettingsCopies;
using F = SettingsFieldTexts;

} // namespace

// Hints steer an input method but validate nothing: a digits field can still receive other
// characters, so its text has to be checked where it is used.
Qt::InputMethodHints inputHintsOf(TextFieldKind kind) {
    switch (kind) {
    case TextFieldKind::address:
        // Automatic capitals would change the first letter of a typed address.
        return Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase;
    case TextFieldKind::digits:
        return Qt::ImhDigitsOnly;
    case TextFieldKind::secret:
        // Asks the input method not to store the text or suggest words from it. This does not mask
        // the characters; that is up to the widget's echo mode.
        return Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    // No default case, so a compiler can warn about a kind added later and not handled; at run
    // time such a kind would get no hints.
    case TextFieldKind::plain:
        break;
    }
    return Qt::ImhNone;
}

const QList<StatusModeOption> &IntegrationsControls::statusModes() {
    static const QList<StatusModeOption> options{{u"timer"_s, u"Timer"_s}, {u"text"_s, u"Text"_s}};
    return options;
}

const IntegrationsTextField &IntegrationsControls::screenTitle() {
    // Names both a text and a copy, so typing a title changes the two together.
    static const IntegrationsTextField control{u"main_screen_title"_s, u"Screen Title"_s, {},
                                               TextFieldKind::plain,   &F::screenTitle,   &C::screenTitle};
    return control;
}

const IntegrationsSwitch &IntegrationsControls::showScreenTitle() {
    static const IntegrationsSwitch control{u"main_show_screen_title"_s, u"Show title"_s,
                                            &C::showScreenTitle};
    return control;
}

const IntegrationsTextField &IntegrationsControls::rssFeedUrl() {
    static const IntegrationsTextField control{u"rss_feed_url"_s,      u"RSS URL"_s,   {},
                                               TextFieldKind::address, &F::rssFeedUrl, &C::rssFeedUrl};
    return control;
}

const IntegrationsSwitch &IntegrationsControls::showRssFeed() {
    static const IntegrationsSwitch control{u"show_rss_feed"_s, u"Show RSS"_s, &C::showRssFeed};
    return control;
}

const IntegrationsSwitch &IntegrationsControls::fullscreenBorderless() {
    static const IntegrationsSwitch control{u"fullscreen_borderless"_s, u"Borderless fullscreen"_s,
                                            &C::fullscreenBorderless};
    return control;
}

const IntegrationsTextField &IntegrationsControls::apiPort() {
    // No copy is named: typing changes only the port's text, and SettingsCopies is left alone.
    static const IntegrationsTextField control{
        u"api_port"_s, u"API Port"_s, {}, TextFieldKind::digits, &F::apiPort};
    return control;
}

const IntegrationsSwitch &IntegrationsControls::useHttps() {
    // A switch has no typed text, so its copy is the one place its state is kept here.
    static const IntegrationsSwitch control{u"use_https"_s, u"Use HTTPS"_s, &C::useHttps};
    return control;
}

const IntegrationsTextField &IntegrationsControls::statusAppApiUrl() {
    static const IntegrationsTextField control{u"status_app_api_url"_s,    u"Status App API URL"_s,
                                               u"http://127.0.0.1:8888"_s, TextFieldKind::address,
                                               &F::statusAppApiUrl,        &C::statusAppApiUrl};
    return control;
}

// Plain text: a manifest address may be typed in any form, and the field says what it must be.
const IntegrationsTextField &IntegrationsControls::updateServerUrl() {
    // The label is empty, and the example address is asked of UpdateService instead of being
    // repeated here, so the two cannot differ. As with the port, no copy is named and typing
    // changes the text only.
    static const IntegrationsTextField control{u"update_server_url"_s,
                                               {},
                                               UpdateService::placeholderManifestUrl(),
                                               TextFieldKind::plain,
                                               &F::updateServerUrl};
    return control;
}

const IntegrationsSwitch &IntegrationsControls::externalApiEnabled() {
    static const IntegrationsSwitch control{u"external_api_enabled"_s, u"הפעל API חיצוני"_s,
                                            &C::externalApiEnabled};
    return control;
}

const QList<IntegrationsTextField> &IntegrationsControls::externalApiFields() {
    // Each entry must name the same setting in its text and its copy. The members share one type,
    // so a mixed-up pair would compile and put the text into another setting. Only the key is of
    // the secret kind.
    static const QList<IntegrationsTextField> controls{
        {u"external_api_url"_s, u"כתובת URL"_s, u"https://api.example.com"_s, TextFieldKind::address,
         &F::externalApiUrl, &C::externalApiUrl},
        {u"external_api_key"_s,
         u"מפתח API"_s,
         {},
         TextFieldKind::secret,
         &F::externalApiKey,
         &C::externalApiKey},
        {u"external_api_chain_id"_s,
         u"Chain ID"_s,
         {},
         TextFieldKind::plain,
         &F::externalApiChainId,
         &C::externalApiChainId},
        {u"external_api_store_id"_s,
         u"Store ID"_s,
         {},
         TextFieldKind::plain,
         &F::externalApiStoreId,
         &C::externalApiStoreId},
    };
    return controls;
}

const IntegrationsSwitch &IntegrationsControls::apiServerAuthEnabled() {
    static const IntegrationsSwitch control{u"api_server_auth_enabled"_s,
                                            u"הפעל אימות API (Enable API authentication)"_s,
                                            &C::apiServerAuthEnabled};
    return control;
}

const IntegrationsTextField &IntegrationsControls::apiServerAuthSecret() {
    // The secret kind matters here: as plain text, the value could end up among an input method's
    // suggestions.
    static const IntegrationsTextField control{u"api_server_auth_secret"_s,
                                               u"מפתח/סיסמה (Secret / API key)"_s,
                                               u"Bearer YOUR_SECRET or x-api-key value"_s,
                                               TextFieldKind::secret,
                                               &F::apiServerAuthSecret,
                                               &C::apiServerAuthSecret};
    return control;
}

// Takes the settings by value and returns the changed ones, so the caller's stay as they were
// until it keeps the result. Nothing is saved here.
TypedSettings withTypedText(const IntegrationsTextField &control, TypedSettings settings,
                            const QString &text) {
    // Stored exactly as typed, with no trimming or checking, so a half-typed address or an empty
    // text arrives here too.
    settings.fields.*control.field = text;
    // A null member pointer must not be followed. Typing "80" as the API port changes
    // fields.apiPort alone, while a new screen title is written to the fields and the copies.
    if (control.copy)
        settings.copies.*control.copy = text;
    return settings;
}
