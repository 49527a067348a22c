#pragma once

#include "translation/item_translation_service.h"
#include "widgets/app_fonts.h"

#include <QApplication>

// The start of the benchmarks of the ticket card's widgets: the offscreen platform unless the caller
// named one, the application's fonts, and the item translations' caches as a finished load of empty
// item files leaves them, so the look-ups read memory, as they do once the files are loaded.
class CardWidgetsBenchApplication : public QApplication {
public:
    CardWidgetsBenchApplication(int &argc, char **argv)
        : QApplication(offscreenUnlessNamed(argc), argv) {
        AppFonts::install();
        for (const QString &code : {QStringLiteral("he"), QStringLiteral("en"), QStringLiteral("ar")})
            ItemTranslationService::sharedState().arbCache.insert(code, ArbEntries());
    }

private:
    // Runs before QApplication's constructor reads the platform's name.
    static int &offscreenUnlessNamed(int &argc) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};
