#pragma once

#include <QStringList>
#include <QtGlobal>

#include <memory>

// A port on 127.0.0.1 that nothing listens on: it was free a moment ago and is closed again, so a
// connection to it is refused at once.
quint16 closedLoopbackPort();

// While it lives, every network request of the process whose host is not a loopback address goes to a
// closed port on 127.0.0.1 instead (through the application's proxy factory), so it fails at once and
// reaches nothing outside the machine; each such host is recorded. Tests fail in cleanup() when
// divertedHosts() is not empty.
class LoopbackOnlyNetwork {
public:
    LoopbackOnlyNetwork();
    ~LoopbackOnlyNetwork();
    LoopbackOnlyNetwork(const LoopbackOnlyNetwork &) = delete;
    LoopbackOnlyNetwork &operator=(const LoopbackOnlyNetwork &) = delete;

    QStringList divertedHosts() const;

    // The hosts diverted so far, shared with the factory that Qt owns.
    struct Record;

private:
    std::shared_ptr<Record> _record;
};

// For a test's cleanup(): drops the guard, and fails the current test, naming the hosts, when any
// host was diverted.
void verifyNothingDiverted(std::unique_ptr<LoopbackOnlyNetwork> network);
