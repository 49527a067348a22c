/*
 * Switches between two pages of one stack: the lock card at index 0 and the sub-tabs at index 1.
 * apply() drives everything: it shows the code and its error, builds the second page at the first
 * unlock, then picks the page that matches the lock. The tab does not judge the code itself;
 * typing and unlock requests go out as signals, and the answer returns in the next view. _subTabs
 * doubles as the sign that the second page exists.
 */
#include "technician_tab.h"

#include "screens/settings/models/integrations_model.h"
#include "screens/settings/sections/icon_text_button.h"
#include "screens/settings/sections/integrations_sub_tab.h"
#include "screens/settings/sections/languages_data_sub_tab.h"
#include "screens/settings/sections/sms_sub_tab.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/motion.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int lockCardWidth = 420;
constexpr int lockIconPixels = 64;
constexpr int lockTitlePixels = 22;
constexpr int codeFieldPixels = 18;
constexpr int codeErrorPixels = 13;
constexpr int subTabPixels = 16;
constexpr int unlockIconPixels = 22;

} // namespace

// The code field and the error label are const members, so they are created here with a temporary
// parent and moved into the card by _buildLockCard(). The maintenance builder is only stored, to
// be called at the first unlock. The lock card has to be the first page added, since apply()
// counts on index 0.
TechnicianTab::TechnicianTab(std::function<QWidget *()> buildMaintenance, QWidget *parent)
    : QStackedWidget(parent)
    , _code(new QLineEdit(this))
    , _error(settingsLabel({}, codeErrorPixels, this))
    , _buildMaintenance(std::move(buildMaintenance)) {
    setObjectName(u"settings_technician_tab"_s);
    addWidget(_buildLockCard());
}

QWidget *TechnicianTab::_buildLockCard() {
    auto *page = new QWidget(this);
    page->setObjectName(u"technician_lock_page"_s);
    auto *card = new QWidget(page);
    card->setObjectName(u"technician_lock_card"_s);
    card->setProperty("kordalRole", u"card"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    // The settings page is never narrower than the card on the kitchen's screen.
    card->setFixedWidth(lockCardWidth);

    auto *icon = new QLabel(Icons::lock.text(), card);
    icon->setFont(Icons::font(lockIconPixels));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(u"Locked"_s);
    QLabel *title = settingsLabel(u"Technician Settings"_s, lockTitlePixels, card, true);
    title->setAlignment(Qt::AlignCenter);
    QLabel *label = settingsLabel(u"Password"_s, codeErrorPixels + 1, card);
    label->setBuddy(_code);
    alignAtPageStart(label);

    _code->setParent(card);
    _code->setObjectName(u"technician_code"_s);
    _code->setEchoMode(QLineEdit::Password);
    _code->setInputMethodHints(inputHintsOf(TextFieldKind::digits) | inputHintsOf(TextFieldKind::secret));
    _code->setAccessibleName(u"Password"_s);
    _code->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_code, codeFieldPixels);
    connect(_code, &QLineEdit::textEdited, this, &TechnicianTab::accessCodeTyped);
    connect(_code, &QLineEdit::returnPressed, this, &TechnicianTab::unlockRequested);
    _error->setParent(card);
    _error->setObjectName(u"technician_code_error"_s);
    alignAtPageStart(_error);
    QPalette red = _error->palette();
    red.setColor(QPalette::WindowText, QColor(0xD32F2F));
    _error->setPalette(red);

    auto *unlock = new IconTextButton(u"Unlock"_s, IconTextButton::Look::filled, card);
    unlock->setIcon(Icons::icon(Icons::lockOpen, palette().color(QPalette::ButtonText), unlockIconPixels));
    unlock->setObjectName(u"technician_unlock"_s);
    setSettingsFont(unlock, subTabPixels, true);
    connect(unlock, &IconTextButton::clicked, this, &TechnicianTab::unlockRequested);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(label);
    layout->addWidget(_code);
    layout->addWidget(_error);
    layout->addWidget(unlock);
    auto *centred = new QVBoxLayout(page);
    // Equal stretches above and below keep the card in the middle of the page's height.
    centred->addStretch(1);
    centred->addWidget(card, 0, Qt::AlignHCenter);
    centred->addStretch(1);
    return page;
}

// Must run only once, which the check of _subTabs in apply() ensures. The titles, the bodies and
// the SubTab enum have to keep the same order, because the bar's index is used unchanged as the
// body's index.
void TechnicianTab::_buildSubTabs() {
    auto *page = new QWidget(this);
    page->setObjectName(u"technician_sub_tabs_page"_s);
    _subTabs = new QTabBar(page);
    _subTabs->setObjectName(u"technician_sub_tabs"_s);
    _subTabs->setUsesScrollButtons(true);
    _subTabs->setExpanding(false);
    _subTabs->setDrawBase(false);
    _subTabs->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_subTabs, subTabPixels);
    for (const QString &title : {u"Maintenance"_s, u"Integrations"_s, u"SMS"_s, u"Languages & Data"_s}) {
        // A tab's text marks its shortcut with "&", so the one in the name is doubled.
        const int index = _subTabs->addTab(QString(title).replace(u'&', u"&&"_s));
        // Screen readers get the title as written, with a single "&"; only the visible text needs
        // it doubled.
        _subTabs->setAccessibleTabName(index, title);
    }
    _subTabBodies = new QStackedWidget(page);
    _subTabBodies->setObjectName(u"technician_sub_tab_bodies"_s);
    _integrations = new IntegrationsSubTab(_subTabBodies);
    // The maintenance view scrolls by itself.
    QWidget *maintenance = _buildMaintenance();
    maintenance->setObjectName(u"technician_maintenance_sub_tab"_s);
    // The stack becomes the view's parent here, so it owns the view whatever parent the builder
    // gave it.
    _subTabBodies->addWidget(maintenance);
    _subTabBodies->addWidget(_integrations);
    _subTabBodies->addWidget(_buildSmsSubTab());
    _subTabBodies->addWidget(_buildLanguagesDataSubTab());
    // Connected after the tabs and bodies are added. Both the bar and the stack start at index 0
    // by themselves, so they agree without a first signal.
    connect(_subTabs, &QTabBar::currentChanged, _subTabBodies, &QStackedWidget::setCurrentIndex);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_subTabs);
    layout->addWidget(_subTabBodies, 1);
    addWidget(page);
    // Sent last, when the whole page stands and the getters return the new sub-tabs. As _subTabs
    // is set by now, a handler that calls apply() does not build the page again.
    emit integrationsBuilt(_integrations);
    emit smsBuilt(_sms);
}

// The SMS sub-tab does not scroll by itself: it stands in a list of its own.
QWidget *TechnicianTab::_buildSmsSubTab() {
    auto *area = new QScrollArea(_subTabBodies);
    area->setObjectName(u"technician_sms_sub_tab"_s);
    auto *content = new QWidget(area);
    QVBoxLayout *column = SettingsHelpers::buildScrollingColumn(area, content);
    _sms = new SmsSubTab(content);
    column->addWidget(_sms);
    // The stretch takes the spare height, so the cards stay at the top when the area is taller
    // than they are.
    column->addStretch(1);
    return area;
}

// It keeps no state: the page that hears of it does the work of its buttons.
LanguagesDataSubTab *TechnicianTab::_buildLanguagesDataSubTab() {
    auto *languagesData = new LanguagesDataSubTab(_subTabBodies);
    // Sent while the page is still being built, before this sub-tab has been added to the stack.
    emit languagesDataBuilt(languagesData);
    return languagesData;
}

void TechnicianTab::apply(const TechnicianTabView &view) {
    // Text that already matches is left alone, because setText() would move the cursor to the end
    // while the user is typing.
    if (_code->text() != view.fields.accessCode) {
        const QSignalBlocker blocker(_code);
        _code->setText(view.fields.accessCode);
    }
    _error->setText(view.lock.error.value_or(QString()));
    // The label is hidden when there is no error, so it leaves no gap in the card.
    _error->setVisible(view.lock.error.has_value());
    if (view.lock.unlocked && !_subTabs)
        _buildSubTabs();
    // Acts only on the step from locked to unlocked. The first unlocked view selects Maintenance;
    // a second one finds _unlockedShown true and leaves the user's tab alone; after a locked view
    // the next unlock selects Maintenance again.
    if (view.lock.unlocked && !_unlockedShown)
        _subTabs->setCurrentIndex(maintenanceSubTab);
    _unlockedShown = view.lock.unlocked;
    // Once built, this sub-tab is refreshed by every view, even while the lock card covers it.
    if (_integrations)
        _integrations->apply(view.copies, view.fields, view.update);
    // Comes last because page 1 exists only after _buildSubTabs() has run.
    setCurrentIndex(view.lock.unlocked ? 1 : 0);
}

int TechnicianTab::currentSubTab() const {
    return _subTabs ? _subTabs->currentIndex() : -1;
}
