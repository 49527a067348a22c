#pragma once

#include "utils/json_helpers.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

// The rows of one database table, as its service gives them (JSON objects), under fixed columns: each
// column shows one key of the row as text. An absent or null value is an empty cell; a list column
// joins its entries with ", " and reads "(אין)" when it has none; a flag column reads "כן" for true and
// "לא" for anything else. A cell's text is made when a view asks for it, so a table of thousands of rows
// costs only the cells shown.
class DataTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Kind { text, list, flag };

    struct Column {
        QString heading;
        QString key;
        Kind kind = Kind::text;
    };

    // The item catalogue's columns and the printers list's.
    static const QList<Column> &itemColumns();
    static const QList<Column> &printerColumns();

    DataTableModel(QList<Column> columns, QList<Json> rows, QObject *parent = nullptr);

    static QString cellText(const Json &row, const Column &column);
    // The note over a table: "מציג " and the count, then the noun (" פריטים", " מדפסות").
    static QString shownCount(qsizetype count, const QString &noun);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QList<Column> _columns;
    const QList<Json> _rows;
};
