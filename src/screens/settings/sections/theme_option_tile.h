#pragma once

#include "theme/app_theme.h"

#include <QAbstractButton>

class QLabel;

// One selectable theme: its title in bold with a check mark while it is the current theme, its
// description and three round dots of its preview colours, tinted with the primary colour while
// current. A tap is a click, also on the current theme. Named by its title.
class ThemeOptionTile : public QAbstractButton {
    Q_OBJECT

public:
    ThemeOptionTile(const AppThemeOption &option, QWidget *parent);

    AppThemeKey key() const { return _key; }
    void setCurrent(bool current);
    bool isCurrent() const { return _current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const AppThemeKey _key;
    bool _current = false;
    QLabel *const _check;
};
