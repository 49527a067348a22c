/*
 * Describes the word lists of the language filters tab as constant data and holds the rules for
 * editing one. Each control points by member pointer at the list in SettingsCopies it edits, so
 * the same code can work on any of them. The edit functions return a changed copy and leave
 * storing it to the caller.
 */
#include "language_filters_model.h"

#include "utils/blanks.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The colour lists differ only in key, target list and title; the dialog title is derived from the
// title.
WordListControl colourWordList(const QString &key, QStringList SettingsCopies::*copy, const QString &title) {
    return {.key = key,
            .copy = copy,
            .write = SettingsWrite::atOnce,
            .title = title,
            .fieldLabel = u"הוסף מילה"_s,
            .hint = u"הקלד מילה"_s,
            .addTooltip = u"הוסף מילה"_s,
            .dialogTitle = u"הוסף "_s + title,
            .dialogFieldLabel = u"מילה"_s,
            .emptyText = u"אין מילים"_s};
}

} // namespace

const WordListControl &LanguageFiltersModel::hiddenItems() {
    static const WordListControl control{.key = u"hidden_items"_s,
                                         .copy = &SettingsCopies::hiddenItemNames,
                                         .write = SettingsWrite::nextSave,
                                         .title = u"פריטים מוסתרים"_s,
                                         .fieldLabel = u"הוסף פריט להסתרה"_s,
                                         .hint = u"הקלד שם פריט"_s,
                                         .addTooltip = u"הוסף פריט"_s,
                                         .dialogTitle = u"הוסף פריט להסתרה"_s,
                                         .dialogFieldLabel = u"שם פריט"_s,
                                         .emptyText = u"אין פריטים מוסתרים"_s};
    return control;
}

const QList<WordListControl> &LanguageFiltersModel::colourLists() {
    static const QList<WordListControl> lists{
        colourWordList(u"red_words"_s, &SettingsCopies::redWords, u"מילים אדומות"_s),
        colourWordList(u"green_words"_s, &SettingsCopies::greenWords, u"מילים ירוקות"_s),
        colourWordList(u"blue_words"_s, &SettingsCopies::blueWords, u"מילים כחולות"_s),
        colourWordList(u"orange_words"_s, &SettingsCopies::orangeWords, u"מילים כתומות"_s),
    };
    return lists;
}

std::optional<QStringList> LanguageFiltersModel::withAdded(const QStringList &list, const QString &entered) {
    const QString word = trimBlanks(entered);
    // Tested after trimming and by exact case: with "Hot" listed, "hot" is added but a second
    // "Hot" gives none.
    if (word.isEmpty() || list.contains(word, Qt::CaseSensitive))
        return std::nullopt;
    QStringList added = list;
    added.append(word);
    return added;
}

QStringList LanguageFiltersModel::withRemoved(const QStringList &list, const QString &word) {
    QStringList removed = list;
    // Takes the word untrimmed, so it must be passed exactly as listed; an absent word leaves the
    // list unchanged.
    removed.removeOne(word);
    return removed;
}

// True also for a word already listed, where withAdded gives none: the dialog closes though
// nothing is added.
bool LanguageFiltersModel::closesDialog(const QString &entered) {
    return !trimBlanks(entered).isEmpty();
}
