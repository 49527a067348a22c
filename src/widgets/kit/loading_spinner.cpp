#include "loading_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::Literals::StringLiterals;

LoadingSpinner::LoadingSpinner(QWidget *parent, int size)
    : QWidget(parent)
    , _turn(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAccessibleName(u"טוען"_s);
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(900);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void LoadingSpinner::showEvent(QShowEvent *) {
    _turn->start();
}

void LoadingSpinner::hideEvent(QHideEvent *) {
    _turn->stop();
}

void LoadingSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
    const int start = -int(_turn->currentValue().toDouble() * 16);
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), start, 270 * 16);
}
