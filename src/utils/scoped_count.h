#pragma once

// Adds one to a counter for as long as it lives: a coroutine that holds one is counted from its start
// to its end, so a caller (a test above all) can tell whether any of its kind still runs. Main thread.
class ScopedCount {
public:
    explicit ScopedCount(int &count)
        : _count(count) {
        ++_count;
    }
    ~ScopedCount() { --_count; }
    ScopedCount(const ScopedCount &) = delete;
    ScopedCount &operator=(const ScopedCount &) = delete;

private:
    int &_count;
};
