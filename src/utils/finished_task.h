#pragma once

#include <QCoroTask>

// A task with nothing to do: what a callback gives when the object it would call is gone.
inline QCoro::Task<> finishedTask() {
    co_return;
}
