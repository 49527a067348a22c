/*
 * Runs passes that add missing Hebrew texts to the Hebrew item file, once at start, then on a
 * timer, and on demand. All three routes end in runPass, which turns a standard exception into a
 * result with an error text. Passes of one object share a busy flag, so a pass that meets a
 * running one is skipped, not queued.
 */
#include "arb_auto_sync_service.h"

#include "translation/ai_translation_service.h"
#include "translation/translation_environment.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "utils/scoped_count.h"
#include "utils/thread_checks.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString autoSyncWriter = u"ArbAutoSyncService: "_s;
// Counts across all instances, whereas the busy flag belongs to one.
int passesUnderWay = 0;
} // namespace

// Held by shared_ptr so that a suspended pass keeps its service and flag alive after the owning
// object is destroyed.
struct ArbAutoSyncService::Shared {
    std::shared_ptr<AiTranslationService> service;
    bool busy = false;
};

ArbAutoSyncService::ArbAutoSyncService(std::shared_ptr<DatabaseService> databaseService,
                                       std::shared_ptr<ItemDatabaseService> itemDatabaseService)
    : _shared(std::make_shared<Shared>(
          Shared{AiTranslationService::create(std::move(itemDatabaseService), std::move(databaseService))})) {
}

ArbAutoSyncService::~ArbAutoSyncService() = default;

void ArbAutoSyncService::startAutoSync() {
    Q_ASSERT(onMainThread());
    if (_timer) {
        console(autoSyncWriter + u"Auto-sync already running"_s);
        return;
    }
    const std::chrono::milliseconds interval = TranslationEnvironment::current().autoSyncInterval;
    // The cast drops part minutes: 90 seconds is logged as 1, while the timer still gets the full
    // interval.
    console(autoSyncWriter + u"Starting auto-sync with interval: "_s +
            QString::number(std::chrono::duration_cast<std::chrono::minutes>(interval).count()) +
            u" minutes"_s);
    detach(runPass(_shared), autoSyncWriter + u"Error in initial sync: "_s);
    _timer = std::make_unique<QTimer>();
    QObject::connect(_timer.get(), &QTimer::timeout, [shared = _shared] {
        detach(runPass(shared), autoSyncWriter + u"Error in periodic sync: "_s);
    });
    _timer->start(interval);
}

void ArbAutoSyncService::stopAutoSync() {
    if (!_timer)
        return;
    // This ends further ticks only; a pass already under way runs on to its end.
    _timer.reset();
    console(autoSyncWriter + u"Auto-sync stopped"_s);
}

QCoro::Task<SyncResult> ArbAutoSyncService::syncMissingItems() {
    return runPass(_shared);
}

int ArbAutoSyncService::runningPasses() {
    return passesUnderWay;
}

QCoro::Task<SyncResult> ArbAutoSyncService::runPass(std::shared_ptr<Shared> shared) {
    const ScopedCount counted(passesUnderWay);
    if (shared->busy) {
        console(autoSyncWriter + u"Sync already running, skipping"_s);
        co_return SyncResult{.error = u"Sync already running"_s};
    }
    // Set before the first co_await, so a pass started during the suspension sees it.
    shared->busy = true;
    console(autoSyncWriter + u"Starting sync of missing items..."_s);
    SyncResult result;
    try {
        const int added = co_await shared->service->syncHebrewArbWithDatabase();
        console(autoSyncWriter + u"Sync completed - %1 items added, 0 items translated"_s.arg(added));
        result = SyncResult{.itemsAdded = added, .success = true, .error = std::nullopt};
    } catch (const std::exception &error) {
        consoleFailure(u"ArbAutoSyncService"_s, u"Error syncing missing items: "_s, error);
        result = SyncResult{.error = errorText(error)};
    }
    shared->busy = false;
    co_return result;
}
