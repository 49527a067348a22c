#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

// A wide button of the technician area: its icon and text side by side in the middle, in the reading
// order of the page, over a rounded panel that is outlined or filled. Qt's push button in a
// right-to-left page under the style sheet puts the icon and the text apart.
class IconTextButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { outlined, filled };
    // The side of the icon it is given, in pixels.
    static constexpr int iconPixels = 22;

    IconTextButton(const QString &text, Look look, QWidget *parent);

    // The panel's colour, with white text; the palette's button colours without one.
    void setFill(const QColor &fill);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Look _look;
    std::optional<QColor> _fill;
};
