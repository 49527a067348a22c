/*
 * Builds the whole general tab once in the constructor and from then on only refills it. The build
 * methods create the cards and record their changeable widgets in lists; apply() walks these lists
 * to show a new set of copies and addresses. In the other direction, an edit takes the copies last
 * shown, changes them and emits the result without keeping it. The owner must therefore answer an
 * edit with apply(), or the next edit starts from the old values and drops the first one.
 */
#include "general_tab.h"

#include "screens/settings/sections/theme_option_tile.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int smallPixels = 13;
constexpr int textPixels = 15;

// The button shows only a glyph from the icon font, so the tooltip text doubles as the accessible
// name to give screen readers something to announce.
QToolButton *copyButton(const QString &tooltip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(Icons::contentCopy.text());
    button->setFont(Icons::font(22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setMinimumSize(settingsTouchTarget, settingsTouchTarget);
    return button;
}

} // namespace

// The order of the calls is the order of the cards on the page. Each build method also fills the
// lists that apply() reads, so a control added without _addSwitch() or _addSlider() would not be
// refreshed.
SettingsTab::SettingsTab(QWidget *parent)
    : QScrollArea(parent)
    , _content(new QWidget(this)) {
    QVBoxLayout *layout = SettingsHelpers::buildScrollingColumn(this, _content);
    layout->addWidget(_buildIpCard());
    layout->addWidget(_buildThemeCard());
    layout->addWidget(_addSwitch(GeneralTabControls::allowClose(), _content));
    layout->addWidget(SettingsHelpers::buildSectionTitle(u"הגדרות תצוגה"_s, _content));
    for (const GeneralTabSwitch &control : GeneralTabControls::displaySwitches())
        layout->addWidget(_addSwitch(control, _content));
    layout->addWidget(SettingsHelpers::buildSectionTitle(u"הגדרות רשת"_s, _content));
    for (const GeneralTabSlider &control : GeneralTabControls::gridSliders())
        layout->addWidget(_addSlider(control, _content));
    layout->addWidget(
        _buildCard(u"settings_customer_updates_card"_s, u"עדכוני SMS ללקוח"_s,
                   u"מציג כפתור SMS על פריט מוכן כאשר יש מספר טלפון בהזמנה. שליחת העדכונים האלה "
                   "תגדיל את כמות השימוש ב-SMS."_s,
                   {&GeneralTabControls::customerUpdates()}));
    layout->addWidget(_buildCard(
        u"settings_item_tap_card"_s, u"הדפסת קוז בלחיצה על פריט"_s,
        u"כשמופעל: לחיצה על פריט מסמנת אותו כמוכן ומדפיסה קוז בודד של אותו פריט בלבד. כל לחיצה נוספת מדפיסה "
        "קוז נוסף (הפריט נשאר מוכן).\nכשכבוי: לחיצה על פריט מסמנת/מבטלת \"מוכן\" כרגיל (המצב הנוכחי).\n"
        "דורש שמדפסת הקוזים תהיה מופעלת ומוגדרת."_s,
        {&GeneralTabControls::itemTapPrint()}));
    layout->addWidget(_buildPublicStatusCard());
    // Takes up the spare height below the last card, so the cards stay together at the top when
    // the window is taller than the list.
    layout->addStretch(1);
}

SettingsTab::~SettingsTab() = default;

// Creates the rows empty; their labels and values come with apply(). The names serve only for
// object names, and their order has to match the order of the rows that ipRows() returns, since
// the two are paired by position.
QWidget *SettingsTab::_buildIpCard() {
    QWidget *box = settingsCard(u"settings_ip_card"_s, _content);
    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(Icons::dns.text(), box);
    icon->setFont(Icons::font(24));
    icon->setAccessibleName(u"שרת"_s);
    heading->addWidget(icon);
    heading->addWidget(settingsLabel(u"כתובות IP של ה-KORDAL"_s, 18, box, true), 1);
    box->layout()->addItem(heading);
    const QStringList names{u"local"_s, u"public"_s, u"port"_s};
    for (const QString &name : names) {
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        QLabel *label = settingsLabel({}, smallPixels, box);
        QLabel *value = settingsLabel({}, textPixels, box);
        value->setObjectName(u"settings_ip_"_s + name);
        // A fixed-width font keeps the digits of the addresses and the port in even columns.
        value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        alignAtPageStart(value);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(label);
        texts->addWidget(value);
        row->addLayout(texts, 1);
        QToolButton *copy = copyButton(u"העתק"_s, u"settings_ip_copy_"_s + name, box);
        // Taken before the row is appended, so it is that row's own position: 0 for "local", 1 for
        // "public" and 2 for "port".
        const qsizetype index = _ipRows.size();
        // Captures the position rather than the view, because apply() replaces _ipViews; the click
        // then copies the value shown last. The list is empty until the first apply(), which must
        // come before any click.
        connect(copy, &QToolButton::clicked, this, [this, index] {
            const IpRowView &view = _ipViews.at(index);
            emit copyRequested(view.value, copiedMessage(view.copyName));
        });
        row->addWidget(copy);
        box->layout()->addItem(row);
        _ipRows.append({label, value, copy});
    }
    return box;
}

QWidget *SettingsTab::_buildThemeCard() {
    QWidget *box = settingsCard(u"settings_theme_card"_s, _content);
    box->layout()->addWidget(settingsLabel(u"Theme Style"_s, 18, box, true));
    box->layout()->addWidget(settingsLabel(
        u"Choose the visual direction for the system. We can refine each one in the next step."_s, textPixels,
        box));
    for (const AppThemeOption &option : AppTheme::options()) {
        auto *tile = new ThemeOptionTile(option, box);
        tile->setObjectName(u"settings_theme_"_s + AppTheme::storageName(option.key));
        // Copies the key into the handler, so a click does not depend on the loop's option. The
        // tile does not mark itself here; the mark moves when apply() brings copies with the new
        // theme.
        connect(tile, &ThemeOptionTile::clicked, this, [this, key = option.key] { emit themePicked(key); });
        box->layout()->addWidget(tile);
        _themeTiles.append(tile);
    }
    return box;
}

// An empty text adds no label, so a card without an explanation has no blank line under its title.
// The switches become children of the card, but are recorded in the same list as those outside it.
QWidget *SettingsTab::_buildCard(const QString &name, const QString &title, const QString &text,
                                 const QList<const GeneralTabSwitch *> &switches) {
    QWidget *box = settingsCard(name, _content);
    box->layout()->addWidget(SettingsHelpers::buildSectionTitle(title, box));
    if (!text.isEmpty())
        box->layout()->addWidget(settingsLabel(text, textPixels, box));
    for (const GeneralTabSwitch *control : switches)
        box->layout()->addWidget(_addSwitch(*control, box));
    return box;
}

QWidget *SettingsTab::_buildPublicStatusCard() {
    QList<const GeneralTabSwitch *> switches;
    // The loop must bind by reference, because the addresses collected here are kept by
    // _addSwitch() long after the loop has ended.
    for (const GeneralTabSwitch &control : GeneralTabControls::publicStatusSwitches())
        switches.append(&control);
    QWidget *box = _buildCard(u"settings_public_status_card"_s, u"מסך סטטוס הזמנות בדפדפן"_s, {}, switches);
    box->layout()->addWidget(_addSlider(GeneralTabControls::readyDisplayMinutes(), box));
    box->layout()->addWidget(settingsLabel(u"קישור למסך צפייה בלבד:"_s, smallPixels, box));
    auto *row = new QHBoxLayout;
    _statusLink = settingsLabel({}, textPixels, box);
    _statusLink->setObjectName(u"settings_status_link"_s);
    alignAtPageStart(_statusLink);
    _statusLink->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(_statusLink, 1);
    QToolButton *copy = copyButton(u"העתק קישור"_s, u"settings_status_link_copy"_s, box);
    connect(copy, &QToolButton::clicked, this,
            [this] { emit copyRequested(_statusLink->text(), u"קישור למסך סטטוס הועתק ללוח"_s); });
    row->addWidget(copy);
    box->layout()->addItem(row);
    box->layout()->addWidget(settingsLabel(
        u"המסך מציג רק מספר הזמנה ושם לקוח לפי ההגדרה. הוא לא מאפשר עדכון הזמנות."_s, smallPixels, box));
    return box;
}

// The control is held by reference in the handler and by address in _switches, so it must outlive
// the tab; a temporary must not be passed here.
SettingsSwitchTile *SettingsTab::_addSwitch(const GeneralTabSwitch &control, QWidget *parent) {
    SettingsSwitchTile *tile = SettingsHelpers::buildSwitchTile(control.label, parent);
    tile->setObjectName(u"settings_switch_"_s + control.key);
    connect(tile, &SettingsSwitchTile::clicked, this, [this, &control](bool checked) {
        // Works on a copy of the shown settings and changes one member in it. The signal thus
        // carries a complete set in which every other setting is as last applied, and _shown stays
        // untouched until apply() is called.
        SettingsCopies copies = _shown;
        copies.*control.copy = checked;
        emit copiesEdited(copies, control.write);
    });
    _switches.append({&control, tile});
    return tile;
}

// Follows the same rule as _addSwitch() on the control's lifetime, but leaves it to withValue() to
// put the slider's double into the copies, as the setting behind a slider is not reached by a
// plain member pointer here.
SettingsSliderTile *SettingsTab::_addSlider(const GeneralTabSlider &control, QWidget *parent) {
    SettingsSliderTile *tile =
        SettingsHelpers::buildSliderTile(control.label, control.minimum, control.maximum, parent);
    tile->setObjectName(u"settings_slider_"_s + control.key);
    connect(tile, &SettingsSliderTile::valueEdited, this, [this, &control](double value) {
        emit copiesEdited(control.withValue(_shown, value), control.write);
    });
    _sliders.append({&control, tile});
    return tile;
}

void SettingsTab::apply(const SettingsCopies &copies, const std::optional<QString> &localAddress,
                        const std::optional<QString> &publicAddress) {
    // Kept as the starting point for the next edit, which is why the whole set is stored and not
    // just the values this tab shows.
    _shown = copies;
    _ipViews = ipRows(localAddress, publicAddress, copies.apiPort);
    // Runs over the widgets and looks up the view of the same position, so ipRows() must return at
    // least as many rows as the card has.
    for (qsizetype index = 0; index < _ipRows.size(); ++index) {
        const IpRowView &view = _ipViews.at(index);
        _ipRows[index].label->setText(view.label);
        _ipRows[index].value->setText(view.value);
        _ipRows[index].copy->setVisible(view.copyable);
    }
    for (ThemeOptionTile *tile : std::as_const(_themeTiles))
        tile->setCurrent(tile->key() == copies.appTheme);
    for (const SwitchControl &entry : std::as_const(_switches)) {
        // Silences the tile while its state is set from the copies, so that showing a value cannot
        // pass for a user's edit; the block ends with each round of the loop.
        const QSignalBlocker blocker(entry.tile);
        entry.tile->setChecked(copies.*entry.control->copy);
    }
    for (const SliderControl &entry : std::as_const(_sliders))
        entry.tile->setValue(entry.control->value(copies));
    // Built from the same local address and port as the IP card, so a change of either reaches the
    // link with the next apply().
    _statusLink->setText(statusPageLink(localAddress, copies.apiPort));
}
