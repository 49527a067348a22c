#pragma once

#include "screens/settings/models/arb_tool_result.h"
#include "screens/settings/models/data_table_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class AwaitableDialog;
class QWidget;

// The dialogs of the Languages & Data sub-tab, each over the given window: the progress of a long
// operation, the download's confirmation, the prompt for the language-model key, the results and the
// two tables. Texts are the page's own; every dialog is modal.
class LanguagesDataDialogs {
public:
    // A spinner and one line, which neither Esc nor a press beside closes. It goes when the holder is
    // closed or destroyed, so a handler that ends early never leaves it standing.
    class Progress {
    public:
        Progress(const QString &text, QWidget *owner);
        ~Progress();
        Progress(const Progress &) = delete;
        Progress &operator=(const Progress &) = delete;
        void close();

    private:
        QPointer<AwaitableDialog> _dialog;
    };

    // What one table dialog says.
    struct TableTexts {
        QString name;
        QString title;
        QString progress;
        // After the count: " פריטים" or " מדפסות".
        QString noun;
        QString failurePrefix;
    };
    static const TableTexts &itemsTable();
    static const TableTexts &printersTable();

    // "אישור הורדה": true only for "אישור"; "ביטול" and a press beside are no.
    static QCoro::Task<bool> confirmDownload(QWidget *owner);
    // The key typed, as typed, once "אישור" is pressed; none otherwise. The field starts empty, masks
    // every character and is emptied before the dialog goes.
    static QCoro::Task<std::optional<QString>> askForApiKey(QWidget *owner);

    static void showResult(const ArbToolResult::Summary &summary, QWidget *owner);
    static void showTranslationResult(qsizetype english, qsizetype arabic, QWidget *owner);
    // 95 % of the window's width and 90 % of its height; a press beside closes it.
    static void showTable(const TableTexts &texts, const QList<DataTableModel::Column> &columns,
                          QList<Json> rows, QWidget *owner);

private:
    // One row per entry of the result, in its order.
    static QWidget *_buildResultRows(const ArbToolResult::Summary &summary, QWidget *parent);
};
