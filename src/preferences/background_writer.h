#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs write jobs on a thread of its own, so that building and writing a large file never holds up
// the event loop. Jobs run one at a time in the order they were handed over, and a job handed over
// while an earlier one still waits replaces it: a newer write is never overwritten by an older one,
// and of a burst only the newest runs.
//
// A job that fails (throws) is reported on the console as "<writer>: <message>" and runs once more
// at the next flush() (the one that waited for it included), unless a newer job has replaced it.
class BackgroundWriter {
public:
    // Runs on the writer's thread, so it must own everything it touches (implicitly shared Qt values
    // copied by value are fine). Throws on failure.
    using Job = std::function<void()>;

    explicit BackgroundWriter(QString writer);
    // Runs what is pending (as flush()), then stops the thread.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Hands a job over and returns at once.
    void post(Job job);
    // Returns when every job handed over has run, a job that failed last having run once more (the
    // outcome is the same whether it failed before this call or while this call waited for it).
    void flush();

private:
    void run();
    bool runJob(const Job &job) const;

    const QString _writer;
    std::mutex _mutex;
    std::condition_variable _changed;
    Job _waiting; // handed over, not started yet
    Job _failed;  // the job run last, while it failed and nothing newer was handed over
    bool _running = false;
    bool _stopping = false;
    std::thread _thread; // last, so it starts once the members above exist
};
