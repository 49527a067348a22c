#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>

// One glyph of the Material Icons font, by its name in the font's code-point table.
struct IconGlyph {
    QString name;
    char32_t codePoint = 0;

    QString text() const { return QString::fromUcs4(&codePoint, 1); }
    friend bool operator==(const IconGlyph &, const IconGlyph &) = default;
};

// Every glyph the display draws, by code point (the font ships no ligature-free names we could use in
// plain text). The font is embedded in the program; AppFonts registers it.
class Icons {
public:
    // The translation-file editor's search bar (with the history's search glyph); the two case glyphs
    // tell its toggle's states apart.
    static const IconGlyph keyboardArrowUp, keyboardArrowDown, textFields, textFormat;
    static const IconGlyph checkCircle, shoppingBag, deliveryDining, restaurant, info, openInFull,
        closeFullscreen, phone, edit, settings, language, print, close, storage, tv, schedule, person, store,
        pointOfSale, backspace, check, rssFeed, sms, notificationsActive, cancel, translate, refresh, error,
        warning, comment, timer, zoomIn, addCircleOutline, hourglassEmpty, message, phoneAndroid;
    static const IconGlyph screenShare, save, contentCopy, dns;
    // The printer section's: network search, lab flask, the row arrow; the SMS test's paper plane.
    static const IconGlyph wifiFind, science, chevronLeft, send;
    static const IconGlyph lockOpen, update, fileDownload;
    // The order history's.
    static const IconGlyph search, inbox, filterList, code, restore, calendarToday, pending;
    // The font's "delete" glyph (a bin).
    static const IconGlyph trash;
    static const IconGlyph lock, doneAll, cleaningServices;
    static const IconGlyph gavel, add;
    // The Languages & Data sub-tab's.
    static const IconGlyph cloudDownload, build, tableChart, tableView;

    static const QList<IconGlyph> &all();
    // The icon font at a pixel size (rounded, at least 1).
    static QFont font(double pixelSize);
    // The glyph drawn in one colour on a transparent square, for controls that take a QIcon.
    static QIcon icon(const IconGlyph &glyph, const QColor &color, int pixelSize = 22);
    static QString family();
};
