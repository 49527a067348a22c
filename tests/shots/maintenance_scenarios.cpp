// The maintenance tools of the technician area over the settings page in the shell: the section, and
// each tool's dialog as it opens. The section stands where the technician tab's body is.

#include "main_window_setup.h"
#include "screens/settings/sections/maintenance_section.h"
#include "screens/settings/settings_screen.h"
#include "shot_scenario.h"
#include "utils/kordal_error.h"
#include "widgets/awaitable_dialog.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The shell with its settings page loaded on the technician tab, whose body is the section.
QCoro::Task<std::unique_ptr<KordalMainApp>> maintenancePage() {
    co_await MainWindowSetup::resetWorld();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    shell->show();
    QTest::mouseClick(shell->findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
    auto *page = shell->findChild<SettingsScreen *>();
    if (!page || !QTest::qWaitFor([page] { return page->isLoaded(); }, 10000))
        throw KordalError(u"the settings page never loaded"_s);
    auto *bodies = page->findChild<QStackedWidget *>(u"settings_tab_bodies"_s);
    QWidget *placeholder = bodies->widget(SettingsScreen::technicianTab);
    bodies->removeWidget(placeholder);
    placeholder->deleteLater();
    bodies->insertWidget(SettingsScreen::technicianTab, new MaintenanceSection(page, bodies));
    page->findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::technicianTab);
    // The pointer rests away from every control, so nothing shows hovered.
    QTest::mouseMove(shell.get(), QPoint(shell->width() / 2, shell->height() - 1));
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> section() {
    co_return co_await maintenancePage();
}

// The tool's button pressed, until its dialog (named after the button, as the scenario) shows.
ShotScenario dialogScenario(const QString &button) {
    const QString dialogName = button + u"_dialog"_s;
    return {dialogName, [button, dialogName]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                std::unique_ptr<KordalMainApp> shell = co_await maintenancePage();
                shell->findChild<QAbstractButton *>(button)->click();
                const bool shown = QTest::qWaitFor(
                    [&] {
                        auto *dialog = shell->findChild<AwaitableDialog *>(dialogName);
                        return dialog && dialog->isVisible();
                    },
                    10000);
                if (!shown)
                    throw KordalError(u"the dialog was never shown"_s);
                co_return std::move(shell);
            }};
}

const bool registered = registerShotScenarios({
    {u"maintenance_section"_s, section},
    dialogScenario(u"maintenance_mark_all"_s),
    dialogScenario(u"maintenance_clean"_s),
    dialogScenario(u"maintenance_reset"_s),
});

} // namespace
