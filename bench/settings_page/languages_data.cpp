// The Languages & Data sub-tab's tables and export, on the page alone (no running system):
//   a. the items table over a catalogue of 10 000 rows (it shows the first 30),
//   b. the printers table over 5 000 printers (it shows them all),
// each from the button's click until the table dialog is laid out and repainted, with the event loop's
// longest stall meanwhile;
//   c. the export of 60 translation files of 50 KB each, from the click until the page's message.
// Five runs each; the median and the worst are printed.
#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "run_figures.h"
#include "run_until.h"
#include "running_shell.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "support/technician_sub_tab.h"
#include "support/temporary_working_directory.h"
#include "utils/json_helpers.h"
#include "widgets/awaitable_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QSignalSpy>

#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int catalogueRows = 10'000;
constexpr int printerRows = 5'000;
constexpr int exportFiles = 60;
constexpr qsizetype exportFileBytes = 50 * 1024;
constexpr int runs = 5;

// A text and a number, as the rows carry them.
Json numbered(const QString &text, int number) {
    return toJson(text + QString::number(number));
}

QCoro::Task<> fillDatabases() {
    QList<Json> items;
    for (int index = 0; index < catalogueRows; ++index)
        items.append(Json{{"itemId", numbered(u"I"_s, 100'000 + index)},
                          {"itemName", numbered(u"מנה מספר "_s, index)},
                          {"routingList", {"K1", numbered(u"G"_s, index % 7)}},
                          {"tag", "main"},
                          {"source", "pos"}});
    ItemDatabaseService catalogue;
    co_await catalogue.batchInsertItems(items);
    QList<Json> printers;
    for (int index = 0; index < printerRows; ++index)
        printers.append(Json{{"_id", numbered(u"P"_s, index)},
                             {"name", numbered(u"מדפסת "_s, index)},
                             {"routingList", {numbered(u"K"_s, index % 11), "G1"}},
                             {"branch_id", "12"},
                             {"customer_id", "400"},
                             {"valid", index % 3 != 0},
                             {"isKitchen", index % 2 == 0}});
    PrinterDatabaseService printerList;
    co_await printerList.batchInsertPrinters(printers);
}

// Clicks the button and waits for the dialog, lays it out and repaints it; the dialog goes afterwards.
void timeTable(QWidget &host, const QString &button, const QString &dialogName, RunFigures &figures) {
    AwaitableDialog *dialog = nullptr;
    const StallTiming timing = timedWithStall([&]() -> QCoro::Task<> {
        host.findChild<QAbstractButton *>(button)->click();
        while (!(dialog = host.findChild<AwaitableDialog *>(dialogName)) || !dialog->isVisible())
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog->repaint();
    });
    figures.add(timing, dialog->accessibleName());
    dialog->reject();
    runUntil([&host, &dialogName] { return !host.findChild<AwaitableDialog *>(dialogName); },
             std::chrono::seconds(10));
}

void timeExport(QWidget &host, SettingsScreen &page, RunFigures &figures) {
    QSignalSpy messages(&page, &SettingsScreen::transientActionRequested);
    const StallTiming timing = timedWithStall([&]() -> QCoro::Task<> {
        host.findChild<QAbstractButton *>(u"languages_export"_s)->click();
        while (messages.isEmpty())
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    });
    figures.add(timing, messages.isEmpty() ? u"(no message)"_s
                                           : messages.first().first().toString().section(u' ', 0, 0));
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    // The export's folder comes from the home, as on a machine without a Windows profile.
    qunsetenv("USERPROFILE");
    SettingsPageEnvironment::current().ipEchoUrl = QUrl();
    SettingsPageEnvironment::current().folderOpener = nullptr;
    const TemporaryWorkingDirectory folder;
    for (int index = 0; index < exportFiles; ++index)
        folder.writeFile(u"lib/l10n/app_%1.arb"_s.arg(index), QByteArray(exportFileBytes, 'x'));
    finish(fillDatabases());

    QWidget host;
    host.resize(1280, 800);
    auto *page = new SettingsScreen([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {}, &host);
    page->resize(host.size());
    host.show();
    runUntil([page] { return page->isLoaded(); }, std::chrono::seconds(10));
    if (!showTechnicianSubTab(*page, TechnicianTab::languagesDataSubTab)) {
        std::fprintf(stderr, "the Languages & Data sub-tab did not show\n");
        return 1;
    }

    RunFigures items;
    RunFigures printers;
    RunFigures exported;
    for (int run = 0; run < runs; ++run) {
        timeTable(host, u"data_items_table"_s, u"languages_items_table"_s, items);
        timeTable(host, u"data_printers_table"_s, u"languages_printers_table"_s, printers);
        timeExport(host, *page, exported);
    }

    std::printf("%d catalogue rows, %d printers, %d files of %lld bytes\n", catalogueRows, printerRows,
                exportFiles, static_cast<long long>(exportFileBytes));
    printFigures("a. items table", items, "under 150 ms, stall under 30 ms");
    printFigures("b. printers table", printers, "under 150 ms, stall under 30 ms");
    printFigures("c. export, files copied", exported, "under 200 ms");
    return 0;
}
