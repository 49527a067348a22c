#pragma once

#include <memory>

class DatabaseService;
class ItemDatabaseService;

// The periodic sync of the translation files with the items met in orders. The sync itself comes with
// the translation subsystem; until then starting and stopping only mark the service running or not,
// and nothing is synced or written.
class ArbAutoSyncService {
public:
    // The sync will read the orders database and the item catalogue through these two.
    ArbAutoSyncService(std::shared_ptr<DatabaseService> databaseService,
                       std::shared_ptr<ItemDatabaseService> itemDatabaseService);

    void startAutoSync();
    void stopAutoSync();
    bool isRunning() const { return _running; }

private:
    const std::shared_ptr<DatabaseService> _databaseService;
    const std::shared_ptr<ItemDatabaseService> _itemDatabaseService;
    bool _running = false;
};
