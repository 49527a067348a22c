/*
 * Shows a fixed set of JSON rows as a read-only table. Columns and rows are handed over at
 * construction and never change, so the model sends no change signals and new data needs a new
 * model. For each cell a view asks for, data picks the row and the column, and cellText finds the
 * column's key in the row and formats it by the column's kind.
 */
#include "data_table_model.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A scalar as it reads: a text as written, anything else in its JSON form.
QString valueText(const Json &value) {
    // Tested first, as the JSON form of null would put the word "null" in the cell.
    if (value.is_null())
        return {};
    if (value.is_string())
        return toQString(value);
    return dumpJsonText(value);
}

} // namespace

const QList<DataTableModel::Column> &DataTableModel::itemColumns() {
    static const QList<Column> columns{{u"ID"_s, u"itemId"_s},
                                       {u"שם"_s, u"itemName"_s},
                                       {u"Routing List"_s, u"routingList"_s, Kind::list},
                                       {u"Tag"_s, u"tag"_s},
                                       {u"Source"_s, u"source"_s}};
    return columns;
}

const QList<DataTableModel::Column> &DataTableModel::printerColumns() {
    static const QList<Column> columns{{u"ID"_s, u"_id"_s},
                                       {u"שם"_s, u"name"_s},
                                       {u"Routing List"_s, u"routingList"_s, Kind::list},
                                       {u"Branch ID"_s, u"branch_id"_s},
                                       {u"Customer ID"_s, u"customer_id"_s},
                                       {u"Valid"_s, u"valid"_s, Kind::flag},
                                       {u"Kitchen"_s, u"isKitchen"_s, Kind::flag}};
    return columns;
}

DataTableModel::DataTableModel(QList<Column> columns, QList<Json> rows, QObject *parent)
    : QAbstractTableModel(parent)
    , _columns(std::move(columns))
    , _rows(std::move(rows)) {}

QString DataTableModel::cellText(const Json &row, const Column &column) {
    // The array must stay in a local: the pointer passed to the lookup points into it.
    const QByteArray key = column.key.toUtf8();
    const Json *value = memberOrNull(row, key.constData());
    switch (column.kind) {
    case Kind::flag:
        // Only a JSON true counts; a missing key, the number 1 or the text "true" reads "לא".
        return value && value->is_boolean() && value->get<bool>() ? u"כן"_s : u"לא"_s;
    case Kind::list: {
        QStringList entries;
        // Anything but an array counts as no entries. A null inside an array is still an entry:
        // ["a", null] reads "a, ".
        if (value && value->is_array()) {
            for (const Json &entry : *value)
                entries.append(valueText(entry));
        }
        return entries.isEmpty() ? u"(אין)"_s : entries.join(u", "_s);
    }
    case Kind::text:
        break;
    }
    return value ? valueText(*value) : QString();
}

QString DataTableModel::shownCount(qsizetype count, const QString &noun) {
    return u"מציג "_s + QString::number(count) + noun;
}

int DataTableModel::rowCount(const QModelIndex &parent) const {
    // A table's cells have no children, so a valid parent must give 0, here and in columnCount.
    return parent.isValid() ? 0 : int(_rows.size());
}

int DataTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_columns.size());
}

QVariant DataTableModel::data(const QModelIndex &index, int role) const {
    // Rejects indexes that are invalid, out of range or from another model, so both at() calls
    // below stay within their lists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
        return {};
    return cellText(_rows.at(index.row()), _columns.at(index.column()));
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range is checked before at(). Row headers go to the base class, which numbers them from
    // 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= _columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return _columns.at(section).heading;
}
