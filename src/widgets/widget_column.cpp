#include "widget_column.h"

#include <QChildEvent>
#include <QEvent>

namespace {

int heightAt(const QWidget *child, int width) {
    const int height = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    return qBound(child->minimumHeight(), height, child->maximumHeight());
}

} // namespace

WidgetColumn::WidgetColumn(int spacing, QWidget *parent)
    : QWidget(parent)
    , _spacing(spacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WidgetColumn::append(QWidget *child) {
    child->setParent(this);
    _children.append(child);
    child->show();
    // A child that was shown already sends no request of its own.
    updateGeometry();
    _place();
}

QList<QWidget *> WidgetColumn::_shown() const {
    QList<QWidget *> shown;
    for (QWidget *child : _children) {
        if (!child->isHidden())
            shown.append(child);
    }
    return shown;
}

int WidgetColumn::heightForWidth(int width) const {
    int height = 0;
    const QList<QWidget *> shown = _shown();
    for (const QWidget *child : shown)
        height += heightAt(child, width);
    return shown.isEmpty() ? 0 : height + _spacing * int(shown.size() - 1);
}

// Both hints sum the children's own (cached) hints, as a box layout does: asking the children for
// their heights at a width no one lays them out at would measure every text again.
QSize WidgetColumn::sizeHint() const {
    return _stacked(&QWidget::sizeHint);
}

QSize WidgetColumn::minimumSizeHint() const {
    return _stacked(&QWidget::minimumSizeHint);
}

QSize WidgetColumn::_stacked(QSize (QWidget::*hint)() const) const {
    const QList<QWidget *> shown = _shown();
    QSize size(0, shown.isEmpty() ? 0 : _spacing * int(shown.size() - 1));
    for (const QWidget *child : shown) {
        const QSize childSize = (child->*hint)();
        size = QSize(qMax(size.width(), childSize.width()), size.height() + childSize.height());
    }
    return size;
}

bool WidgetColumn::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildRemoved:
        _children.removeOne(static_cast<QChildEvent *>(event)->child());
        [[fallthrough]];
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

void WidgetColumn::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _place();
}

void WidgetColumn::_place() {
    int y = 0;
    for (QWidget *child : _shown()) {
        const int height = heightAt(child, width());
        child->setGeometry(0, y, width(), height);
        y += height + _spacing;
    }
}
