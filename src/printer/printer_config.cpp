#include "printer_config.h"

bool PrinterConfig::isValid() const {
    return enabled && !ip.trimmed().isEmpty() && port >= 1 && port <= 65535;
}

QDebug operator<<(QDebug debug, const PrinterConfig &config) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "PrinterConfig(enabled=" << config.enabled << ", ip=" << config.ip
                    << ", port=" << config.port << ", copies=" << config.copies
                    << ", profileId=" << config.profileId << ", codepage=" << config.codepage << ')';
    return debug;
}
