// Appending to the application log when it already holds its 1000 entries, as it does after the first
// hours of service: the display appends one entry for every untranslated text at every redraw.
#include "services/log_service.h"
#include "services/preference_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kordal"_s);
    const QTemporaryDir folder;
    PreferenceStore &store = PreferenceStore::resetInstance(folder.path());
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

    QTextStream out(stdout);
    out << "addLog with a full 1000-entry log: " << qRound64(appends * 1e9 / double(appendNanoseconds))
        << " entries per second (target: at least 10000)\n";
    out << "writing the 1000-entry log file: " << QString::number(double(writeNanoseconds) / 1e6, 'f', 2)
        << " ms (at most once a second)\n";
    PreferenceStore::releaseInstance();
    return 0;
}
