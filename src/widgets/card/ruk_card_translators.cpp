#include "ruk_card_translators.h"

#include "l10n/app_localizations.h"
#include "models/ruk_item.h"
#include "translation/item_translation_service.h"

using namespace Qt::Literals::StringLiterals;

RukCardTranslators::RukCardTranslators(ItemTranslationService &service)
    : _service(service) {}

QString RukCardTranslators::currentLanguageCode() {
    const AppLocalizations *catalogue = AppLocalizations::current();
    if (!catalogue)
        return u"he"_s;
    switch (catalogue->language()) {
    case QLocale::English:
        return u"en"_s;
    case QLocale::Arabic:
        return u"ar"_s;
    default:
        return u"he"_s;
    }
}

QString RukCardTranslators::_prepare() const {
    _service.setLocalizations(AppLocalizations::current());
    return currentLanguageCode();
}

QString RukCardTranslators::itemName(const RukItem &item) const {
    const QString language = _prepare();
    return _service.getItemTranslation(item.id, item.name, language);
}

QString RukCardTranslators::subItemName(const QString &id, const QString &name) const {
    const QString language = _prepare();
    return _service.getSubItemTranslation(id, name, language);
}

QString RukCardTranslators::ingredientName(const QString &id, const QString &name) const {
    const QString language = _prepare();
    return _service.getIngredientTranslation(id, name, language);
}

QString RukCardTranslators::questionName(const QString &name) const {
    const QString language = _prepare();
    return _service.getQuestionTranslation(name, language);
}

QString RukCardTranslators::comment(const QString &text) const {
    const QString language = _prepare();
    return _service.getCommentTranslation(text, language);
}
