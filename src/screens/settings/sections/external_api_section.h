#pragma once

#include "screens/settings/sections/switched_fields_section.h"

// The forwarding of new orders to the external ordering endpoint: "API חיצוני", its switch and the
// address, the masked key, the chain ID and the store ID, editable while the switch is on.
class ExternalApiSection : public SwitchedFieldsSection {
    Q_OBJECT

public:
    explicit ExternalApiSection(QWidget *parent);
};
