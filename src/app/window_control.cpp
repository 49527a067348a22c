#include "window_control.h"

WindowControl::WindowControl(QWidget *window)
    : _window(window) {}

void WindowControl::waitUntilReadyToShow(const WindowOptions &options, const std::function<void()> &ready) {
    setTitleBarHidden(options.titleBarHidden);
    setFullScreen(options.fullScreen);
    if (ready)
        ready();
}

void WindowControl::show() {
    if (!_window)
        return;
    if (_window->windowState().testFlag(Qt::WindowFullScreen))
        _window->showFullScreen();
    else
        _window->show();
}

void WindowControl::focus() {
    if (!_window)
        return;
    _window->raise();
    _window->activateWindow();
    _window->setFocus(Qt::ActiveWindowFocusReason);
}

void WindowControl::setFullScreen(bool on) {
    if (!_window)
        return;
    Qt::WindowStates state = _window->windowState();
    state.setFlag(Qt::WindowFullScreen, on);
    _window->setWindowState(state);
}

void WindowControl::setTitleBarHidden(bool hidden) {
    if (!_window || isTitleBarHidden() == hidden)
        return;
    const bool wasVisible = _window->isVisible();
    // Changing window flags hides a shown window; show it again in its current state.
    _window->setWindowFlag(Qt::FramelessWindowHint, hidden);
    if (wasVisible)
        show();
}

bool WindowControl::isFullScreen() const {
    return _window && _window->windowState().testFlag(Qt::WindowFullScreen);
}

bool WindowControl::isTitleBarHidden() const {
    return _window && _window->windowFlags().testFlag(Qt::FramelessWindowHint);
}
