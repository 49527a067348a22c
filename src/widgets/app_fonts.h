#pragma once

#include <QString>
#include <QStringList>

// The fonts the display draws with: Noto Sans with its Hebrew, Arabic and symbol companions, the colour
// emoji font, and the embedded icon font. They come from Debian's font packages; a missing file is an
// error that names its package, never a screen of empty boxes.
class AppFonts {
public:
    // Registers every font with the application and makes Noto Sans the default (with the others as
    // fallbacks). Throws KordalError naming the first missing package. Idempotent.
    static void install();
    // The family list of the text font, the script fonts and the emoji font, in fallback order.
    static QStringList textFamilies();
};
