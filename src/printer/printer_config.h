#pragma once

#include <QDebug>
#include <QString>

// The label printer's settings, rebuilt from the "label_printer_*" settings at every load.
struct PrinterConfig {
    bool enabled = false;
    QString ip;
    int port = 9100;
    int copies = 1;
    QString profileId = QStringLiteral("sewoo");
    int codepage = 13;

    // Enabled, an address that is not blank, and a port from 1 to 65535.
    bool isValid() const;
};

QDebug operator<<(QDebug debug, const PrinterConfig &config);
