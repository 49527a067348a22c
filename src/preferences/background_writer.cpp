#include "background_writer.h"

#include "utils/console.h"
#include "utils/kordal_error.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

BackgroundWriter::BackgroundWriter(QString writer)
    : _writer(std::move(writer))
    , _thread([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    flush();
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

void BackgroundWriter::post(Job job) {
    // The jobs this one replaces are destroyed once the lock is released.
    Job replaced;
    Job failed;
    {
        const std::lock_guard lock(_mutex);
        replaced = std::exchange(_waiting, std::move(job));
        failed = std::exchange(_failed, nullptr);
    }
    _changed.notify_all();
}

void BackgroundWriter::flush() {
    const auto idle = [this] { return !_waiting && !_running; };
    std::unique_lock lock(_mutex);
    _changed.wait(lock, idle);
    // Whether the last job failed before this call or while it waited, it runs once more.
    if (_failed) {
        _waiting = std::exchange(_failed, nullptr);
        _changed.notify_all();
        _changed.wait(lock, idle);
    }
}

void BackgroundWriter::run() {
    std::unique_lock lock(_mutex);
    while (true) {
        _changed.wait(lock, [this] { return _waiting || _stopping; });
        if (!_waiting)
            return;
        Job job = std::exchange(_waiting, nullptr);
        _running = true;
        lock.unlock();
        // A written job lets go of its values here, outside the lock.
        if (runJob(job))
            job = nullptr;
        lock.lock();
        _running = false;
        if (job && !_waiting)
            _failed = std::move(job);
        _changed.notify_all();
    }
}

bool BackgroundWriter::runJob(const Job &job) const {
    try {
        job();
        return true;
    } catch (const KordalError &error) {
        console(_writer + u": "_s + error.message());
    } catch (const std::exception &error) {
        console(_writer + u": "_s + errorText(error));
    }
    return false;
}
