#pragma once

#include "services/logs/log_entry.h"

#include <QCoroTask>
#include <QList>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class LogEntryList;
class LogService;
class QLabel;
class QTabBar;

// One selection of the log: read when it is shown, when its list is pulled down and when asked (after
// the log was deleted); a progress indicator until the read started last has ended, then its failure,
// its empty text or its cards.
class LogsSubTab : public QStackedWidget {
    Q_OBJECT

public:
    using Selection = std::function<QList<LogEntry>(const QList<LogEntry> &)>;
    enum Page { progressPage, messagePage, listPage };

    LogsSubTab(std::shared_ptr<const LogService> logs, Selection select, QString emptyText,
               QWidget *parent = nullptr);

    // Starts a new read; a read still running is then no longer shown when it ends.
    void read();
    LogEntryList *list() const { return _list; }
    QLabel *messageLabel() const { return _message; }

signals:
    void copyRequested(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _read();

    const std::shared_ptr<const LogService> _logs;
    const Selection _select;
    const QString _emptyText;
    quint64 _reads = 0;
    QLabel *const _message;
    LogEntryList *const _list;
};

// The logs tab: "SMS" (the entries of the customer-message services) and "API שנכשלו" (the HTTP
// exchanges that failed), each a sub-tab under a tab bar. It only reads the log.
class LogsTab : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds copiedMessageDuration{2000};

    explicit LogsTab(std::shared_ptr<const LogService> logs, QWidget *parent = nullptr);

    // Reads the sub-tab shown again (the log changed beneath it).
    void reload();
    LogsSubTab *smsTab() const { return _sms; }
    LogsSubTab *failedApiTab() const { return _failedApi; }
    QTabBar *tabBar() const { return _tabs; }

signals:
    void messageRequested(const QString &text, std::chrono::milliseconds duration);

private:
    void _copyToClipboard(const QString &text);

    QTabBar *const _tabs;
    QStackedWidget *const _pages;
    LogsSubTab *const _sms;
    LogsSubTab *const _failedApi;
};
