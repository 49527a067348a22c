#pragma once

#include "app_localizations.h"

// The user-interface texts in English.
class AppLocalizationsEn final : public AppLocalizations {
public:
    QLocale::Language language() const override { return QLocale::English; }
};
