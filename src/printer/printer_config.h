#pragma once

#include "printer_profile.h"

#include <QDebug>
#include <QList>
#include <QString>

// The label printer's settings, rebuilt from the "label_printer_*" settings at every load.
struct PrinterConfig {
    bool enabled = false;
    QString ip;
    int port = 9100;
    int copies = 1;
    QString profileId = QStringLiteral("sewoo");
    // Sent with ESC t as it stands, whether or not the code-page table lists it.
    int codepage = 13;

    // Enabled, an address that is not blank, and a port from 1 to 65535.
    bool isValid() const;
    // The profile named by profileId ("sewoo" for an unknown id).
    const PrinterProfile &profile() const;
    // "PrinterConfig(enabled: true, ip: …, port: …, copies: …, codepage: …, profileId: …)".
    QString toString() const;

    bool operator==(const PrinterConfig &other) const = default;
};

QDebug operator<<(QDebug debug, const PrinterConfig &config);

// One selectable Hebrew code page: the number sent with ESC t and the dropdown text. 255 stands for
// "send no code-page command", leaving the printer in the code page it is set to.
struct HebrewCodepage {
    int value = 13;
    QString label;

    // The eight entries in the order of the settings screen's dropdown and of the diagnosis sheet.
    static const QList<HebrewCodepage> &all();
    // The entry with that value, else the entry 13 (only for showing a dropdown value).
    static const HebrewCodepage &fromValue(int value);
    // Every value but 255, in table order.
    static const QList<int> &diagnosisCandidates();

    bool operator==(const HebrewCodepage &other) const = default;
};

QDebug operator<<(QDebug debug, const HebrewCodepage &codepage);
