/*
 * Walks the settings page as a user would: choose the tab, type the code, press unlock, choose the
 * sub-tab.
 */
#include "technician_area.h"

#include "screens/settings/settings_screen.h"
#include "settings/technician_access_code.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

bool openTechnicianSubTab(SettingsScreen &page, TechnicianTab::SubTab subTab) {
    page.findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::technicianTab);
    QTest::keyClicks(page.findChild<QLineEdit *>(u"technician_code"_s),
                     TechnicianAccessCode::defaultCode.toString());
    page.findChild<QAbstractButton *>(u"technician_unlock"_s)->click();
    // Looked up only after the click, because finding this bar is what counts as unlocked.
    auto *subTabs = page.findChild<QTabBar *>(u"technician_sub_tabs"_s);
    if (!subTabs)
        return false;
    subTabs->setCurrentIndex(subTab);
    return true;
}
