/*
 * Takes the page from its tabs through the code entry to a sub-tab. The three widgets needed for
 * unlocking are found before any is used, so if one is missing the page is left untouched.
 */
#include "technician_sub_tab.h"

#include "screens/settings/settings_screen.h"
#include "settings/technician_access_code.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

bool showTechnicianSubTab(SettingsScreen &page, TechnicianTab::SubTab subTab) {
    auto *tabs = page.findChild<QTabBar *>(u"settings_tabs"_s);
    auto *code = page.findChild<QLineEdit *>(u"technician_code"_s);
    auto *unlock = page.findChild<QAbstractButton *>(u"technician_unlock"_s);
    if (!tabs || !code || !unlock)
        return false;
    tabs->setCurrentIndex(SettingsScreen::technicianTab);
    QTest::keyClicks(code, TechnicianAccessCode::defaultCode.toString());
    unlock->click();
    auto *subTabs = page.findChild<QTabBar *>(u"technician_sub_tabs"_s);
    // Both are required: a bar that exists while the lock is still closed counts as a failure.
    if (!subTabs || !page.technicianLock().unlocked)
        return false;
    subTabs->setCurrentIndex(subTab);
    return true;
}
