#pragma once

#include "services/update/update_info.h"

#include <QString>

#include <optional>

class AppLocalizations;

// What the settings page keeps for its update section: the release the last check found and the three
// busy flags, all clear when a page opens.
struct UpdateSectionState {
    std::optional<UpdateInfo> found{};
    bool checking = false;
    bool downloading = false;
    bool installing = false;

    bool isBusy() const { return checking || downloading || installing; }
    friend bool operator==(const UpdateSectionState &, const UpdateSectionState &) = default;
};

// The section's nine texts in the UI language; the Hebrew ones without a catalogue.
struct UpdateSectionTexts {
    QString title;
    QString currentVersion;
    QString latestVersion;
    QString versionChanges;
    QString checking;
    QString check;
    QString install;
    QString downloading;
    QString installing;

    static UpdateSectionTexts of(const AppLocalizations *catalogue);
    friend bool operator==(const UpdateSectionTexts &, const UpdateSectionTexts &) = default;
};

// What the section shows, from the state, the running version's text and the texts.
struct UpdateSectionView {
    UpdateSectionTexts texts{};
    QString currentVersion{};
    // The found release as version "+" build; none hides its row.
    std::optional<QString> foundVersion{};
    // Shown under its title when the found release has one.
    std::optional<QString> changelog{};
    bool checkSpins = false;
    bool checkEnabled = true;
    bool installShown = false;
    bool downloadingShown = false;
    bool installingShown = false;

    static UpdateSectionView of(const UpdateSectionState &state, const QString &currentVersion,
                                const UpdateSectionTexts &texts);
    // The check button's text: the checking text while checking.
    QString checkText() const { return checkSpins ? texts.checking : texts.check; }
    friend bool operator==(const UpdateSectionView &, const UpdateSectionView &) = default;
};

// The messages of a check's and an install's ends; failures carry the failure's text form.
struct UpdateSectionMessages {
    static QString serviceUnavailable();
    static QString nothingToInstall();
    static QString checked(const std::optional<UpdateInfo> &found);
    static QString checkFailed(const QString &failure);
    static QString installerLaunched(bool launched);
    static QString installFailed(const QString &failure);
};
