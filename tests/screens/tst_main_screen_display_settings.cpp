/*
 * Checks a settings snapshot that one load call gathers from two services: it must equal a
 * default-built one when nothing is stored, carry each stored value into its own field, and fail
 * as a whole when a read fails. Qt Test runs init() and cleanup() around each test, so every test
 * gets its own store and services. The test bodies are coroutines driven to their end by
 * runCoroutine(), because both the setters and the load have to be awaited.
 */
#include "screens/main_screen_display_settings.h"

#include "database/database_service.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "support/coro_test.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QDir>
#include <QFile>

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestMainScreenDisplaySettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The store is created before the services and released after them, so it is in place for
        // as long as either service lives.
        _preferences = std::make_unique<TemporaryPreferenceStore>();
        _display = std::make_shared<DisplaySettingsService>();
        _screen = std::make_shared<ScreenSettingsService>();
    }

    void cleanup() {
        _display.reset();
        _screen.reset();
        _preferences.reset();
    }

    // The screen shows these before its first load; they must be what the settings give when nothing
    // is stored, or the first load would change the tickets for no reason.
    void defaultsAreTheSettingsDefaults() {
        runCoroutine([this]() -> QCoro::Task<> {
            const MainScreenDisplaySettings loaded =
                co_await MainScreenDisplaySettings::load(_display, _screen);
            CO_COMPARE(loaded, MainScreenDisplaySettings{});
        });
    }

    void readsEachSettingFromItsService() {
        // The captured this lives in the lambda object, not in the coroutine frame, so the lambda
        // must stay alive until the coroutine has finished.
        runCoroutine([this]() -> QCoro::Task<> {
            co_await _display->setColumns(3);
            // The fraction matters: a row height cut to a whole number on the way would come back
            // as 250 and fail the comparison.
            co_await _display->setRowHeight(250.5);
            co_await _display->setStatusMode(u"ready"_s);
            const QStringList redWords{u"חריף"_s};
            co_await _display->setRedWords(redWords);
            co_await _display->setAllowCloseOrderWithoutReadyItems(true);
            co_await _screen->setPromoteUpdatedOrdersToTop(false);
            co_await _screen->setCustomerOrderUpdatesEnabled(true);
            co_await _screen->setLabelPrinterProfile(u"xprinter"_s);
            co_await _screen->setLabelPrinterCodepage(17);
            co_await _screen->setLabelPrinterCopies(2);
            co_await _screen->setPrintSingleRukOnItemTap(true);
            const MainScreenDisplaySettings loaded =
                co_await MainScreenDisplaySettings::load(_display, _screen);
            CO_COMPARE(loaded.gridColumns, 3);
            CO_COMPARE(loaded.rowHeight, 250.5);
            CO_COMPARE(loaded.statusMode, u"ready"_s);
            CO_COMPARE(loaded.redWords, redWords);
            CO_VERIFY(loaded.allowCloseOrderWithoutReadyItems);
            CO_VERIFY(!loaded.promoteUpdatedOrdersToTop);
            CO_VERIFY(loaded.customerOrderUpdatesEnabled);
            CO_VERIFY(loaded.printSingleRukOnItemTap);
            // The printer values are checked through printerConfig(), so this covers both reading
            // them and handing them on to the printer.
            const PrinterConfig printer = loaded.printerConfig();
            CO_COMPARE(printer.profileId, u"xprinter"_s);
            CO_COMPARE(printer.codepage, 17);
            CO_COMPARE(printer.copies, 2);
        });
    }

    // One failing read fails the whole load, after every read has ended (each writes into the result).
    void oneFailingReadFailsTheLoad() {
        const QString documents = Paths::documents();
        const QString blocker = Paths::join(documents, {u"ruk_orders_central"_s});
        // Opening a file for writing does not create its parent directories, so the folder has to
        // exist first.
        QDir().mkpath(documents);
        // A directory left at this path would make the open() below fail; if there is none, this
        // does nothing.
        QDir(blocker).removeRecursively();
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        runCoroutine([this]() -> QCoro::Task<> {
            DatabaseService database;
            // Only the display service gets the database here; the screen service stays as in the
            // other tests, so just one side of the load is set up to fail.
            co_await _display->initialize(&database);
            // Stays empty if the load throws nothing, and then the contains() check below fails
            // too.
            QString failure;
            try {
                co_await MainScreenDisplaySettings::load(_display, _screen);
            } catch (const KordalError &error) {
                failure = error.message();
            }
            CO_VERIFY2(failure.contains(u"ruk_orders_central"_s), qPrintable(failure));
        });
        // The plain file must not stay behind, since it occupies the path for whatever runs next.
        QFile::remove(blocker);
    }

private:
    std::unique_ptr<TemporaryPreferenceStore> _preferences;
    std::shared_ptr<DisplaySettingsService> _display;
    std::shared_ptr<ScreenSettingsService> _screen;
};

// The class has Q_OBJECT inside a .cpp file, so the .moc include has to follow it; without it the
// meta-object code is missing at link time.
KORDAL_TEST_MAIN(TestMainScreenDisplaySettings)
#include "tst_main_screen_display_settings.moc"
