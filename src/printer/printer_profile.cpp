/*
 * Holds the fixed table of printer presets and the text forms of the enums they use. A stored id
 * is matched against the table, and the caller gets a reference into it, which stays valid until
 * the program ends because the table is static and const. The enum texts are looked up by numeric
 * value, so they depend on declaration order in the header.
 */
#include "printer_profile.h"

#include <QDebug>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

// The names in declaration order; the text form is the type's name, a dot and the value's name.
QString enumText(PrinterBrand brand) {
    static const QStringList names{u"sewoo"_s, u"snbc"_s, u"epson"_s, u"star"_s, u"generic"_s};
    // The enumerator's number is the index: star is 3 and gives "PrinterBrand.star". An enumerator
    // added or moved in the header needs the same change here, or at() reads the wrong name or
    // runs past the end.
    return u"PrinterBrand."_s + names.at(static_cast<int>(brand));
}

QString enumText(CutMode mode) {
    static const QStringList names{u"partialSewoo"_s, u"partial"_s, u"full"_s, u"none"_s};
    return u"CutMode."_s + names.at(static_cast<int>(mode));
}

QString enumText(PrinterRenderMode mode) {
    static const QStringList names{u"codePage"_s, u"raster"_s};
    return u"PrinterRenderMode."_s + names.at(static_cast<int>(mode));
}

QDebug operator<<(QDebug debug, PrinterBrand brand) {
    // Puts the caller's quoting back on return, since noquote would otherwise stay on for the rest
    // of the statement.
    QDebugStateSaver saver(debug);
    debug.noquote() << enumText(brand);
    return debug;
}

QDebug operator<<(QDebug debug, CutMode mode) {
    QDebugStateSaver saver(debug);
    debug.noquote() << enumText(mode);
    return debug;
}

QDebug operator<<(QDebug debug, PrinterRenderMode mode) {
    QDebugStateSaver saver(debug);
    debug.noquote() << enumText(mode);
    return debug;
}

const QList<PrinterProfile> &PrinterProfile::all() {
    using enum PrinterBrand;
    // Two entries share the brand generic, so only the id tells profiles apart. The raster entry
    // carries 255, the value that HebrewCodepage lists as sending no code-page command.
    static const QList<PrinterProfile> profiles{
        {sewoo, u"sewoo"_s, u"SEWOO (SLK / LK)"_s, 13, CutMode::partialSewoo, PrinterRenderMode::codePage},
        {snbc, u"snbc"_s, u"SNBC (BTP)"_s, 21, CutMode::partial, PrinterRenderMode::codePage},
        {epson, u"epson"_s, u"Epson (TM)"_s, 21, CutMode::partial, PrinterRenderMode::codePage},
        {star, u"star"_s, u"Star Micronics"_s, 21, CutMode::partial, PrinterRenderMode::codePage},
        {generic, u"generic"_s, u"ESC/POS גנרי"_s, 13, CutMode::partial, PrinterRenderMode::codePage},
        {generic, u"raster"_s, u"עברית כתמונה — כל מדפסת (raster)"_s, 255, CutMode::partial,
         PrinterRenderMode::raster},
    };
    return profiles;
}

const PrinterProfile &PrinterProfile::fromId(const QString &id) {
    const QList<PrinterProfile> &profiles = all();
    for (const PrinterProfile &profile : profiles) {
        if (profile.id == id)
            return profile;
    }
    // The fallback is whichever profile stands first, so sewoo must keep that place.
    return profiles.first();
}

QString PrinterProfile::toString() const {
    return u"PrinterProfile("_s + id + u')';
}

QDebug operator<<(QDebug debug, const PrinterProfile &profile) {
    QDebugStateSaver saver(debug);
    debug.noquote() << profile.toString();
    return debug;
}
