#include "theme_background.h"

#include <QPainter>
#include <QVBoxLayout>

ThemeBackground::ThemeBackground(QWidget *child, QColor fill)
    : _fill(fill)
    , _child(child) {
    setObjectName(QStringLiteral("theme_background"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

QWidget *ThemeBackground::takeChild() {
    QWidget *child = _child;
    layout()->removeWidget(child);
    child->setParent(nullptr);
    _child = nullptr;
    return child;
}

void ThemeBackground::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), _fill);
}
