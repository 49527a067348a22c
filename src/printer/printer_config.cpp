/*
 * Turns stored printer settings into answers for callers: whether they can be used, which profile
 * they select, and how they read in a log. The Hebrew code pages live in one static table that the
 * dropdown lookup and the diagnosis list both read, so an entry added there reaches both.
 */
#include "printer_config.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int noCodepageCommand = 255;

QString boolText(bool value) {
    return value ? u"true"_s : u"false"_s;
}

} // namespace

bool PrinterConfig::isValid() const {
    // The address is trimmed only for this test and stays stored as typed. Ports 1 and 65535 pass,
    // 0 and 65536 fail.
    return enabled && !ip.trimmed().isEmpty() && port >= 1 && port <= 65535;
}

const PrinterProfile &PrinterConfig::profile() const {
    return PrinterProfile::fromId(profileId);
}

QString PrinterConfig::toString() const {
    // All six values go in with one arg call, so a "%2" inside the address is not taken for a
    // placeholder.
    return u"PrinterConfig(enabled: %1, ip: %2, port: %3, copies: %4, codepage: %5, profileId: %6)"_s.arg(
        boolText(enabled), ip, QString::number(port), QString::number(copies), QString::number(codepage),
        profileId);
}

QDebug operator<<(QDebug debug, const PrinterConfig &config) {
    QDebugStateSaver saver(debug);
    debug.noquote() << config.toString();
    return debug;
}

const QList<HebrewCodepage> &HebrewCodepage::all() {
    static const QList<HebrewCodepage> entries{
        {13, u"index 13 — CP862 (ברירת מחדל)"_s},
        {21, u"index 21 — CP862 (Epson)"_s},
        {17, u"index 17 — CP862"_s},
        {56, u"index 56 — CP862 (SEWOO ישן)"_s},
        {8, u"index 8 — CP862 (SEWOO SLK)"_s},
        {36, u"index 36 — CP862"_s},
        {48, u"index 48 — CP862"_s},
        {noCodepageCommand, u"ללא שינוי קידוד (255)"_s},
    };
    return entries;
}

const HebrewCodepage &HebrewCodepage::fromValue(int value) {
    const QList<HebrewCodepage> &entries = all();
    for (const HebrewCodepage &entry : entries) {
        if (entry.value == value)
            return entry;
    }
    // An unlisted value such as 99 shows as 13 because 13 heads the table; reordering the table
    // changes this fallback.
    return entries.first();
}

const QList<int> &HebrewCodepage::diagnosisCandidates() {
    // Built once, on first use: eight entries less the 255 one leave 13, 21, 17, 56, 8, 36, 48.
    static const QList<int> candidates = [] {
        QList<int> values;
        for (const HebrewCodepage &entry : all()) {
            if (entry.value != noCodepageCommand)
                values.append(entry.value);
        }
        return values;
    }();
    return candidates;
}

QDebug operator<<(QDebug debug, const HebrewCodepage &codepage) {
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "HebrewCodepage(" << codepage.value << ", " << codepage.label << ')';
    return debug;
}
