#pragma once

#include "widgets/kit/icons.h"

#include <QPushButton>
#include <QString>

class LoadingSpinner;
class QLabel;

// A push button of an icon and a text that, while its work runs, shows a small spinner and another
// text in their place. Filled (the primary colour) or outlined. At least 48 px high; named by the text
// it shows.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    enum class Look { filled, outlined };

    BusyButton(const IconGlyph &icon, const QString &text, const QString &busyText, Look look,
               QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // The text shown now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void _refresh();

    const QString _idleText;
    const QString _busyText;
    bool _busy = false;
    QLabel *const _icon;
    LoadingSpinner *const _spinner;
    QLabel *const _text;
};
