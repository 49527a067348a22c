/*
 * Runs jobs as queued calls to an object that lives on its own thread.
 */
#include "worker_thread.h"

#include <QMetaObject>

WorkerThread::WorkerThread(const QString &name, QObject *context)
    : _context(context) {
    _thread.setObjectName(name);
    _context->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, _context, &QObject::deleteLater);
    _thread.start();
}

WorkerThread::~WorkerThread() {
    _thread.quit();
    _thread.wait();
}

void WorkerThread::post(std::function<void()> job) {
    QMetaObject::invokeMethod(_context, std::move(job), Qt::QueuedConnection);
}

void WorkerThread::finishQueuedJobs() {
    // The quit is itself a job, so jobs posted earlier run before it.
    post([this] { _thread.quit(); });
    _thread.wait();
}
