#include "widget_column.h"

#include <QChildEvent>
#include <QEvent>
#include <QLayout>

WidgetColumn::WidgetColumn(int spacing, QWidget *parent)
    : QWidget(parent)
    , _spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WidgetColumn::append(QWidget *child) {
    const int top = _shown().isEmpty() ? 0 : heightForWidth(width()) + _spacing;
    child->setParent(this);
    child->installEventFilter(this);
    _children.append(child);
    // Placed before it is shown, so its layout runs once, at the column's width; the children above stay.
    child->setGeometry(0, top, width(), _heightAt(child, width()));
    child->show();
    // A child that was shown already sends no request of its own.
    updateGeometry();
}

QList<QWidget *> WidgetColumn::_shown() const {
    QList<QWidget *> shown;
    for (QWidget *child : _children) {
        if (!child->isHidden())
            shown.append(child);
    }
    return shown;
}

WidgetColumn::Measured *WidgetColumn::_measured(const QWidget *child) const {
    return child->layout() ? &_kept[child] : nullptr;
}

int WidgetColumn::_heightAt(const QWidget *child, int width) const {
    const auto measure = [child, width] {
        return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    };
    Measured *measured = _measured(child);
    int height = 0;
    if (!measured)
        height = measure();
    else if (const auto kept = measured->heights.constFind(width); kept != measured->heights.cend())
        height = *kept;
    else
        height = measured->heights[width] = measure();
    return qBound(child->minimumHeight(), height, child->maximumHeight());
}

QSize WidgetColumn::_minimumHintOf(const QWidget *child) const {
    Measured *measured = _measured(child);
    if (!measured)
        return child->minimumSizeHint();
    if (!measured->minimumHint)
        measured->minimumHint = child->minimumSizeHint();
    return *measured->minimumHint;
}

int WidgetColumn::heightForWidth(int width) const {
    int height = 0;
    const QList<QWidget *> shown = _shown();
    for (const QWidget *child : shown)
        height += _heightAt(child, width);
    return shown.isEmpty() ? 0 : height + _spacing * int(shown.size() - 1);
}

// The stacked children at the column's own width (at least the narrowest it can be). The layouts above
// ask for the height at the width of the hint, and at a width other than the one the children are laid
// out at, every new or changed child would be measured once more.
QSize WidgetColumn::sizeHint() const {
    const int hintWidth = qMax(width(), minimumSizeHint().width());
    return QSize(hintWidth, heightForWidth(hintWidth));
}

// Sums the children's minimum hints, as a box layout does.
QSize WidgetColumn::minimumSizeHint() const {
    const QList<QWidget *> shown = _shown();
    QSize size(0, shown.isEmpty() ? 0 : _spacing * int(shown.size() - 1));
    for (const QWidget *child : shown) {
        const QSize childSize = _minimumHintOf(child);
        size = QSize(qMax(size.width(), childSize.width()), size.height() + childSize.height());
    }
    return size;
}

bool WidgetColumn::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildRemoved: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        _children.removeOne(child);
        _kept.remove(child);
        [[fallthrough]];
    }
    case QEvent::LayoutRequest:
        // A child's size hint changed, or a child came or went.
        updateGeometry();
        _place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A child's layout asks for a pass whenever something inside it changed, before it lays the child out
// again and tells the column.
bool WidgetColumn::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::LayoutRequest)
        _kept.remove(watched);
    return QWidget::eventFilter(watched, event);
}

void WidgetColumn::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _place();
}

void WidgetColumn::_place() {
    int y = 0;
    for (QWidget *child : _shown()) {
        const int height = _heightAt(child, width());
        child->setGeometry(0, y, width(), height);
        y += height + _spacing;
    }
}
