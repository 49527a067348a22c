/*
 * Shows two filtered views of the log, one per tab, each with a busy page, a message page and a
 * list page. A sub-tab reads the log when it is shown, when its list is pulled, or when reload()
 * reaches it. The read is a coroutine: it shows the busy page, waits for the entries, filters them
 * in portions and ends on the list or the message. Several reads may overlap, and a counter
 * decides which one may touch the widgets. Copy requests travel from a card through the list and
 * the sub-tab to the outer tab, which fills the clipboard.
 */
#include "logs_tab.h"

#include "screens/settings/sections/log_entry_list.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "services/logs/log_service.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/kit/icons.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Entries chosen in one turn of the event loop, as many as the log decodes in one.
constexpr qsizetype selectedPerTurn = 100;

QWidget *centredPage(QWidget *content, QWidget *parent) {
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return page;
}

} // namespace

// The selection is called on portions of the log and its results are joined in order, so it has to
// judge each entry by itself, without relying on the rest of the list.
LogsSubTab::LogsSubTab(std::shared_ptr<const LogService> logs, Selection select, QString emptyText,
                       QWidget *parent)
    : QStackedWidget(parent)
    , _logs(std::move(logs))
    , _select(std::move(select))
    , _emptyText(std::move(emptyText))
    , _message(settingsLabel({}, 16, this))
    , _list(new LogEntryList(this)) {
    _message->setObjectName(u"logs_message"_s);
    _message->setAlignment(Qt::AlignCenter);
    // The order of these three calls sets the page indices, which progressPage, messagePage and
    // listPage must match.
    addWidget(centredPage(SettingsHelpers::buildBusyIndicator(u"logs_progress"_s, this), this));
    addWidget(centredPage(_message, this));
    addWidget(_list);
    connect(_list, &LogEntryList::pulled, this, &LogsSubTab::read);
    connect(_list, &LogEntryList::copyRequested, this, &LogsSubTab::copyRequested);
}

// Coming back to the sub-tab reads it again; the window's own showing (restored from the task bar)
// does not.
void LogsSubTab::showEvent(QShowEvent *event) {
    QStackedWidget::showEvent(event);
    if (!event->spontaneous())
        read();
}

void LogsSubTab::read() {
    detach(_read(), u"LogsTab: Error reading logs: "_s);
}

// Each read has its number; only the one started last shows what it found.
QCoro::Task<> LogsSubTab::_read() {
    // The coroutine can outlive the widget, so self has to be tested after each wait before any
    // member is used. The local copy of the shared pointer keeps the log service alive until the
    // read is over.
    const QPointer<LogsSubTab> self(this);
    const std::shared_ptr<const LogService> logs = _logs;
    // If read 1 is still waiting when a pull starts read 2, _reads becomes 2; read 1 then finds
    // its number 1 out of date and leaves without changing the page.
    const quint64 number = ++_reads;
    setCurrentIndex(progressPage);
    QList<LogEntry> selected;
    std::optional<QString> failure;
    try {
        const QList<LogEntry> entries = co_await logs->readLogs();
        // The failed exchanges are chosen by their details, which take as long to read as the entries.
        for (qsizetype from = 0; from < entries.size(); from += selectedPerTurn) {
            if (from > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // A later read replaces this one: it stops choosing.
            if (!self || number != _reads)
                co_return;
            selected += _select(entries.mid(from, selectedPerTurn));
        }
    } catch (const std::exception &error) {
        // The failure is only noted here; it is shown below, after the check that this read is
        // still the latest.
        failure = u"שגיאה בטעינת לוגים: "_s + errorText(error);
    }
    // Needed again after the loop, because a failed read or an empty log gets here without passing
    // the check inside it. self is tested first, since _reads belongs to the widget.
    if (!self || number != _reads)
        co_return;
    // A failure wins over entries already selected. The list is emptied as well, which drops the
    // cards and views of the previous read.
    if (failure || selected.isEmpty()) {
        _list->setEntries({});
        _message->setText(failure.value_or(_emptyText));
        setCurrentIndex(messagePage);
        co_return;
    }
    _list->setEntries(selected);
    setCurrentIndex(listPage);
}

LogsTab::LogsTab(std::shared_ptr<const LogService> logs, QWidget *parent)
    : QWidget(parent)
    , _tabs(new QTabBar(this))
    , _pages(new QStackedWidget(this))
    , _sms(new LogsSubTab(
          logs, [](const QList<LogEntry> &entries) { return LogService::entriesOfSource(entries, u"sms"_s); },
          u"אין לוגי SMS"_s, _pages))
    , _failedApi(new LogsSubTab(logs, &LogService::failedApiEntries, u"אין קריאות API שנכשלו"_s, _pages)) {
    setObjectName(u"settings_logs_tab"_s);
    _tabs->setObjectName(u"logs_tabs"_s);
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    _tabs->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(_tabs, 15);
    const QColor text = palette().color(QPalette::WindowText);
    // The tab's index is passed straight to the page stack, so tabs and pages must be added in the
    // same order. Both start at index 0, so connecting them afterwards misses nothing.
    _tabs->addTab(Icons::icon(Icons::message, text), u"SMS"_s);
    _tabs->addTab(Icons::icon(Icons::error, text), u"API שנכשלו"_s);
    _sms->setObjectName(u"logs_sms"_s);
    _failedApi->setObjectName(u"logs_failed_api"_s);
    _pages->addWidget(_sms);
    _pages->addWidget(_failedApi);
    connect(_tabs, &QTabBar::currentChanged, _pages, &QStackedWidget::setCurrentIndex);
    for (LogsSubTab *tab : {_sms, _failedApi})
        connect(tab, &LogsSubTab::copyRequested, this, &LogsTab::_copyToClipboard);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_tabs);
    layout->addWidget(_pages, 1);
}

// Only a sub-tab on screen is read now; the other reads for itself when it is next shown.
void LogsTab::reload() {
    if (auto *shown = qobject_cast<LogsSubTab *>(_pages->currentWidget()); shown && shown->isVisible())
        shown->read();
}

// The clipboard takes the text at once, so the message follows it.
void LogsTab::_copyToClipboard(const QString &text) {
    QApplication::clipboard()->setText(text);
    emit messageRequested(u"הלוג הועתק ללוח"_s, copiedMessageDuration);
}
