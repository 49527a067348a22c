/*
 * Passes label requests on to one text catalogue, chosen once when the helper is built. The helper
 * keeps a reference and no copy, so a catalogue handed to it must outlive it, and a catalogue
 * installed later is not picked up by an existing helper.
 */
#include "localization_helper.h"

#include "l10n/app_localizations.h"

namespace {

const AppLocalizations &catalogueOrHebrew(const AppLocalizations *catalogue) {
    if (catalogue)
        return *catalogue;
    // Loaded on the first call without a catalogue and then kept until the program ends, so the
    // references given out stay valid and later calls share the same object.
    static const std::unique_ptr<AppLocalizations> hebrew = AppLocalizations::load(QLocale(QLocale::Hebrew));
    return *hebrew;
}

} // namespace

LocalizationHelper::LocalizationHelper(const AppLocalizations *catalogue)
    : _catalogue(catalogueOrHebrew(catalogue)) {}

LocalizationHelper::LocalizationHelper()
    : LocalizationHelper(AppLocalizations::current()) {}

QString LocalizationHelper::showEnlargedRuk() const {
    return _catalogue.showEnlargedRuk();
}
// Returns the label's text only; no number goes into it.
QString LocalizationHelper::itemsCount() const {
    return _catalogue.items();
}
QString LocalizationHelper::terminalLabel() const {
    return _catalogue.terminalLabel();
}
QString LocalizationHelper::branchLabel() const {
    return _catalogue.branchLabel();
}
QString LocalizationHelper::cashierNameLabel() const {
    return _catalogue.cashierLabel();
}
QString LocalizationHelper::customerNameLabel() const {
    return _catalogue.customerLabel();
}
QString LocalizationHelper::notAvailable() const {
    return _catalogue.notAvailable();
}
QString LocalizationHelper::phoneLabel() const {
    return _catalogue.phoneLabel();
}
QString LocalizationHelper::ready() const {
    return _catalogue.ready();
}
QString LocalizationHelper::roundingLabel() const {
    return _catalogue.roundingLabel();
}
QString LocalizationHelper::mandatory() const {
    return _catalogue.mandatory();
}
QString LocalizationHelper::ingredientsLabel() const {
    return _catalogue.ingredientsLabel();
}
QString LocalizationHelper::changeNotSaved() const {
    return _catalogue.changeNotSaved();
}
