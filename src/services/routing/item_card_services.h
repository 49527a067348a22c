#pragma once

#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/printer_database_service.h"

#include <memory>

// The database services that every item card of the enlarged ticket and its routing overview share:
// the orders database (for the stored routing names), the item catalogue and the printers list. Made
// at the first use and kept for the process; so no card or opening of the overview leaves handles of
// its own behind. Work that runs takes a share, so a card may go while its look-up runs.
//
// The one holder lets go of the services while the application object goes, before the SQLite worker
// stops: nothing of theirs is left to reach the worker after it. Main thread only.
class ItemCardServices {
public:
    // The process's one holder, made at its first use (with the application object alive).
    static std::shared_ptr<ItemCardServices> shared();

    DatabaseService orders;
    ItemDatabaseService catalogue;
    PrinterDatabaseService printers;
};
