/*
 * Derives everything the update section displays from its state: which row, button or progress
 * line is shown, and the messages that end a check or an install. The functions do no checking or
 * installing themselves and change no state, so the view has to be built again after each change
 * of state.
 */
#include "update_section_model.h"

#include "l10n/app_localizations.h"

using namespace Qt::Literals::StringLiterals;

UpdateSectionTexts UpdateSectionTexts::of(const AppLocalizations *catalogue) {
    // Both lists fill the structure by position, so they must follow its member order; a swap
    // would compile, since all members are strings.
    if (!catalogue) {
        return {u"כתובת שרת עדכונים"_s, u"גרסה נוכחית"_s,     u"גרסה אחרונה"_s,
                u"שינויים בגרסה"_s,     u"בודק עדכונים..."_s, u"בדוק עדכונים"_s,
                u"התקן עדכון"_s,        u"מוריד עדכון..."_s,  u"מתקין עדכון..."_s};
    }
    return {catalogue->updateServerUrl(), catalogue->currentVersion(),     catalogue->latestVersion(),
            catalogue->versionChanges(),  catalogue->checkingForUpdates(), catalogue->checkForUpdates(),
            catalogue->installUpdate(),   catalogue->downloadingUpdate(),  catalogue->installingUpdate()};
}

UpdateSectionView UpdateSectionView::of(const UpdateSectionState &state, const QString &currentVersion,
                                        const UpdateSectionTexts &texts) {
    UpdateSectionView view{.texts = texts, .currentVersion = currentVersion};
    if (state.found) {
        // Version "1.4.0" with build 12 gives "1.4.0+12" here, whereas checked() words the same
        // release as "1.4.0 (12)".
        view.foundVersion = state.found->version + u'+' + QString::number(state.found->build);
        if (!state.found->changelog.isEmpty())
            view.changelog = state.found->changelog;
    }
    view.checkSpins = state.checking;
    view.checkEnabled = !state.isBusy();
    // Checking is left out of this test, so a release found earlier keeps its install button
    // during a new check for as long as the state still holds it.
    view.installShown = state.found && !state.downloading && !state.installing;
    view.downloadingShown = state.downloading;
    view.installingShown = state.installing;
    return view;
}

QString UpdateSectionMessages::serviceUnavailable() {
    return u"Update service is not available"_s;
}

QString UpdateSectionMessages::nothingToInstall() {
    return u"No update is ready to install"_s;
}

QString UpdateSectionMessages::checked(const std::optional<UpdateInfo> &found) {
    if (!found)
        return u"No update available"_s;
    return u"Update available: "_s + found->version + u" ("_s + QString::number(found->build) + u')';
}

QString UpdateSectionMessages::checkFailed(const QString &failure) {
    return u"Failed to check for updates: "_s + failure;
}

QString UpdateSectionMessages::installerLaunched(bool launched) {
    return launched ? u"Installer launched. The app may close shortly."_s : u"Could not launch installer."_s;
}

QString UpdateSectionMessages::installFailed(const QString &failure) {
    return u"Failed to install update: "_s + failure;
}
