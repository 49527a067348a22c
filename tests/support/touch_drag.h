#pragma once

#include <QPoint>

class QWidget;

// A finger put down on the widget at `from`, moved by `by` and lifted; a drag of (0, 0) is a tap. The
// drag takes its time, as a finger does, so that a scroller follows it frame by frame.
void touchDragOn(QWidget *widget, QPoint from, QPoint by);
