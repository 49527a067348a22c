#pragma once

#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"
#include "screens/settings/models/technician_lock.h"
#include "screens/settings/models/update_section_model.h"

#include <QStackedWidget>

#include <functional>

class IntegrationsSubTab;
class LanguagesDataSubTab;
class QLabel;
class QLineEdit;
class QTabBar;
class SmsSubTab;

// What the technician tab shows: the lock, the page's copies and field texts, the update section.
struct TechnicianTabView {
    TechnicianLock lock;
    SettingsCopies copies;
    SettingsFieldTexts fields;
    UpdateSectionView update;
};

// The settings page's last tab: a lock card until the access code is given, then four sub-tabs under
// a scrollable bar, Maintenance first each time the card gives way. The sub-tabs are built at the first
// unlock, so a page that is only opened and left does not pay for them. It holds nothing of the page's:
// apply() shows the view, and the code field's edits and the unlock taps come out as signals.
class TechnicianTab : public QStackedWidget {
    Q_OBJECT

public:
    enum SubTab { maintenanceSubTab, integrationsSubTab, smsSubTab, languagesDataSubTab };

    // The Maintenance sub-tab shows the view the function builds, which scrolls by itself.
    TechnicianTab(std::function<QWidget *()> buildMaintenance, QWidget *parent);

    void apply(const TechnicianTabView &view);
    // None until the first unlock.
    IntegrationsSubTab *integrations() const { return _integrations; }
    SmsSubTab *sms() const { return _sms; }
    // -1 until the first unlock.
    int currentSubTab() const;

signals:
    void accessCodeTyped(const QString &text);
    // Enter in the code field or the "Unlock" button.
    void unlockRequested();
    // Once, as the first unlock builds the sub-tabs, before they show the view.
    void integrationsBuilt(IntegrationsSubTab *integrations);
    // Likewise for the SMS sub-tab, which the page shows itself.
    void smsBuilt(SmsSubTab *sms);
    // Once, as the first unlock builds the sub-tabs; its buttons ask the page for their work.
    void languagesDataBuilt(LanguagesDataSubTab *languagesData);

private:
    QWidget *_buildLockCard();
    void _buildSubTabs();
    QWidget *_buildSmsSubTab();
    LanguagesDataSubTab *_buildLanguagesDataSubTab();

    QLineEdit *const _code;
    QLabel *const _error;
    const std::function<QWidget *()> _buildMaintenance;
    QTabBar *_subTabs = nullptr;
    QStackedWidget *_subTabBodies = nullptr;
    IntegrationsSubTab *_integrations = nullptr;
    SmsSubTab *_sms = nullptr;
    bool _unlockedShown = false;
};
