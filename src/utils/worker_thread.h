#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

// A process-wide worker: a named thread with one context object living on it, in whose turns the
// posted jobs run, one at a time and in the order they were posted.
class WorkerThread {
public:
    // Starts the thread. The context (without a parent) moves to it and is deleted there as the thread
    // ends, so whatever it owns is released on the thread that used it.
    WorkerThread(const QString &name, QObject *context);
    // Ends the thread once its current job is done (jobs still queued do not run) and waits for it,
    // unless finishQueuedJobs() has ended it already.
    ~WorkerThread();

    // Queues the job behind every job posted before it.
    void post(std::function<void()> job);
    // Ends the thread behind every job posted so far and waits for it.
    void finishQueuedJobs();

    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

private:
    QThread _thread;
    QObject *const _context;
};
