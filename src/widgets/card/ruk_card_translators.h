#pragma once

#include <QString>

class ItemTranslationService;
struct RukItem;

// The card's five look-ups of point-of-sale texts in the UI language, over the card's one translation
// service. Before each look-up the service gets the installed UI catalogue, and the look-up the
// catalogue's language code ("he" when none is installed). Each gives the text unchanged when no
// translation is known.
class RukCardTranslators {
public:
    explicit RukCardTranslators(ItemTranslationService &service);

    QString itemName(const RukItem &item) const;
    QString subItemName(const QString &id, const QString &name) const;
    QString ingredientName(const QString &id, const QString &name) const;
    QString questionName(const QString &name) const;
    QString comment(const QString &text) const;

    // "he", "en" or "ar" for the installed catalogue; "he" without one.
    static QString currentLanguageCode();

private:
    QString _prepare() const;

    ItemTranslationService &_service;
};
