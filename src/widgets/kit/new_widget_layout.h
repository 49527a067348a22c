#pragma once

#include <QWidget>

// The layout of a widget being made, before it is shown, given without posting the widget a layout
// request. A layout made with its widget, or set on it, posts one at once, and each posted event
// wakes the event loop and makes every later one for a widget with events pending look through all
// the events the thread has pending (a card's content of ten lines made some fifty). A widget not
// shown yet does nothing with it: it is laid out when it is shown, or by the layout it stands in.
template<typename Layout> Layout *layoutOfNewWidget(QWidget *widget) {
    auto *layout = new Layout;
    // Without a widget the layout marks itself to be laid out and posts nothing; set on the widget
    // then, it is marked already and posts nothing either.
    layout->invalidate();
    widget->setLayout(layout);
    return layout;
}
