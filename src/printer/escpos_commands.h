#pragma once

#include <QByteArray>

// The ESC/POS command bytes every label document is made of.
class EscPosCommands {
public:
    EscPosCommands() = delete;

    static constexpr char lineFeed = 10;
    static constexpr int keepCodePage = 255;

    static QByteArray initialize();
    // ESC t with the number's low 8 bits; no bytes at all for 255, which keeps the printer's code page.
    static QByteArray selectCodePage(int codePage);
    static QByteArray alignLeft();
    static QByteArray alignCenter();
    static QByteArray alignRight();
    static QByteArray doubleSize();
    static QByteArray doubleHeight();
    static QByteArray normalSize();
    static QByteArray boldOn();
    static QByteArray boldOff();
    // 32 dashes and a line feed, built once and shared.
    static const QByteArray &divider();
    // Feeds four lines so that the last line clears the cutter.
    static QByteArray feedLines();
};
