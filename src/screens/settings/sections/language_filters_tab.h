#pragma once

#include "screens/settings/models/language_filters_model.h"
#include "screens/settings/models/settings_copies.h"

#include <QList>
#include <QScrollArea>

class QLineEdit;
class QVBoxLayout;

// The language filters tab: the hidden item names, then the red, green, blue and orange words, each a
// card with a text field (Enter adds), an add button that opens a dialog, and a row per entry with a
// delete button. It holds no lists of its own: apply() shows the frame's copies, and each add or remove
// gives the copies with the new list and when it is to be stored. Typed texts stay across refreshes.
class LanguageFiltersTab : public QScrollArea {
    Q_OBJECT

public:
    explicit LanguageFiltersTab(QWidget *parent = nullptr);

    void apply(const SettingsCopies &copies);

signals:
    void copiesEdited(const SettingsCopies &copies, SettingsWrite write);

private:
    struct ListCard {
        const WordListControl *control;
        QLineEdit *field;
        QVBoxLayout *rows;
        QStringList shown;
    };

    QWidget *_buildHiddenItemsCard();
    QWidget *_buildColorWordsList(const WordListControl &control, const QColor &colour);
    QWidget *_buildCard(const WordListControl &control, QWidget *heading);
    void _showRows(ListCard &card, const QStringList &list);
    // Both give true when the dialog that asked may close.
    bool _add(const WordListControl &control, const QString &entered);
    void _remove(const WordListControl &control, const QString &word);
    void _openDialog(const WordListControl &control);

    QWidget *const _content;
    SettingsCopies _shown;
    QList<ListCard> _cards;
};
