/*
 * Each function returns a short byte sequence that label code appends to a job, so nothing is sent
 * from here. The formatting commands take effect on whatever text follows them in the job, which
 * makes the order of appending part of the result.
 */
#include "escpos_commands.h"

namespace {

constexpr char esc = 27;

QByteArray escCommand(char command, char argument) {
    // The length comes from the array, not from a terminator, because an argument may be zero:
    // alignLeft gives the three bytes 27, 97, 0.
    const char bytes[] = {esc, command, argument};
    return QByteArray(bytes, sizeof bytes);
}

} // namespace

QByteArray EscPosCommands::initialize() {
    const char bytes[] = {esc, 64};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray EscPosCommands::selectCodePage(int codePage) {
    if (codePage == keepCodePage)
        return {};
    return escCommand(116, static_cast<char>(codePage & 0xff));
}

QByteArray EscPosCommands::alignLeft() {
    return escCommand(97, 0);
}

QByteArray EscPosCommands::alignCenter() {
    return escCommand(97, 1);
}

QByteArray EscPosCommands::alignRight() {
    return escCommand(97, 2);
}

QByteArray EscPosCommands::doubleSize() {
    // 48 is 16 + 32, the double-height bit that doubleHeight sends alone plus the double-width
    // bit. The command sets all its modes at once, so normalSize clears both with 0.
    return escCommand(33, 48);
}

QByteArray EscPosCommands::doubleHeight() {
    return escCommand(33, 16);
}

QByteArray EscPosCommands::normalSize() {
    return escCommand(33, 0);
}

QByteArray EscPosCommands::boldOn() {
    return escCommand(69, 1);
}

QByteArray EscPosCommands::boldOff() {
    return escCommand(69, 0);
}

const QByteArray &EscPosCommands::divider() {
    static const QByteArray line = QByteArray(32, '-') + lineFeed;
    return line;
}

QByteArray EscPosCommands::feedLines() {
    return escCommand(100, 4);
}
