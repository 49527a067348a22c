/*
 * Assembles complete printer jobs by appending commands and encoded text to one byte array. Each
 * document starts by resetting the printer, and ends with a feed and the profile's cut, so it does
 * not depend on what an earlier job left set. The wording of item labels comes from LabelContent,
 * and this code decides only their layout. buildOrderLabels repeats the item label for a whole
 * order, giving a list of separate jobs rather than one long one.
 */
#include "label_builder.h"

#include "escpos_commands.h"
#include "escpos_encoder.h"
#include "label_content.h"
#include "models/ruk_order.h"
#include "printer_config.h"

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sends the alignment for every line, so the result does not depend on what was printed before.
// The indent is encoded ahead of the text, in logical order. An empty list adds nothing.
void appendRightAlignedLines(QByteArray &out, const QStringList &lines, QStringView indent = {}) {
    for (const QString &line : lines) {
        out += EscPosCommands::alignRight();
        EscPosEncoder::appendEncoded(out, indent);
        EscPosEncoder::appendEncoded(out, line);
        out += EscPosCommands::lineFeed;
    }
}

void appendEnding(QByteArray &out, const PrinterProfile &profile) {
    out += EscPosCommands::feedLines();
    out += LabelBuilder::cutBytes(profile.cutMode);
}

// Takes the length from the list, so zero values such as the argument of the full cut are kept.
QByteArray bytes(std::initializer_list<char> values) {
    return QByteArray(std::data(values), static_cast<qsizetype>(values.size()));
}

// Bypasses the encoder, so the line must be plain ASCII. It sets no alignment and prints with
// whatever is in force, which on the diagnosis sheet is the state after the reset.
void appendAscii(QByteArray &out, const char *line) {
    out += line;
    out += EscPosCommands::lineFeed;
}

} // namespace

QByteArray LabelBuilder::buildItemLabel(int codePage, const QString &customerName, const RukItem &item,
                                        const QString &method, const QString &orderNumber,
                                        const PrinterProfile &profile) {
    QByteArray out = EscPosCommands::initialize();
    // Must come after the reset, which would put the printer's default code page back.
    out += EscPosCommands::selectCodePage(codePage);
    out += EscPosEncoder::textLine(LabelContent::customerLine(customerName),
                                   {.align = u"center"_s, .bold = true, .doubleSize = true});
    const QString orderLine = LabelContent::orderLine(method, orderNumber);
    // Without an order number the line is empty, and printing it anyway would leave a blank row.
    if (!orderLine.isEmpty())
        out += EscPosEncoder::textLine(orderLine, {.align = u"center"_s});
    // The divider carries no alignment of its own and takes that of the line before it, here
    // centered.
    out += EscPosCommands::divider();
    out += EscPosEncoder::textLine(LabelContent::itemTitle(item), {.bold = true, .doubleHeight = true});
    appendRightAlignedLines(out, LabelContent::includedAnswers(item), u"  ");
    const QStringList commentLines = LabelContent::commentLines(item);
    // The second divider belongs to the comment and is left out with it, so a label without a
    // comment ends after its answers.
    if (!commentLines.isEmpty()) {
        out += EscPosCommands::divider();
        appendRightAlignedLines(out, commentLines);
    }
    appendEnding(out, profile);
    return out;
}

QList<QByteArray> LabelBuilder::buildOrderLabels(const RukOrder &order, int codePage, int copies,
                                                 const PrinterProfile &profile) {
    QList<QByteArray> jobs;
    // Returning early also keeps a negative count out of the reserve below.
    if (copies <= 0)
        return jobs;
    const LabelContent::OrderFields fields = LabelContent::orderFields(order);
    jobs.reserve(order.items.size() * copies);
    for (const RukItem &item : order.items) {
        // Built once per item, with the copies sharing the same bytes through Qt's implicit
        // sharing. Items A and B with two copies give the jobs A, A, B, B.
        const QByteArray label =
            buildItemLabel(codePage, fields.customerName, item, fields.method, fields.orderNumber, profile);
        for (int copy = 0; copy < copies; ++copy)
            jobs.append(label);
    }
    return jobs;
}

// Has the same frame as an item label, with the given code page selected before any Hebrew, so a
// wrong code page shows up here in the same way as on real labels.
QByteArray LabelBuilder::buildTestLabel(int codePage, const PrinterProfile &profile) {
    QByteArray out = EscPosCommands::initialize();
    out += EscPosCommands::selectCodePage(codePage);
    out += EscPosEncoder::textLine(u"בדיקת הדפסה", {.align = u"center"_s, .bold = true, .doubleSize = true});
    out += EscPosEncoder::textLine(u"SEWOO Label Printer", {.align = u"center"_s});
    out += EscPosCommands::divider();
    out += EscPosEncoder::textLine(u"Kordal POS", {.align = u"center"_s, .bold = true});
    out += EscPosEncoder::textLine(u"מדפסת פועלת תקין", {.align = u"center"_s});
    out += EscPosCommands::divider();
    appendEnding(out, profile);
    return out;
}

QByteArray LabelBuilder::buildDiagnosisLabel(const PrinterProfile &profile) {
    QByteArray out = EscPosCommands::initialize();
    // The instructions are ASCII, so they can be read before any code page has been chosen.
    appendAscii(out, "=== HEBREW CODEPAGE TEST ===");
    appendAscii(out, "Find the index whose line");
    appendAscii(out, "shows: shalom olam (Hebrew)");
    appendAscii(out, "then set it in settings.");
    out += EscPosCommands::divider();
    for (const int codePage : HebrewCodepage::diagnosisCandidates()) {
        // The heading goes out before the switch, so it prints under the previous block's code
        // page. That does not matter for ASCII, which these code pages have in common.
        out += "INDEX " + QByteArray::number(codePage) + ':';
        out += EscPosCommands::lineFeed;
        out += EscPosCommands::selectCodePage(codePage);
        // The bytes are identical in every block; only the selected code page differs, so the
        // block that reads correctly names the index to configure.
        EscPosEncoder::appendEncoded(out, u"שלום עולם");
        out += EscPosCommands::lineFeed;
        out += EscPosCommands::divider();
    }
    appendEnding(out, profile);
    return out;
}

QByteArray LabelBuilder::cutBytes(CutMode mode) {
    constexpr char gs = 29;
    constexpr char cut = 86;
    // There is no default case, so the compiler can warn when a new cut mode is not handled here.
    switch (mode) {
    case CutMode::partialSewoo:
        // This form takes one more argument than the other two, a feed amount of 3 applied before
        // the cut.
        return bytes({gs, cut, 66, 3});
    case CutMode::partial:
        return bytes({gs, cut, 1});
    case CutMode::full:
        return bytes({gs, cut, 0});
    case CutMode::none:
        return {};
    }
    // Reaching this point is undefined behaviour, so mode must be one of the enumerators above and
    // not an unchecked number cast to CutMode.
    Q_UNREACHABLE();
}

QString LabelBuilder::_methodLabel(const QString &method) {
    if (method == u"delivery")
        return u"משלוח"_s;
    if (method == u"takeaway")
        return u"לקחת"_s;
    if (method == u"inplace")
        return u"מקום"_s;
    // The empty result is what makes LabelContent::orderLine fall back to the number alone.
    return {};
}
