#pragma once

#include <QEasingCurve>

#include <chrono>
#include <functional>

class QAbstractScrollArea;
class QObject;
class QVariantAnimation;
class QWidget;

// The display's one ease-in-out curve, the cubic Bézier (0.42, 0, 0.58, 1): the blink, the scrolls and
// the ambient creatures move by it.
QEasingCurve displayEaseInOut();

// Scrolls every scroll area around the widget, innermost first, until the widget's top stands at
// alignment × (viewport height − widget height) in each, clamped to what the area can scroll. Each
// area's target counts where the widget will be once the inner areas have scrolled. Animated over the
// duration with the easing; a new reveal replaces one still running in the same area.
void revealInScrollAreas(QWidget *widget, double alignment, std::chrono::milliseconds duration,
                         const QEasingCurve &easing = displayEaseInOut());

// Puts the area's vertical offset at the value at once; a reveal still running in it ends there.
void setScrollOffset(QAbstractScrollArea *area, int value);

// Runs fn once, after the next paint of the context's window; never once the context is gone.
void afterNextFrame(QWidget *context, std::function<void()> fn);

// An endless animation of the widget's (a child of it) from 0 to 1 in each period, repainting the widget
// at every step; it runs only while the widget is shown.
QVariantAnimation *repaintLoopWhileShown(QWidget *widget, std::chrono::milliseconds period);

// Finger drags scroll the area (with kinetic flicks); a drag never reaches the content as a tap.
void enableTouchScrolling(QAbstractScrollArea *area);
