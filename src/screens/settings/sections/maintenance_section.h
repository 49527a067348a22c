#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QString>

class AwaitableDialog;
class QPushButton;
class SettingsScreen;

// The technician area's maintenance tools over the settings page's own database service and order
// repository: the "Lock" button, then a card each for marking every open order as delivered, deleting
// the invalid orders and resetting the system. Each tool asks in an English dialog and reports in one of
// the page's messages; it keeps no state. A tool whose page has gone ends without a visible effect, and
// one whose service the page could not make does nothing. The section may go while a tool runs: the
// tool only uses the page.
class MaintenanceSection : public QScrollArea {
    Q_OBJECT

public:
    explicit MaintenanceSection(SettingsScreen *page, QWidget *parent = nullptr);

signals:
    // The "Lock" button was pressed.
    void lockRequested();

private:
    QWidget *_buildToolCard(const QString &name, const QString &title, const QString &text,
                            QPushButton *button);
    QWidget *_buildResetCard();

    // The tools. They take what they need before the dialog opens and touch nothing of the section
    // afterwards.
    static QCoro::Task<> _markAllDelivered(QPointer<SettingsScreen> page, QWidget *owner);
    static QCoro::Task<> _cleanInvalidOrders(QPointer<SettingsScreen> page, QWidget *owner);
    static QCoro::Task<> _resetSystem(QPointer<SettingsScreen> page, QWidget *owner);
    static void _applyChanges(SettingsScreen &page);

    const QPointer<SettingsScreen> _page;
    QWidget *const _content;
    QPushButton *const _lock;
    QPushButton *const _markAll;
    QPushButton *const _clean;
    QPushButton *const _reset;
};
