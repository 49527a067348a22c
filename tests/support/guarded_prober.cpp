/*
 * Wraps the scanner's probe in a closure that captures this, so the GuardedProber must outlive the
 * probers it hands out.
 */
#include "guarded_prober.h"

#include <QHostAddress>

namespace {

QCoro::Task<std::optional<ScanResult>> none() {
    co_return std::nullopt;
}

} // namespace

NetworkScanner::Prober GuardedProber::prober() {
    return [this](QString host) -> QCoro::Task<std::optional<ScanResult>> {
        const QHostAddress address(host);
        // Names are not resolved: "localhost" gives a null address and is refused.
        if (address.isNull() || !address.isLoopback()) {
            _refused.append(host);
            return none();
        }
        return _probing._probe(std::move(host));
    };
}
