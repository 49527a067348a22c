#pragma once

#include <QString>

class AppLocalizations;

// The ticket card's labels in the UI language: the installed catalogue's texts, the Hebrew ones when no
// catalogue is installed.
class LocalizationHelper {
public:
    explicit LocalizationHelper(const AppLocalizations *catalogue);
    // Over the installed catalogue.
    LocalizationHelper();

    QString showEnlargedRuk() const;
    QString itemsCount() const;
    QString terminalLabel() const;
    QString branchLabel() const;
    QString cashierNameLabel() const;
    QString customerNameLabel() const;
    QString notAvailable() const;
    QString phoneLabel() const;
    QString ready() const;
    QString roundingLabel() const;
    QString mandatory() const;
    QString ingredientsLabel() const;
    QString changeNotSaved() const;

    const AppLocalizations &catalogue() const { return _catalogue; }

private:
    const AppLocalizations &_catalogue;
};
