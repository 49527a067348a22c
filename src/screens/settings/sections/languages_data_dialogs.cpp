#include "languages_data_dialogs.h"

#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/loading_spinner.h"
#include "widgets/kit/motion.h"
#include "widgets/material_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int spinnerPixels = 28;
constexpr int rowIconPixels = 24;
constexpr int tableTitlePixels = 20;
constexpr int tableRowHeight = 40;
// The rows a column's width is measured over: enough to fit what shows first, never all of a long list.
constexpr int measuredRows = 50;
constexpr double tableWidthShare = 0.95;
constexpr double tableHeightShare = 0.9;
constexpr int resultWidth = 440;
// What the dialog's margins, the box's border and the vertical scroll bar take of the dialog's width.
constexpr int tableChrome = 48 + 4 + 20;

// Over the window, right to left as the page reads whatever the UI language.
AwaitableDialog *pageDialog(const AwaitableDialog::Texts &texts, const QString &name, QWidget *owner,
                            bool dismissible = true) {
    auto *dialog = new AwaitableDialog(texts, owner, dismissible);
    dialog->setObjectName(name);
    dialog->setLayoutDirection(Qt::RightToLeft);
    return dialog;
}

// Open, and gone once closed.
void showAndForget(AwaitableDialog *dialog) {
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

// Columns narrower together than the table share what is left over, so none stands out; wider ones
// keep their widths and scroll.
void spreadColumns(QTableView &table, int width) {
    QHeaderView *const header = table.horizontalHeader();
    const int columns = header->count();
    const int spare = width - header->length();
    if (columns < 1 || spare <= 0)
        return;
    for (int column = 0; column < columns; ++column)
        header->resizeSection(column, header->sectionSize(column) + spare / columns);
}

void fillButton(QPushButton *button, const QColor &colour) {
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                          u"padding: 8px 20px; } QPushButton:pressed { background: %2; }"_s.arg(
                              colour.name(), colour.darker(120).name()));
}

} // namespace

LanguagesDataDialogs::Progress::Progress(const QString &text, QWidget *owner)
    : _dialog(pageDialog({}, u"languages_progress_dialog"_s, owner, false)) {
    _dialog->setAccessibleName(text);
    auto *row = new QWidget(_dialog);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new LoadingSpinner(row, spinnerPixels));
    QLabel *line = settingsLabel(text, settingsTextPixels, row);
    line->setObjectName(u"languages_progress_text"_s);
    layout->addWidget(line, 1);
    _dialog->addContent(row);
    _dialog->open();
}

LanguagesDataDialogs::Progress::~Progress() {
    close();
}

void LanguagesDataDialogs::Progress::close() {
    if (!_dialog)
        return;
    _dialog->hide();
    _dialog->deleteLater();
    _dialog.clear();
}

const LanguagesDataDialogs::TableTexts &LanguagesDataDialogs::itemsTable() {
    static const TableTexts texts{.name = u"languages_items_table"_s,
                                  .title = u"טבלת ITEMS (30 ראשונים)"_s,
                                  .progress = u"טוען פריטים..."_s,
                                  .noun = u" פריטים"_s,
                                  .failurePrefix = u"שגיאה בטעינת פריטים: "_s};
    return texts;
}

const LanguagesDataDialogs::TableTexts &LanguagesDataDialogs::printersTable() {
    static const TableTexts texts{.name = u"languages_printers_table"_s,
                                  .title = u"טבלת PRINTERS"_s,
                                  .progress = u"טוען מדפסות..."_s,
                                  .noun = u" מדפסות"_s,
                                  .failurePrefix = u"שגיאה בטעינת מדפסות: "_s};
    return texts;
}

QCoro::Task<bool> LanguagesDataDialogs::confirmDownload(QWidget *owner) {
    AwaitableDialog *const dialog = pageDialog({.title = u"אישור הורדה"_s,
                                                .text = u"האם אתה בטוח שברצונך להוריד את קבצי התרגום מהענן?\n"
                                                        u"פעולה זו תחליף את הקבצים המקומיים בקבצים מהענן."_s,
                                                .rejectText = u"ביטול"_s,
                                                .acceptText = u"אישור"_s},
                                               u"languages_sync_confirmation"_s, owner);
    fillButton(dialog->acceptButton(), MaterialColors::blue);
    const QPointer<AwaitableDialog> open(dialog);
    const bool accepted = co_await dialog->ask();
    if (open)
        open->deleteLater();
    co_return accepted;
}

QCoro::Task<std::optional<QString>> LanguagesDataDialogs::askForApiKey(QWidget *owner) {
    AwaitableDialog *const dialog =
        pageDialog({.title = u"הזן מפתח API של OpenAI"_s, .rejectText = u"ביטול"_s, .acceptText = u"אישור"_s},
                   u"languages_key_dialog"_s, owner);
    QLineEdit *const field = SettingsHelpers::buildTextField(
        u"languages_api_key"_s, u"sk-..."_s,
        Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText, dialog);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(u"lineedit-password-character: 8226;"_s);
    QWidget *const labelled = SettingsHelpers::buildLabelledField(u"OpenAI API Key"_s, field, dialog);
    alignAtPageStart(labelled->findChild<QLabel *>());
    dialog->addContent(labelled);
    field->setFocus();
    const QPointer<AwaitableDialog> open(dialog);
    const bool accepted = co_await dialog->ask();
    std::optional<QString> typed;
    if (open) {
        if (accepted)
            typed = field->text();
        field->clear();
        open->deleteLater();
    }
    co_return typed;
}

void LanguagesDataDialogs::showResult(const ArbToolResult::Summary &summary, QWidget *owner) {
    AwaitableDialog *const dialog =
        pageDialog({.title = summary.title, .acceptText = u"סגור"_s}, u"languages_result_dialog"_s, owner);
    auto *area = new QScrollArea(dialog);
    area->setObjectName(u"languages_result_rows"_s);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // On the dialog's own background.
    area->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    area->setMinimumWidth(resultWidth);
    area->setMaximumHeight(std::max(200, int(owner->window()->height() * 0.6)));
    area->setWidget(_buildResultRows(summary, area));
    enableTouchScrolling(area);
    dialog->addContent(area);
    showAndForget(dialog);
}

QWidget *LanguagesDataDialogs::_buildResultRows(const ArbToolResult::Summary &summary, QWidget *parent) {
    auto *rows = new QWidget(parent);
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel *total = settingsLabel(summary.summary, settingsTextPixels, rows, true);
    total->setObjectName(u"languages_result_summary"_s);
    layout->addWidget(total);
    for (const ArbToolResult::Row &entry : summary.rows) {
        auto *row = new QWidget(rows);
        row->setObjectName(entry.success ? u"languages_result_success"_s : u"languages_result_failure"_s);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const IconGlyph &glyph = entry.success ? Icons::checkCircle : Icons::error;
        auto *icon = new QLabel(glyph.text(), row);
        icon->setFont(Icons::font(rowIconPixels));
        icon->setStyleSheet(
            u"color: %1;"_s.arg((entry.success ? MaterialColors::green : MaterialColors::red).name()));
        icon->setAccessibleName(entry.success ? u"הצליח"_s : u"נכשל"_s);
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *file = settingsLabel(entry.file, settingsTextPixels, row, true);
        alignAtPageStart(file);
        texts->addWidget(file);
        texts->addWidget(settingsNote(entry.status, row));
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return rows;
}

void LanguagesDataDialogs::showTranslationResult(qsizetype english, qsizetype arabic, QWidget *owner) {
    AwaitableDialog *const dialog = pageDialog({.title = u"תרגום הושלם"_s,
                                                .text = u"תרגומים לאנגלית: "_s + QString::number(english) +
                                                        u"\nתרגומים לערבית: "_s + QString::number(arabic),
                                                .acceptText = u"סגור"_s},
                                               u"languages_translation_result"_s, owner);
    dialog->addContent(settingsNote(u"התרגומים נשמרו בקבצי ARB"_s, dialog));
    showAndForget(dialog);
}

void LanguagesDataDialogs::showTable(const TableTexts &texts, const QList<DataTableModel::Column> &columns,
                                     QList<Json> rows, QWidget *owner) {
    AwaitableDialog *const dialog = pageDialog({}, texts.name, owner);
    dialog->setAccessibleName(texts.title);
    const QWidget *const window = owner->window();
    dialog->setFixedSize(int(window->width() * tableWidthShare), int(window->height() * tableHeightShare));

    auto *head = new QWidget(dialog);
    auto *headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->addWidget(settingsLabel(texts.title, tableTitlePixels, head, true), 1);
    QToolButton *close =
        settingsIconButton(Icons::close, u"סגור"_s, u"languages_table_close"_s, head, rowIconPixels);
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    headLayout->addWidget(close);
    dialog->addContent(head);
    QLabel *count = settingsNote(DataTableModel::shownCount(rows.size(), texts.noun), dialog);
    count->setObjectName(u"languages_table_count"_s);
    dialog->addContent(count);

    auto *box = new QFrame(dialog);
    box->setObjectName(u"languages_table_box"_s);
    box->setStyleSheet(u"#languages_table_box { border: 1px solid palette(mid); border-radius: 8px; }"_s);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    auto *table = new QTableView(box);
    table->setObjectName(u"languages_table_view"_s);
    table->setAccessibleName(texts.title);
    table->setFrameShape(QFrame::NoFrame);
    setSettingsFont(table, settingsTextPixels);
    table->setModel(new DataTableModel(columns, std::move(rows), table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(false);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(tableRowHeight);
    QHeaderView *const header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setResizeContentsPrecision(measuredRows);
    table->resizeColumnsToContents();
    spreadColumns(*table, dialog->width() - tableChrome);
    header->setStretchLastSection(true);
    enableTouchScrolling(table);
    boxLayout->addWidget(table);
    dialog->addContent(box);
    showAndForget(dialog);
}
