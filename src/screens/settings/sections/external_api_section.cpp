/*
 * Hands the shared section widget its name, title and switch, plus the text fields in the order in
 * which externalApiFields() lists them.
 */
#include "external_api_section.h"

#include "screens/settings/models/integrations_model.h"

using namespace Qt::Literals::StringLiterals;

namespace {

SwitchedFieldsSection::Parts externalApiParts() {
    SwitchedFieldsSection::Parts parts{u"settings_external_api_section"_s, u"API חיצוני"_s,
                                       &IntegrationsControls::externalApiEnabled()};
    // Bound by reference so that the stored pointers refer to the listed controls themselves, not
    // to a loop copy that is gone after each round.
    for (const IntegrationsTextField &control : IntegrationsControls::externalApiFields())
        parts.fields.append(&control);
    return parts;
}

} // namespace

ExternalApiSection::ExternalApiSection(QWidget *parent)
    : SwitchedFieldsSection(externalApiParts(), parent) {}
