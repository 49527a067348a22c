#pragma once

#include "app_localizations.h"

// The user-interface texts in Hebrew.
class AppLocalizationsHe final : public AppLocalizations {
public:
    QLocale::Language language() const override { return QLocale::Hebrew; }
};
