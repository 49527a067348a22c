#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

struct WindowOptions {
    bool fullScreen = false;
    bool titleBarHidden = false;
};

// Our layer for desktop window control over the main window: full screen on and off, and the title
// bar hidden (frameless) or normal. Every call is safe after the window has gone.
class WindowControl {
public:
    explicit WindowControl(QWidget *window);

    // Applies the options while the window is still hidden, then calls back; the callback shows it.
    void waitUntilReadyToShow(const WindowOptions &options, const std::function<void()> &ready);
    void show();
    void focus();
    void setFullScreen(bool on);
    void setTitleBarHidden(bool hidden);

    bool isFullScreen() const;
    bool isTitleBarHidden() const;

private:
    QPointer<QWidget> _window;
};
