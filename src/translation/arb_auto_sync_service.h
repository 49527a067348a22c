#pragma once

#include "translation/sync_result.h"

#include <QCoroTask>

#include <memory>

class AiTranslationService;
class DatabaseService;
class ItemDatabaseService;
class QTimer;

// Keeps the Hebrew item translation file filled with the texts of the item catalogue and of the stored
// orders: one sync pass at start and then one every auto-sync period of the translation environment
// (300 s). It never calls the language model. Main thread. The service may be destroyed while a pass
// runs; the pass still finishes.
class ArbAutoSyncService {
public:
    // Makes its own AiTranslationService over the two (no API key); starts nothing.
    ArbAutoSyncService(std::shared_ptr<DatabaseService> databaseService,
                       std::shared_ptr<ItemDatabaseService> itemDatabaseService);
    ~ArbAutoSyncService();
    ArbAutoSyncService(const ArbAutoSyncService &) = delete;
    ArbAutoSyncService &operator=(const ArbAutoSyncService &) = delete;

    // Starts a pass without waiting and the periodic timer; with a timer running already, only says so.
    void startAutoSync();
    // Stops the timer, when one runs; a pass already running finishes.
    void stopAutoSync();
    // True while the periodic timer exists.
    bool isRunning() const { return _timer != nullptr; }

    // One pass, unless one of this service is running: then the "Sync already running" result at once.
    // Never fails; a failed pass gives a result that says so.
    QCoro::Task<SyncResult> syncMissingItems();
    // The passes of every service under way, those of destroyed services included (tests wait for none).
    static int runningPasses();

private:
    struct Shared;
    static QCoro::Task<SyncResult> runPass(std::shared_ptr<Shared> shared);

    // Shared with running passes, which may outlive the service object.
    const std::shared_ptr<Shared> _shared;
    std::unique_ptr<QTimer> _timer;
};
