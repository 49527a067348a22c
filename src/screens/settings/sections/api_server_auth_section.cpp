/*
 * Describes one switch, one secret field and a note to the shared section widget, which does the
 * rest. The note is display text only and does not decide which requests need the secret.
 */
#include "api_server_auth_section.h"

#include "screens/settings/models/integrations_model.h"

using namespace Qt::Literals::StringLiterals;

ApiServerAuthSection::ApiServerAuthSection(QWidget *parent)
    : SwitchedFieldsSection(
          {u"settings_api_auth_section"_s,
           u"אבטחת שרת API (API Server authentication)"_s,
           &IntegrationsControls::apiServerAuthEnabled(),
           {&IntegrationsControls::apiServerAuthSecret()},
           u"כשמופעל: בקשת GET/POST וכו׳ (מלבד /, /status, /api/status, /api/health) דורשות "
           "כותרת Authorization: Bearer <מפתח> או x-api-key: <מפתח>."_s},
          parent) {}
