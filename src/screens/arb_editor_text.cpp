/*
 * Turns a document's raw text into the shown text and cuts long text into slices for insertion.
 */
#include "arb_editor_text.h"

QString ArbEditorText::shownText(QString rawText) {
    rawText.replace(QChar::ParagraphSeparator, u'\n');
    return rawText;
}

qsizetype ArbEditorText::sliceEnd(QStringView text, qsizetype from, qsizetype size) {
    const qsizetype reach = from + size;
    if (reach >= text.size())
        return text.size();
    const qsizetype lineEnd = text.lastIndexOf(u'\n', reach - 1);
    // A line feed before `from` belongs to an earlier slice and would yield an empty one.
    if (lineEnd >= from)
        return lineEnd + 1;
    qsizetype end = reach;
    if (text.at(end - 1).isHighSurrogate() || (text.at(end - 1) == u'\r' && text.at(end) == u'\n'))
        ++end;
    return end;
}
