#pragma once

#include <sys/resource.h>

#include <csignal>

// Makes the disk look full while it lives: the process may write no file past `bytes` (RLIMIT_FSIZE),
// so a write beyond it fails (EFBIG) as one on a full disk does, for root too, and without a filesystem
// of its own. The signal such a write raises is ignored, so the write only fails. The limit and the
// signal's handling before it are put back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit _saved{};
    struct sigaction _savedSignal {};
};
