#pragma once

#include <QCoreApplication>
#include <QThread>

// For the assertions that open main-thread-only entry points.
inline bool onMainThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
