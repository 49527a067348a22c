// The printer section of the technician area over the settings page in the shell: found printers with
// a print's status, a scan under way, the section switched off, and the profile dropdown open. The scan
// probes nothing: the section's prober answers from a fixed table of hosts.

#include "main_window_setup.h"
#include "screens/settings/sections/printer_section.h"
#include "screens/settings/sections/technician_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "shot_scenario.h"
#include "support/scoped_settings_page_environment.h"
#include "support/technician_sub_tab.h"
#include "utils/kordal_error.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<std::optional<QString>> shotLocalAddress() {
    co_return u"192.168.1.20"_s;
}

QCoro::Task<std::optional<ScanResult>> tableAnswer(QString host) {
    if (host == u"192.168.1.50"_s)
        co_return ScanResult{.ip = host, .responseMs = 12};
    if (host == u"192.168.1.87"_s)
        co_return ScanResult{.ip = host, .responseMs = 31};
    co_return std::nullopt;
}

// While held, hosts past .100 do not answer, so the picture shows the scan two batches in; the hold
// ends with the window, so nothing is left waiting once it closes.
bool scanHeld = false;

QCoro::Task<std::optional<ScanResult>> heldAnswer(QString host) {
    if (host.section(u'.', 3).toInt() > 100) {
        while (scanHeld)
            co_await QCoro::sleepFor(1ms);
    }
    co_return std::nullopt;
}

template<typename Condition> void waitUntil(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 10000))
        throw KordalError(what);
}

// The shell with its settings page loaded on the technician tab, the printer stored as given.
QCoro::Task<std::unique_ptr<KordalMainApp>> printerPage(bool enabled, NetworkScanner::Prober prober,
                                                        QString ip = u"192.168.1.50"_s, int port = 9100) {
    const MainWindowSetup::Settings stored{{u"label_printer_enabled"_s, enabled},
                                           {u"label_printer_ip"_s, ip},
                                           {u"label_printer_port"_s, port},
                                           {u"label_printer_profile"_s, QString(u"sewoo"_s)}};
    co_await MainWindowSetup::resetWorld(stored);
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    shell->show();
    SettingsPageEnvironment &environment = SettingsPageEnvironment::current();
    environment.localAddress = shotLocalAddress;
    environment.printerProber = std::move(prober);
    QTest::mouseClick(shell->findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
    QTest::mouseMove(shell.get(), QPoint(shell->width() / 2, shell->height() - 1));
    auto *page = shell->findChild<SettingsScreen *>();
    if (!page)
        throw KordalError(u"the settings page did not open"_s);
    waitUntil([page] { return page->isLoaded(); }, u"the settings page never loaded"_s);
    if (!showTechnicianSubTab(*page, TechnicianTab::integrationsSubTab))
        throw KordalError(u"the technician area did not unlock"_s);
    // The section stands last in its sub-tab, scrolled to.
    auto *section = page->findChild<PrinterSection *>();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *integrations = page->findChild<QScrollArea *>(u"settings_integrations_sub_tab"_s);
    if (!integrations)
        throw KordalError(u"the Integrations sub-tab has no name"_s);
    integrations->verticalScrollBar()->setValue(section->mapTo(integrations->widget(), QPoint()).y());
    co_return std::move(shell);
}

// Two printers found, and a test print refused on the loopback (nothing listens on port 1); the page
// scrolled down so both show.
QCoro::Task<std::unique_ptr<QWidget>> found() {
    const ScopedSettingsPageEnvironment scoped;
    std::unique_ptr<KordalMainApp> shell = co_await printerPage(true, tableAnswer, u"127.0.0.1"_s, 1);
    auto *section = shell->findChild<PrinterSection *>();
    shell->findChild<QPushButton *>(u"printer_test_print"_s)->click();
    auto *status = shell->findChild<QLabel *>(u"printer_status"_s);
    waitUntil([status] { return !status->text().isEmpty(); }, u"the print never ended"_s);
    shell->findChild<QPushButton *>(u"printer_scan"_s)->click();
    waitUntil([section] { return !section->isScanning(); }, u"the scan never ended"_s);
    auto *area = shell->findChild<QScrollArea *>(u"settings_integrations_sub_tab"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> scanning() {
    const ScopedSettingsPageEnvironment scoped;
    scanHeld = true;
    std::unique_ptr<KordalMainApp> shell = co_await printerPage(true, heldAnswer);
    QObject::connect(shell.get(), &QObject::destroyed, [] { scanHeld = false; });
    shell->findChild<QPushButton *>(u"printer_scan"_s)->click();
    waitUntil([&shell] { return shell->findChild<QWidget *>(u"printer_scan_progress"_s)->isVisible(); },
              u"the scan never showed"_s);
    auto *section = shell->findChild<PrinterSection *>();
    const auto progressText = [section] {
        for (QLabel *label : section->findChildren<QLabel *>()) {
            if (label->text().startsWith(u"סורק... 100"_s))
                return true;
        }
        return false;
    };
    waitUntil(progressText, u"the scan never reached its third batch"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> switchedOff() {
    const ScopedSettingsPageEnvironment scoped;
    co_return co_await printerPage(false, tableAnswer);
}

QCoro::Task<std::unique_ptr<QWidget>> profileDropdown() {
    const ScopedSettingsPageEnvironment scoped;
    std::unique_ptr<KordalMainApp> shell = co_await printerPage(true, tableAnswer);
    shell->findChild<QComboBox *>(u"printer_profile"_s)->showPopup();
    co_return std::move(shell);
}

const bool registered = registerShotScenarios({
    {u"settings_printer_found"_s, found},
    {u"settings_printer_scanning"_s, scanning},
    {u"settings_printer_off"_s, switchedOff},
    {u"settings_printer_profile_open"_s, profileDropdown},
});

} // namespace
