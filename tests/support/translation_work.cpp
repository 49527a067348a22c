/*
 * Polls the translation services' shared state while events are processed, until it is idle or the
 * deadline passes.
 */
#include "translation_work.h"

#include "translation/arb_auto_sync_service.h"
#include "translation/item_translation_service.h"

#include <QTest>

namespace {

// The conditions must hold together in one poll, since one kind of work may start another.
bool translationIdle() {
    const ItemTranslationState &state = ItemTranslationService::sharedState();
    return ItemTranslationService::runningAdditions() == 0 && ArbAutoSyncService::runningPasses() == 0 &&
           !state.loading && !state.queueRunning;
}

} // namespace

bool waitForTranslationWork(std::chrono::milliseconds deadline) {
    return QTest::qWaitFor(translationIdle, int(deadline.count()));
}
