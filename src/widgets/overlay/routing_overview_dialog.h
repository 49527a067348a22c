#pragma once

#include "services/routing/item_printer_names.h"

#include <QDialog>
#include <QList>

// The routing overview of the enlarged ticket: for each item its name, the number of its printers
// and their names as chips, or that it has none; "סגור" closes it. It only shows: nothing is changed.
class RoutingOverviewDialog : public QDialog {
    Q_OBJECT

public:
    RoutingOverviewDialog(const QList<RoutingOverviewEntry> &entries, QWidget *parent);
};
