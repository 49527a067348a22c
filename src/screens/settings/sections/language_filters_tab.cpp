#include "language_filters_tab.h"

#include "screens/settings/sections/word_entry_dialog.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"
#include "widgets/material_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int wordPixels = 15;
constexpr int dotPixels = 14;

QToolButton *filterButton(const IconGlyph &icon, const QString &tooltip, const QString &name,
                          QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(icon.text());
    button->setFont(Icons::font(24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setFixedSize(settingsTouchTarget, settingsTouchTarget);
    TapArea::install(button);
    return button;
}

QLabel *wordColourDot(const QColor &colour, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFixedSize(dotPixels, dotPixels);
    label->setStyleSheet(u"background: %1; border-radius: %2px;"_s.arg(colour.name()).arg(dotPixels / 2));
    return label;
}

} // namespace

LanguageFiltersTab::LanguageFiltersTab(QWidget *parent)
    : QScrollArea(parent)
    , _content(new QWidget(this)) {
    setObjectName(u"settings_filters_tab"_s);
    QVBoxLayout *layout = SettingsHelpers::buildScrollingColumn(this, _content);
    layout->addWidget(
        SettingsHelpers::buildSectionTitle(LanguageFiltersModel::hiddenItems().title, _content));
    layout->addWidget(_buildHiddenItemsCard());
    layout->addWidget(SettingsHelpers::buildSectionTitle(u"מילים צבעוניות"_s, _content));
    const QList<QColor> colours{MaterialColors::red, MaterialColors::green, MaterialColors::blue,
                                MaterialColors::orange};
    const QList<WordListControl> &lists = LanguageFiltersModel::colourLists();
    for (qsizetype index = 0; index < lists.size(); ++index)
        layout->addWidget(_buildColorWordsList(lists.at(index), colours.at(index)));
    layout->addStretch(1);
}

QWidget *LanguageFiltersTab::_buildHiddenItemsCard() {
    return _buildCard(LanguageFiltersModel::hiddenItems(), nullptr);
}

QWidget *LanguageFiltersTab::_buildColorWordsList(const WordListControl &control, const QColor &colour) {
    auto *heading = new QWidget;
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(wordColourDot(colour, heading));
    row->addWidget(settingsLabel(control.title, 17, heading, true), 1);
    return _buildCard(control, heading);
}

QWidget *LanguageFiltersTab::_buildCard(const WordListControl &control, QWidget *heading) {
    QWidget *box = settingsCard(u"filters_"_s + control.key, _content);
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->setSpacing(6);
    if (heading) {
        heading->setParent(box);
        layout->addWidget(heading);
    }
    layout->addWidget(settingsLabel(control.fieldLabel, 13, box));
    auto *entry = new QHBoxLayout;
    auto *field = new QLineEdit(box);
    field->setObjectName(u"filters_"_s + control.key + u"_field"_s);
    field->setPlaceholderText(control.hint);
    field->setAccessibleName(control.fieldLabel);
    field->setMinimumHeight(settingsTouchTarget);
    connect(field, &QLineEdit::returnPressed, this,
            [this, &control, field] { _add(control, field->text()); });
    entry->addWidget(field, 1);
    QToolButton *add =
        filterButton(Icons::add, control.addTooltip, u"filters_"_s + control.key + u"_add"_s, box);
    connect(add, &QToolButton::clicked, this, [this, &control] { _openDialog(control); });
    entry->addWidget(add);
    layout->addLayout(entry);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    layout->addLayout(rows);
    _cards.append({&control, field, rows, {}});
    _showRows(_cards.last(), {});
    return box;
}

void LanguageFiltersTab::apply(const SettingsCopies &copies) {
    _shown = copies;
    for (ListCard &card : _cards) {
        const QStringList &list = copies.*card.control->copy;
        if (list != card.shown)
            _showRows(card, list);
    }
}

// The rows of one card made again; the field above them keeps what was typed.
void LanguageFiltersTab::_showRows(ListCard &card, const QStringList &list) {
    card.shown = list;
    while (QLayoutItem *item = card.rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    QWidget *const box = card.field->parentWidget();
    const QString rowsName = u"filters_"_s + card.control->key + u"_row"_s;
    if (list.isEmpty()) {
        QLabel *empty = settingsLabel(card.control->emptyText, wordPixels, box);
        empty->setObjectName(u"filters_"_s + card.control->key + u"_empty"_s);
        // The theme's style sheet colours labels, so this one takes its grey by a sheet too.
        empty->setStyleSheet(u"color: %1;"_s.arg(MaterialColors::grey.name()));
        card.rows->addWidget(empty);
        return;
    }
    for (const QString &word : list) {
        auto *row = new QWidget(box);
        row->setObjectName(rowsName);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 0, 0);
        line->addWidget(settingsLabel(word, wordPixels, row), 1);
        QToolButton *remove = filterButton(Icons::trash, u"מחק"_s, u"filters_remove"_s, row);
        remove->setStyleSheet(u"color: %1;"_s.arg(MaterialColors::red.name()));
        connect(remove, &QToolButton::clicked, this,
                [this, control = card.control, word] { _remove(*control, word); });
        line->addWidget(remove);
        card.rows->addWidget(row);
    }
}

bool LanguageFiltersTab::_add(const WordListControl &control, const QString &entered) {
    if (const std::optional<QStringList> added =
            LanguageFiltersModel::withAdded(_shown.*control.copy, entered)) {
        SettingsCopies copies = _shown;
        copies.*control.copy = *added;
        emit copiesEdited(copies, control.write);
    }
    return LanguageFiltersModel::closesDialog(entered);
}

void LanguageFiltersTab::_remove(const WordListControl &control, const QString &word) {
    SettingsCopies copies = _shown;
    copies.*control.copy = LanguageFiltersModel::withRemoved(copies.*control.copy, word);
    emit copiesEdited(copies, control.write);
}

// A field made afresh at each opening.
void LanguageFiltersTab::_openDialog(const WordListControl &control) {
    auto *dialog = new WordEntryDialog(
        control.dialogTitle, control.dialogFieldLabel,
        [self = QPointer(this), &control](const QString &entered) {
            // The page may have gone while the dialog stood open: it just closes.
            return !self || self->_add(control, entered);
        },
        window());
    dialog->setObjectName(u"filters_dialog_"_s + control.key);
    dialog->open();
}
