#pragma once

#include "app_localizations.h"

// The user-interface texts in Arabic.
class AppLocalizationsAr final : public AppLocalizations {
public:
    QLocale::Language language() const override { return QLocale::Arabic; }
};
