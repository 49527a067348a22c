/*
 * Registers a fixed list of font files with Qt's font database, then sets the application-wide
 * font. Each file is paired with the Debian package that provides it, so that a failure can say
 * what to install. The call needs an existing QApplication, and the default font is set only after
 * every file has loaded.
 */
#include "app_fonts.h"

#include "utils/kordal_error.h"
#include "widgets/kit/icons.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::Literals::StringLiterals;

namespace {

struct FontFile {
    QString path;
    QString package;
};

const QString notoFolder = u"/usr/share/fonts/truetype/noto/"_s;

QList<FontFile> fontFiles() {
    return {
        {notoFolder + u"NotoSans-Regular.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoSans-Bold.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoSansHebrew-Regular.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoSansHebrew-Bold.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoSansArabic-Regular.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoSansArabic-Bold.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoSansSymbols2-Regular.ttf"_s, u"fonts-noto-core"_s},
        {notoFolder + u"NotoColorEmoji.ttf"_s, u"fonts-noto-color-emoji"_s},
        // Embedded at build time from fonts-material-design-icons-iconfont.
        {u":/fonts/MaterialIcons-Regular.ttf"_s, u"fonts-material-design-icons-iconfont"_s},
    };
}

} // namespace

void AppFonts::install() {
    static bool installed = false;
    if (installed)
        return;
    for (const FontFile &file : fontFiles()) {
        // addApplicationFont gives -1 for a file it cannot load, so a damaged file ends in the
        // same error as an absent one.
        if (!QFile::exists(file.path) || QFontDatabase::addApplicationFont(file.path) < 0)
            throw KordalError(
                u"Font %1 is missing: install the Debian package %2"_s.arg(file.path, file.package));
    }
    QFont font(u"Noto Sans"_s);
    font.setFamilies(textFamilies());
    font.setPixelSize(14);
    QApplication::setFont(font);
    // Set last, so that after a throw it is still false and the next call goes through the whole
    // list again.
    installed = true;
}

QStringList AppFonts::textFamilies() {
    return {u"Noto Sans"_s, u"Noto Sans Hebrew"_s, u"Noto Sans Arabic"_s, u"Noto Sans Symbols2"_s,
            u"Noto Color Emoji"_s};
}
