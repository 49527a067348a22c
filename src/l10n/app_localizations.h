#pragma once

#include <QLocale>
#include <QString>

#include <memory>

// The catalogue of the user-interface texts that follow the UI language, one accessor per text, in
// Hebrew, English or Arabic (one object per language, all from one table). The shell
// installs the catalogue of its locale; views look their texts up in the installed one and show a
// fixed text of their own when none is installed.
class AppLocalizations final {
public:
    // True for Hebrew, English and Arabic, whatever the country.
    static bool isSupported(const QLocale &locale);
    // The catalogue of the locale's language. Throws KordalError naming the locale for any other.
    static std::unique_ptr<AppLocalizations> load(const QLocale &locale);

    // The installed catalogue, or none before the shell installs one.
    static const AppLocalizations *current();
    // Installs the catalogue of the locale's language; the installed one is kept while the language
    // stays the same. Throws like load().
    static const AppLocalizations &install(const QLocale &locale);
    static void uninstall();

    // The language of the texts.
    QLocale::Language language() const { return _language; }

    QString editPhone() const { return text(UiText::EditPhone); }
    QString phoneLabel() const { return text(UiText::PhoneLabel); }
    QString enterPhoneNumber() const { return text(UiText::EnterPhoneNumber); }
    QString cancel() const { return text(UiText::Cancel); }
    QString save() const { return text(UiText::Save); }
    QString showEnlargedRuk() const { return text(UiText::ShowEnlargedRuk); }
    QString items() const { return text(UiText::Items); }
    QString terminalLabel() const { return text(UiText::TerminalLabel); }
    QString branchLabel() const { return text(UiText::BranchLabel); }
    QString cashierLabel() const { return text(UiText::CashierLabel); }
    QString cashier() const { return text(UiText::Cashier); }
    QString customerLabel() const { return text(UiText::CustomerLabel); }
    QString customer() const { return text(UiText::Customer); }
    QString source() const { return text(UiText::Source); }
    QString app() const { return text(UiText::App); }
    QString notAvailable() const { return text(UiText::NotAvailable); }
    QString delivery() const { return text(UiText::Delivery); }
    QString dineIn() const { return text(UiText::DineIn); }
    QString ready() const { return text(UiText::Ready); }
    QString delivered() const { return text(UiText::Delivered); }
    QString roundingLabel() const { return text(UiText::RoundingLabel); }
    QString mandatory() const { return text(UiText::Mandatory); }
    QString ingredientsLabel() const { return text(UiText::IngredientsLabel); }
    QString updateServerUrl() const { return text(UiText::UpdateServerUrl); }
    QString currentVersion() const { return text(UiText::CurrentVersion); }
    QString latestVersion() const { return text(UiText::LatestVersion); }
    QString versionChanges() const { return text(UiText::VersionChanges); }
    QString checkForUpdates() const { return text(UiText::CheckForUpdates); }
    QString checkingForUpdates() const { return text(UiText::CheckingForUpdates); }
    QString downloadingUpdate() const { return text(UiText::DownloadingUpdate); }
    QString installUpdate() const { return text(UiText::InstallUpdate); }
    QString installingUpdate() const { return text(UiText::InstallingUpdate); }
    QString changeNotSaved() const { return text(UiText::ChangeNotSaved); }

private:
    enum class UiText {
        EditPhone,
        PhoneLabel,
        EnterPhoneNumber,
        Cancel,
        Save,
        ShowEnlargedRuk,
        Items,
        TerminalLabel,
        BranchLabel,
        CashierLabel,
        Cashier,
        CustomerLabel,
        Customer,
        Source,
        App,
        NotAvailable,
        Delivery,
        DineIn,
        Ready,
        Delivered,
        RoundingLabel,
        Mandatory,
        IngredientsLabel,
        UpdateServerUrl,
        CurrentVersion,
        LatestVersion,
        VersionChanges,
        CheckForUpdates,
        CheckingForUpdates,
        DownloadingUpdate,
        InstallUpdate,
        InstallingUpdate,
        ChangeNotSaved
    };

    explicit AppLocalizations(QLocale::Language language)
        : _language(language) {}

    QString text(UiText id) const;

    QLocale::Language _language;
};
