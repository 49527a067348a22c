#pragma once

#include <chrono>

// Runs the event loop until the item-translation work started so far has ended: no addition to the
// Hebrew item file, no auto-sync pass, no load of the item files and no run of the auto-translation
// queue under way. A
// queue run that still waits for its timer is not counted: the timers go with the shared state. Gives
// false when some work still runs at the deadline. Call it before the test puts its shared state back.
[[nodiscard]] bool waitForTranslationWork(std::chrono::milliseconds deadline = std::chrono::seconds(10));
