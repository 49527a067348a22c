#pragma once

#include "screens/settings/models/orders_history_search.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

// "חיפוש מתקדם": five text fields, a from-date and a to-date picked from a calendar of the last 30 days
// and today, "ביטול" and "חפש". Every dialog starts empty; a chosen date can be replaced, not cleared.
class OrdersHistorySearchDialog : public QDialog {
    Q_OBJECT

public:
    // The calendar ends on the display clock's day.
    explicit OrdersHistorySearchDialog(QWidget *parent);

    // Opens the dialog; the search once "חפש" is pressed, none when it is cancelled or dismissed.
    QCoro::Task<std::optional<OrdersHistorySearch>> ask();
    // What the fields hold now, as "חפש" gives it.
    OrdersHistorySearch search() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *_field(const QString &label, const QString &name);
    QPushButton *_dateEntry(const QString &name);
    QCoro::Task<> _selectDate(std::optional<QDate> *entry, QPushButton *button);

    QLineEdit *const _orderId;
    QLineEdit *const _invoiceId;
    QLineEdit *const _customerName;
    QLineEdit *const _customerPhone;
    QLineEdit *const _branchName;
    QPushButton *const _fromEntry;
    QPushButton *const _toEntry;
    std::optional<QDate> _fromDate;
    std::optional<QDate> _toDate;
};
