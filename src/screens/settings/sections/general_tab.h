#pragma once

#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/models/settings_copies.h"

#include <QList>
#include <QScrollArea>
#include <QString>

#include <optional>

class QLabel;
class QToolButton;
class SettingsSliderTile;
class SettingsSwitchTile;
class ThemeOptionTile;

// The general tab: one scrolling list of the IP card, the theme card, the allow-close switch, the
// display and grid sections and the customer-updates, item-tap print and public order-status cards. It
// holds no settings of its own: apply() shows the frame's copies and addresses, and a user's edit gives
// the copies with the change in them and when it is to be stored.
class SettingsTab : public QScrollArea {
    Q_OBJECT

public:
    explicit SettingsTab(QWidget *parent = nullptr);
    ~SettingsTab() override;

    void apply(const SettingsCopies &copies, const std::optional<QString> &localAddress,
               const std::optional<QString> &publicAddress);

signals:
    void copiesEdited(const SettingsCopies &copies, SettingsWrite write);
    void themePicked(AppThemeKey key);
    // Put the text on the clipboard, then show the message.
    void copyRequested(const QString &text, const QString &message);

private:
    struct IpRow {
        QLabel *label;
        QLabel *value;
        QToolButton *copy;
    };
    struct SwitchControl {
        const GeneralTabSwitch *control;
        SettingsSwitchTile *tile;
    };
    struct SliderControl {
        const GeneralTabSlider *control;
        SettingsSliderTile *tile;
    };

    QWidget *_buildIpCard();
    QWidget *_buildThemeCard();
    QWidget *_buildCard(const QString &name, const QString &title, const QString &text,
                        const QList<const GeneralTabSwitch *> &switches);
    QWidget *_buildPublicStatusCard();
    SettingsSwitchTile *_addSwitch(const GeneralTabSwitch &control, QWidget *parent);
    SettingsSliderTile *_addSlider(const GeneralTabSlider &control, QWidget *parent);

    QWidget *const _content;
    SettingsCopies _shown;
    QList<IpRowView> _ipViews;
    QList<IpRow> _ipRows;
    QList<ThemeOptionTile *> _themeTiles;
    QList<SwitchControl> _switches;
    QList<SliderControl> _sliders;
    QLabel *_statusLink = nullptr;
};
