#pragma once

#include "theme/app_theme.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// The settings page, opened by the main screen as a full page. This is the page's frame only: a title
// bar with the back control and a note; the settings themselves come with the settings subsystem, which
// keeps this interface.
//
// `onSettingsChanged` is run without waiting after the page has saved its settings, marked all orders
// delivered or reset the system; `onThemeChanged` at once when a theme is chosen. The page closes with
// a result: true after an order was restored from its history, none for every other way out (the back
// control among them).
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    using SettingsChanged = std::function<QCoro::Task<>()>;
    using ThemeChanged = std::function<void(AppThemeKey)>;

    SettingsScreen(SettingsChanged onSettingsChanged, ThemeChanged onThemeChanged, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // Closes the page with that result; only the first close counts.
    void finish(std::optional<bool> result = std::nullopt);

    const SettingsChanged &onSettingsChanged() const { return _onSettingsChanged; }
    const ThemeChanged &onThemeChanged() const { return _onThemeChanged; }

signals:
    void finished(std::optional<bool> result);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _pointBackArrow();

    const SettingsChanged _onSettingsChanged;
    const ThemeChanged _onThemeChanged;
    bool _finished = false;
    QToolButton *const _back;
    QLabel *const _title;
    QLabel *const _note;
};
