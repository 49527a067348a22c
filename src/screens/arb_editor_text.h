#pragma once

#include <QString>
#include <QStringView>

// How the translation-file editor moves text into and out of its text widget, without widgets.
class ArbEditorText {
public:
    // The text a document's raw text stands for: block ends (U+2029) are line feeds, while line breaks
    // inside a block (U+2028) and no-break spaces stay what they are. A widget's plain text would turn
    // both into other characters, and a save would then write what was never shown.
    static QString shownText(QString rawText);

    // Where a slice that starts at `from` and holds at most about `size` units ends: after the last line
    // feed within reach, else at `size`, never between the two halves of a surrogate pair or of a
    // "\r\n" (the widget would read each half as a character, or as a line break, of its own).
    static qsizetype sliceEnd(QStringView text, qsizetype from, qsizetype size);
};
