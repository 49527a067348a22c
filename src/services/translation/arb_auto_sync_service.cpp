/*
 * Holds shared ownership of two services and a running flag; starting or stopping only sets the
 * flag, so repeating either changes nothing.
 */
#include "arb_auto_sync_service.h"

ArbAutoSyncService::ArbAutoSyncService(std::shared_ptr<DatabaseService> databaseService,
                                       std::shared_ptr<ItemDatabaseService> itemDatabaseService)
    : _databaseService(std::move(databaseService))
    , _itemDatabaseService(std::move(itemDatabaseService)) {}

void ArbAutoSyncService::startAutoSync() {
    _running = true;
}

void ArbAutoSyncService::stopAutoSync() {
    _running = false;
}
