#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// "JSON - הזמנה " and the key: the order's stored JSON as selectable monospace text that scrolls,
// "העתק" (asks for the copy and stays open) and "סגור".
class OrderJsonDialog : public QDialog {
    Q_OBJECT

public:
    OrderJsonDialog(const QString &orderKey, const QString &json, QWidget *parent);

signals:
    void copyRequested(const QString &json);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPlainTextEdit *const _text;
};
