#pragma once

#include <QColor>
#include <QWidget>

class IsraeliNatureAmbientOverlay;
class IsraeliNatureLandscape;

// The israeliNature background around the page stack, bottom to top: a plain fill, the painted
// landscape, the ambient layer with its creatures, then the pages (transparent, so the layers show
// through). The two layers ignore pointer input; deleting the background disposes them, which cancels
// the pending spawn and the flights. Without a child it is the layers alone, for a host that lays its
// pages over them.
class ThemeBackground : public QWidget {
    Q_OBJECT

public:
    ThemeBackground(QWidget *child, QColor fill);

    QWidget *child() const { return _child; }
    IsraeliNatureLandscape *landscape() const { return _landscape; }
    IsraeliNatureAmbientOverlay *ambientOverlay() const { return _ambientOverlay; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill;
    IsraeliNatureLandscape *const _landscape;
    IsraeliNatureAmbientOverlay *const _ambientOverlay;
    QWidget *const _child;
};
