#include "loading_stripe.h"

#include "motion.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto slidePeriod = 1200ms;
// The segment's share of the width.
constexpr double segmentShare = 0.3;
// How much of the highlight colour the track shows over the window colour.
constexpr double trackShare = 0.25;

QColor mixed(const QColor &over, const QColor &under, double share) {
    const auto channel = [share](int top, int bottom) { return int(top * share + bottom * (1 - share)); };
    return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                  channel(over.blue(), under.blue()));
}

} // namespace

LoadingStripe::LoadingStripe(QWidget *parent)
    : QWidget(parent)
    , _slide(repaintLoopWhileShown(this, slidePeriod)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(u"טוען"_s);
}

void LoadingStripe::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor highlight = palette().color(QPalette::Highlight);
    painter.fillRect(rect(), mixed(highlight, palette().color(QPalette::Window), trackShare));
    // The segment enters at the start edge and leaves at the far one.
    const double segment = width() * segmentShare;
    const double travelled = _slide->currentValue().toDouble() * (width() + segment) - segment;
    const double left = layoutDirection() == Qt::RightToLeft ? width() - travelled - segment : travelled;
    painter.fillRect(QRectF(left, 0, segment, height()), highlight);
}
