#include "item_card_services.h"

#include "database/sqlite_worker.h"
#include "utils/thread_checks.h"

#include <QCoreApplication>

namespace {
std::shared_ptr<ItemCardServices> held;
}

std::shared_ptr<ItemCardServices> ItemCardServices::shared() {
    Q_ASSERT(onMainThread());
    if (!held) {
        // The worker first: post routines run in the reverse order of their adding, so the holder is
        // released before the worker stops.
        SqliteWorker::instance();
        held = std::make_shared<ItemCardServices>();
        qAddPostRoutine([] { held.reset(); });
    }
    return held;
}
