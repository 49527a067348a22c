#pragma once

#include "printer/network_scanner.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The scanner's real probe behind a guard: only a loopback address is probed; every other host is
// refused without a connection and recorded, so a scan in a test never reaches the network.
class GuardedProber {
public:
    explicit GuardedProber(int port)
        : _probing(port) {}

    NetworkScanner::Prober prober();
    const QStringList &refused() const { return _refused; }

private:
    NetworkScanner _probing;
    QStringList _refused;
};
