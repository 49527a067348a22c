#pragma once

#include "screens/settings/models/planted_section_model.h"
#include "widgets/card/planted_card.h"

#include <QLabel>
