#pragma once

#include "screens/settings/sections/switched_fields_section.h"

// The shared-secret authentication of the local HTTP server: its switch, the masked secret (editable
// while the switch is on) and a grey note on which requests need it.
class ApiServerAuthSection : public SwitchedFieldsSection {
    Q_OBJECT

public:
    explicit ApiServerAuthSection(QWidget *parent);
};
