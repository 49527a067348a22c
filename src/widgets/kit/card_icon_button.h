#pragma once

#include "widgets/kit/icons.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

// A flat button that is one icon glyph in one colour, for the ticket card's small actions. It paints
// the glyph itself, so its colour holds under any style sheet, and reacts to a click or a touch tap.
// Its accessible name is its tooltip's words.
class CardIconButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CardIconButton(QWidget *parent = nullptr);

    void setGlyph(const IconGlyph &glyph);
    void setColor(const QColor &color);
    void setIconSize(int pixelSize);
    // Read at every paint; fully opaque when none is set.
    void setOpacitySource(std::function<double()> opacity);

    const IconGlyph &glyph() const { return _glyph; }
    const QColor &color() const { return _color; }
    double currentOpacity() const { return _opacity ? _opacity() : 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    IconGlyph _glyph;
    QColor _color{Qt::black};
    int _iconSize = 20;
    std::function<double()> _opacity;
};
