#pragma once

#include <QThreadPool>

#include <memory>

// Lets go of the value on a pool thread, so that the last reference to a large list (hundreds of
// thousands of records, tens of milliseconds to free) never holds the event loop. The value must be
// safe to destroy on another thread and no longer used here; other holders keep it alive as before.
template<typename T> void releaseOffLoop(std::shared_ptr<T> value) {
    if (!value)
        return;
    QThreadPool::globalInstance()->start([held = std::move(value)]() mutable { held.reset(); });
}
