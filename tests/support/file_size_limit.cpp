/*
 * Ignores SIGXFSZ before lowering the limit and restores the two in reverse order, so the signal
 * cannot end the process while the lowered limit stands.
 */
#include "file_size_limit.h"

#include <QtGlobal>

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &_savedSignal) != 0 || getrlimit(RLIMIT_FSIZE, &_saved) != 0)
        qFatal("FileSizeLimit: the file size limit cannot be read");
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    const rlimit limited{.rlim_cur = bytes, .rlim_max = _saved.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0)
        qFatal("FileSizeLimit: the file size limit cannot be set");
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &_saved);
    sigaction(SIGXFSZ, &_savedSignal, nullptr);
}
