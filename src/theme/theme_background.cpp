/*
 * Stacks a landscape, an ambient layer and an optional page widget in one grid cell over a fill
 * painted by the widget itself.
 */
#include "theme_background.h"

#include "theme/israeli_nature_ambient_overlay.h"
#include "theme/israeli_nature_landscape.h"

#include <QGridLayout>
#include <QPainter>

ThemeBackground::ThemeBackground(QWidget *child, QColor fill)
    : _fill(fill)
    , _landscape(new IsraeliNatureLandscape(this))
    , _ambientOverlay(new IsraeliNatureAmbientOverlay(this))
    , _child(child) {
    setObjectName(QStringLiteral("theme_background"));
    // One cell for all three: they overlap, stacked in the order they are added.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_landscape, 0, 0);
    layout->addWidget(_ambientOverlay, 0, 0);
    // Both layers are already in place here, so a null child is valid; child() then returns null.
    if (!child)
        return;
    layout->addWidget(child, 0, 0);
    child->raise();
}

void ThemeBackground::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), _fill);
}
