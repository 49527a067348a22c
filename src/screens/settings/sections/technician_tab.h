#pragma once

#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"
#include "screens/settings/models/technician_lock.h"
#include "screens/settings/models/update_section_model.h"

#include <QStackedWidget>

class IntegrationsSubTab;
class QLabel;
class QLineEdit;
class QTabBar;

// What the technician tab shows: the lock, the page's copies and field texts, the update section.
struct TechnicianTabView {
    TechnicianLock lock;
    SettingsCopies copies;
    SettingsFieldTexts fields;
    UpdateSectionView update;
};

// The settings page's last tab: a lock card until the access code is given, then four sub-tabs under
// a scrollable bar, Maintenance first each time the card gives way. It holds nothing of the page's:
// apply() shows the view, and the code field's edits and the unlock taps come out as signals.
class TechnicianTab : public QStackedWidget {
    Q_OBJECT

public:
    enum SubTab { maintenanceSubTab, integrationsSubTab, smsSubTab, languagesDataSubTab };

    // The Maintenance sub-tab shows the given view, scrolling.
    TechnicianTab(QWidget *maintenance, QWidget *parent);

    void apply(const TechnicianTabView &view);
    IntegrationsSubTab *integrations() const { return _integrations; }
    int currentSubTab() const;

signals:
    void accessCodeTyped(const QString &text);
    // Enter in the code field or the "Unlock" button.
    void unlockRequested();

private:
    QWidget *_buildLockCard();
    QWidget *_buildSubTabs(QWidget *maintenance);
    QWidget *_scrolling(QWidget *view, const QString &name);
    QWidget *_placeholder(const QString &name, const QString &text);

    QLineEdit *const _code;
    QLabel *const _error;
    QTabBar *const _subTabs;
    QStackedWidget *const _subTabBodies;
    IntegrationsSubTab *const _integrations;
    bool _unlockedShown = false;
};
