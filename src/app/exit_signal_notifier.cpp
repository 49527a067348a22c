/*
 * Carries SIGTERM and SIGINT from the signal handler into Qt code through a socket pair. The
 * constructor creates the pair, installs the handlers and attaches a notifier last; the handler
 * writes one byte for a signal, and _readSignals() turns the bytes into exitRequested(). The
 * descriptors are file-level variables because a plain signal handler receives no object. A
 * non-null _notifier marks a complete set-up, and the destructor undoes only that.
 */
#include "exit_signal_notifier.h"

#include "utils/console.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The socket pair's ends: the handler writes, the notifier reads. -1 while no object is installed.
volatile sig_atomic_t signalWriteEnd = -1;
int signalReadEnd = -1;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void closeSocketPair() {
    if (signalReadEnd >= 0)
        ::close(signalReadEnd);
    if (signalWriteEnd >= 0)
        ::close(signalWriteEnd);
    signalReadEnd = -1;
    signalWriteEnd = -1;
}

} // namespace

ExitSignalNotifier::ExitSignalNotifier(QObject *parent)
    : QObject(parent) {
    Q_ASSERT(signalWriteEnd < 0);
    int ends[2];
    // Non-blocking, so the handler never waits on a full socket.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        console(u"ExitSignalNotifier: Could not create the signal socket pair: "_s + systemError());
        return;
    }
    // Both ends are stored before a handler is installed, since a signal may arrive as soon as
    // sigaction() returns.
    signalReadEnd = ends[0];
    signalWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = &ExitSignalNotifier::_onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &_previousTerm) != 0 ||
        ::sigaction(SIGINT, &action, &_previousInt) != 0) {
        console(u"ExitSignalNotifier: Could not install the signal handlers: "_s + systemError());
        ::sigaction(SIGTERM, &_previousTerm, nullptr);
        closeSocketPair();
        return;
    }
    _notifier = new QSocketNotifier(signalReadEnd, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &ExitSignalNotifier::_readSignals);
}

ExitSignalNotifier::~ExitSignalNotifier() {
    if (_notifier)
        _restore();
}

void ExitSignalNotifier::_restore() {
    ::sigaction(SIGTERM, &_previousTerm, nullptr);
    ::sigaction(SIGINT, &_previousInt, nullptr);
    // The old handlers are back by now, so no signal writes to a closed end; the notifier goes
    // before the socket it watches.
    delete _notifier;
    _notifier = nullptr;
    closeSocketPair();
}

void ExitSignalNotifier::_onSignal(int signalNumber) {
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full socket already holds a pending request; losing this byte changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &number, 1);
    errno = savedErrno;
}

void ExitSignalNotifier::_readSignals() {
    unsigned char numbers[16];
    ssize_t count = 0;
    // Reads until the non-blocking socket is empty and read() returns -1; 20 waiting bytes take a
    // read of 16 and one of 4.
    while ((count = ::read(signalReadEnd, numbers, sizeof numbers)) > 0) {
        for (ssize_t index = 0; index < count; ++index)
            emit exitRequested(numbers[index]);
    }
}
