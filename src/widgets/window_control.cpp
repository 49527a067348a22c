#include "window_control.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace {

// Full screen is only a request to a window manager; a kitchen PC often runs an X server with no
// window manager at all. While the window is full screen this keeps it on its screen's whole
// geometry itself, and follows the window to another screen or a changed screen size.
//
// Only a shown native window is covered: showing a widget first puts its native window back on the
// widget's own geometry (its size hint when it was never resized), so a cover applied while hidden, or
// at the widget's show event, would be undone. The native window reports its showing after that.
class ScreenCover : public QObject {
public:
    explicit ScreenCover(QWidget *window)
        : QObject(window)
        , _window(window) {
        setObjectName(QStringLiteral("screen_cover"));
        window->installEventFilter(this);
    }

    void cover() {
        if (!_window->windowState().testFlag(Qt::WindowFullScreen))
            return;
        QWindow *handle = _window->windowHandle();
        QScreen *screen = _window->screen();
        if (!handle || !handle->isVisible() || !screen)
            return;
        _followScreen(screen);
        // Through the native window: QWidget::setGeometry would clear the full-screen state.
        if (handle->geometry() != screen->geometry())
            handle->setGeometry(screen->geometry());
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // The native window is shown after the widget's show event; it may be a new one since the last.
        if (event->type() == QEvent::Show)
            _watchNativeWindow();
        if (event->type() == QEvent::WindowStateChange)
            cover();
        return false;
    }

private:
    void _watchNativeWindow() {
        QWindow *handle = _window->windowHandle();
        if (!handle || handle == _nativeWindow)
            return;
        _nativeWindow = handle;
        connect(handle, &QWindow::visibleChanged, this, &ScreenCover::cover);
        connect(handle, &QWindow::screenChanged, this, &ScreenCover::cover);
    }

    void _followScreen(QScreen *screen) {
        if (screen == _screen)
            return;
        if (_screen)
            disconnect(_screen, nullptr, this, nullptr);
        _screen = screen;
        connect(screen, &QScreen::geometryChanged, this, &ScreenCover::cover);
    }

    QWidget *const _window;
    QPointer<QWindow> _nativeWindow;
    QPointer<QScreen> _screen;
};

} // namespace

WindowControl::WindowControl(QWidget *window)
    : _window(window) {
    if (window && !window->findChild<QObject *>(QStringLiteral("screen_cover"), Qt::FindDirectChildrenOnly))
        new ScreenCover(window);
}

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
