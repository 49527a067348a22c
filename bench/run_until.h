#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

// Runs the event loop until `condition` holds (looked at every millisecond); false after the deadline.
inline bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(std::chrono::milliseconds(1));
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}
