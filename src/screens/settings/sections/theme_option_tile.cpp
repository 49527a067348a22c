/*
 * Lays child labels, a check mark and colour dots over a button and paints a rounded frame behind
 * them. The constructor copies what it needs from the option, so the option need not outlive the
 * call. setCurrent() stores the state that paintEvent() reads, toggles the check mark and asks for
 * a repaint; it knows nothing of sibling tiles, so the caller has to clear the previous one.
 */
#include "theme_option_tile.h"

#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int dotSize = 18;

QWidget *colourDot(const QColor &color, QWidget *parent) {
    auto *dot = new QWidget(parent);
    dot->setFixedSize(dotSize, dotSize);
    // Half of 18 gives a radius of 9, which rounds the square into a circle; HexArgb keeps the
    // colour's alpha.
    dot->setStyleSheet(
        u"background: %1; border-radius: %2px;"_s.arg(color.name(QColor::HexArgb)).arg(dotSize / 2));
    return dot;
}

} // namespace

ThemeOptionTile::ThemeOptionTile(const AppThemeOption &option, QWidget *parent)
    : QAbstractButton(parent)
    , _key(option.key)
    , _check(new QLabel(Icons::check.text(), this)) {
    // paintEvent() does not draw this text: the visible title is a separate label, and the
    // button's text serves as its accessible name.
    setText(option.title);
    setAccessibleDescription(option.description);
    setMinimumHeight(72);
    setFocusPolicy(Qt::StrongFocus);
    _check->setFont(Icons::font(22));
    _check->setAccessibleName(u"נבחר"_s);
    QPalette checkPalette = _check->palette();
    checkPalette.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
    _check->setPalette(checkPalette);
    _check->hide();

    auto *heading = new QHBoxLayout;
    heading->addWidget(settingsLabel(option.title, 16, this, true), 1);
    heading->addWidget(_check);
    auto *dots = new QHBoxLayout;
    for (const QColor &color : option.colors)
        dots->addWidget(colourDot(color, this));
    dots->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addLayout(heading);
    layout->addWidget(settingsLabel(option.description, 13, this, false));
    layout->addLayout(dots);
}

void ThemeOptionTile::setCurrent(bool current) {
    _current = current;
    _check->setVisible(current);
    update();
}

void ThemeOptionTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::Highlight);
    QColor fill = primary;
    fill.setAlpha(_current ? 36 : 0);
    QColor border = primary;
    border.setAlpha(_current ? 200 : 60);
    painter.setPen(QPen(border, _current ? 2 : 1));
    painter.setBrush(fill);
    // The 2 px pen reaches 1 px to either side of the outline, so the inset of 1 keeps it from
    // being clipped at the tile's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}
