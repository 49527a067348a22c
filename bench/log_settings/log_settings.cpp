// Two figures of the log and settings services.
// - Appending to the application log when it already holds its 1000 entries, as it does after the first
//   hours of service: the display appends one entry for every untranslated text at every redraw.
// - Reading a table-capable setting through an attached settings service, one call after the other, as
//   the main screen and the settings screen do when they load their settings.
#include "database/database_service.h"
#include "preferences/preference_store.h"
#include "services/logs/log_service.h"
#include "settings/screen_settings_service.h"
#include "support/temporary_home.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

void benchmarkLog(PreferenceStore &store, QTextStream &out) {
    LogService log;
    const QString details =
        uR"({"type":"item","itemId":"item_1234","cleanId":"1234","itemName":"שניצל בצלחת","languageCode":"en"})"_s;
    const auto append = [&log, &details](int index) {
        log.addLog(u"warning"_s,
                   u"Missing translation for item: שניצל בצלחת (ID: %1, Language: en)"_s.arg(index), details,
                   u"translation"_s);
    };
    for (int i = 0; i < LogService::maxEntries; ++i)
        append(i);

    constexpr int appends = 50'000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < appends; ++i)
        append(i);
    const qint64 appendNanoseconds = clock.nsecsElapsed();

    clock.restart();
    store.flush();
    const qint64 writeNanoseconds = clock.nsecsElapsed();

    out << "addLog with a full 1000-entry log: " << qRound64(appends * 1e9 / double(appendNanoseconds))
        << " entries per second (target: at least 10000)\n";
    out << "writing the 1000-entry log file: " << QString::number(double(writeNanoseconds) / 1e6, 'f', 2)
        << " ms (at most once a second)\n";
}

// The time of each call, in nanoseconds. The preference store holds the full log by now, so attaching
// copies it into the settings table as a start of the program would.
QCoro::Task<std::vector<qint64>> timeAttachedGetter(int calls) {
    DatabaseService database;
    ScreenSettingsService settings;
    co_await settings.initialize(&database);
    co_await settings.setApiServerAuthEnabled(true);
    for (int i = 0; i < 100; ++i)
        co_await settings.getApiServerAuthEnabled();
    std::vector<qint64> times;
    times.reserve(std::size_t(calls));
    QElapsedTimer clock;
    for (int i = 0; i < calls; ++i) {
        clock.start();
        if (!co_await settings.getApiServerAuthEnabled())
            throw KordalError(u"the setting did not read back"_s);
        times.push_back(clock.nsecsElapsed());
    }
    co_await database.close();
    co_return times;
}

void benchmarkSettingsGetter(QTextStream &out) {
    constexpr int calls = 5'000;
    std::vector<qint64> times;
    QEventLoop loop;
    const auto run = [&]() -> QCoro::Task<> {
        try {
            times = co_await timeAttachedGetter(calls);
        } catch (const std::exception &error) {
            console(u"bench_log_settings: "_s + errorText(error));
        }
        loop.quit();
    };
    run();
    loop.exec();
    if (times.empty())
        return;
    const qint64 total = std::accumulate(times.cbegin(), times.cend(), qint64(0));
    std::sort(times.begin(), times.end());
    const auto milliseconds = [](qint64 nanoseconds) {
        return QString::number(double(nanoseconds) / 1e6, 'f', 3);
    };
    out << "getter of a table-capable key, attached service: " << qRound64(calls * 1e9 / double(total))
        << " calls per second, median " << milliseconds(times[times.size() / 2]) << " ms, 99th percentile "
        << milliseconds(times[times.size() * 99 / 100]) << " ms (target: median at most 1 ms)\n";
}

} // namespace

int main(int argc, char *argv[]) {
    // The orders database lands in <HOME>/Documents: a folder of the benchmark's own.
    const TemporaryHome home;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    const QTemporaryDir folder;
    PreferenceStore &store = PreferenceStore::resetInstance(folder.path());

    QTextStream out(stdout);
    benchmarkLog(store, out);
    benchmarkSettingsGetter(out);
    PreferenceStore::releaseInstance();
    return 0;
}
