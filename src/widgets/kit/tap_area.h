#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

class QAbstractButton;
class QWidget;

// The one rule for what is a tap on a widget, by mouse or, through Qt's mouse synthesis, by finger: a
// left press released inside the widget, unless the press travelled further than the platform's drag
// distance (measured on the screen, so content that scrolls under the finger counts) or a scroller
// around the widget took it (began to drag or scroll) before the release, whatever the timing of the
// events. A button keeps its clicked signal and loses only the clicks that are no taps (and shows
// itself released as soon as the press stops being one); any other widget reports its taps by tapped(),
// and its accessibility interface offers a press action that taps it.
class TapArea : public QObject {
    Q_OBJECT

public:
    // The least width and height of a control a finger is to hit on the kitchen screen, in pixels.
    static constexpr int minimumSide = 48;

    // Installs the rule on the widget, which owns it.
    static TapArea *install(QWidget *widget);

signals:
    void tapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TapArea(QWidget *widget);

    void _press(const QPointF &globalPosition);
    // The press is no tap any more.
    void _cancel();
    void _end();
    bool _travelled(const QPointF &globalPosition) const;

    QWidget *const _widget;
    QAbstractButton *const _button;
    QPointF _pressedAt;
    bool _pressed = false;
    bool _cancelled = false;
    QList<QMetaObject::Connection> _scrollerWatches;
};
