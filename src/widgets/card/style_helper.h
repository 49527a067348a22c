#pragma once

#include "widgets/pixel_size.h"

// The ticket card's base font size ("ruk_font_size") and the sizes derived from it.
struct StyleHelper {
    double fontSize = 14;

    // Comments in the item lines: two pixels above the base size.
    int fontSizeComment() const { return toPixelSize(fontSize + 2); }
};
