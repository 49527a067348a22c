#pragma once

#include <QList>
#include <QString>

class QDebug;

enum class PrinterBrand { sewoo, snbc, epson, star, generic };

// How a label ends; the bytes of each are LabelBuilder::cutBytes.
enum class CutMode { partialSewoo, partial, full, none };

// Whether text goes out as characters of a printer code page or drawn into a bitmap.
enum class PrinterRenderMode { codePage, raster };

// Text forms as the settings and logs show them: "PrinterBrand.sewoo", "CutMode.partial", …
QString enumText(PrinterBrand brand);
QString enumText(CutMode mode);
QString enumText(PrinterRenderMode mode);
QDebug operator<<(QDebug debug, PrinterBrand brand);
QDebug operator<<(QDebug debug, CutMode mode);
QDebug operator<<(QDebug debug, PrinterRenderMode mode);

// One preset per printer maker: the cut command, the Hebrew code page the settings screen proposes,
// and whether labels are code-page text or raster images.
struct PrinterProfile {
    PrinterBrand brand = PrinterBrand::sewoo;
    QString id;
    QString displayName;
    int defaultCodepage = 13;
    CutMode cutMode = CutMode::partialSewoo;
    PrinterRenderMode renderMode = PrinterRenderMode::codePage;

    // The six profiles in the order of the settings screen's dropdown.
    static const QList<PrinterProfile> &all();
    // The profile whose id equals the text exactly (case-sensitive, untrimmed), else "sewoo".
    static const PrinterProfile &fromId(const QString &id);

    // "PrinterProfile(" + id + ")".
    QString toString() const;

    bool operator==(const PrinterProfile &other) const = default;
};

QDebug operator<<(QDebug debug, const PrinterProfile &profile);
