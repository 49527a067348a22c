#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QHBoxLayout;

// A rounded box with a fill and an optional border, painted by hand, holding a row of children: the
// card's badges and its method box.
class CardBox : public QWidget {
    Q_OBJECT

public:
    explicit CardBox(QWidget *parent = nullptr);

    void setLook(const QColor &fill, int radius, const QColor &border = {}, double borderWidth = 0);
    QHBoxLayout *row() const { return _row; }
    const QColor &fill() const { return _fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *const _row;
    QColor _fill;
    QColor _border;
    double _borderWidth = 0;
    int _radius = 8;
    // The box as last painted, copied while its size and look stay: the badges and method boxes of
    // every card repaint whenever the grid shifts, and rasterising a rounded path each time woke Qt's
    // paint threads.
    QImage _painted;
    // What it was painted for: a fractional pixel ratio gives an image whose own size is rounded.
    QSize _paintedSize;
    qreal _paintedRatio = 0;
};
