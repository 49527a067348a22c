#pragma once

#include <QWidget>

class CardIconButton;
class CardLabel;

// The band at the top of the enlarged ticket: "קוז #" and the invoice id at the start, the routing
// overview and close buttons at the end.
class OverlayHeader : public QWidget {
    Q_OBJECT

public:
    explicit OverlayHeader(QWidget *parent = nullptr);

    void setInvoiceTitle(const QString &title);
    QString title() const;

signals:
    void routingRequested();
    void closeRequested();

private:
    CardLabel *const _title;
    CardIconButton *const _routing;
    CardIconButton *const _close;
};
