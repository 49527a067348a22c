#pragma once

#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/models/settings_copies.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One word list of the language filters tab: the copy it edits, when an edit is stored, and its texts.
// The hidden items are kept for the next save; a colour list is saved at once.
struct WordListControl {
    QString key; // object names: "filters_" + key + "_field", "_add", "_rows" …
    QStringList SettingsCopies::*copy = nullptr;
    SettingsWrite write = SettingsWrite::nextSave;
    QString title;
    QString fieldLabel;
    QString hint;
    QString addTooltip;
    QString dialogTitle;
    QString dialogFieldLabel;
    QString emptyText;
};

// The tab's rules, without widgets.
class LanguageFiltersModel {
public:
    static const WordListControl &hiddenItems();
    // Red, green, blue and orange, in that order.
    static const QList<WordListControl> &colourLists();

    // The list with the entered text added, or none when nothing is to be passed: a text blank once
    // trimmed, or one already listed (compared exactly, letter case included).
    static std::optional<QStringList> withAdded(const QStringList &list, const QString &entered);
    // The list without its first entry equal to the word.
    static QStringList withRemoved(const QStringList &list, const QString &word);
    // A dialog closes after an add unless the text was blank.
    static bool closesDialog(const QString &entered);
};
