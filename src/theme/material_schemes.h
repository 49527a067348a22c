#pragma once

#include "theme/theme_look.h"

// The Material 3 light schemes generated from the two seed colours (tonal-spot variant, standard
// contrast), before a theme overrides its listed roles.
ThemeColorScheme hiTechGeneratedScheme();
ThemeColorScheme israeliNatureGeneratedScheme();
