#include "loading_spinner.h"

#include "motion.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

LoadingSpinner::LoadingSpinner(QWidget *parent, int size)
    : QWidget(parent)
    , _turn(repaintLoopWhileShown(this, 900ms)) {
    setFixedSize(size, size);
    setAccessibleName(u"טוען"_s);
}

void LoadingSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
    const int start = -int(_turn->currentValue().toDouble() * 360 * 16);
    painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), start, 270 * 16);
}
