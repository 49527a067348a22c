/*
 * Translates queued Hebrew texts into English and Arabic in the background and has the results
 * written to the ARB files. schedule() puts a text into the shared state and starts a timer; the
 * timer calls run(), which fetches the API key and starts runBatches(), and that passes one batch
 * at a time to translateAndWrite(). The outcome decides whether a batch is counted, given up or
 * put back at the front. Texts can join the queue while a batch is awaited, so queue() is asked
 * for the shared list at each use.
 */
#include "auto_translation_queue.h"

#include "database/item_database_service.h"
#include "preferences/preference_store.h"
#include "translation/ai_translation_service.h"
#include "translation/item_translation_service.h"
#include "translation/translation_environment.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QObject>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString queueWriter = u"ItemTranslationService: "_s;
// Must stay below queueWriter: objects at namespace scope in one source file are initialised in
// order of definition, and this one is built from the other.
const QString keyFailurePrefix = queueWriter + u"Error checking API key for auto-translation: "_s;

QList<AutoTranslationQueue::Entry> &queue() {
    return ItemTranslationService::sharedState().pendingTranslations;
}

QCoro::Task<> queuePause(std::chrono::milliseconds duration) {
    co_await TranslationEnvironment::current().wait(duration);
}

// The batch's translations into the language; empty after a console line when the request failed.
QCoro::Task<ArbEntries> translated(std::shared_ptr<AiTranslationService> service, QString apiKey,
                                   ArbEntries items, QString language) {
    // Stays empty when the request throws, so a failure in one language leaves the other
    // language's result usable.
    ArbEntries answer;
    try {
        answer = co_await service->translateBatch(apiKey, items, language);
        console(queueWriter + u"Translated "_s + QString::number(answer.size()) + u" items to "_s + language);
    } catch (const std::exception &error) {
        console(queueWriter + u"Error translating batch to "_s + language + u": "_s + errorText(error));
    }
    co_return answer;
}

} // namespace

void AutoTranslationQueue::schedule(const QString &key, const QString &hebrewText) {
    ItemTranslationState &state = ItemTranslationService::sharedState();
    state.pendingTranslations.append({{u"key"_s, key}, {u"text"_s, hebrewText}});
    // The timers have this object as their context: Qt does not call the lambda once the object is
    // destroyed, so destroying it cancels the timers still pending.
    if (!state.queueTimers)
        state.queueTimers = std::make_shared<QObject>();
    // A new text does not restart earlier timers. Of three texts queued close together, the first
    // timer's run takes all three, and the later timers find the queue running or empty and do
    // nothing.
    QTimer::singleShot(TranslationEnvironment::current().queueDelay, state.queueTimers.get(),
                       [] { detach(run(), keyFailurePrefix); });
}

QCoro::Task<> AutoTranslationQueue::run() {
    ItemTranslationState &state = ItemTranslationService::sharedState();
    if (state.queueRunning || state.pendingTranslations.isEmpty())
        co_return;
    // No co_await lies between the test above and this line, so a run started by another timer on
    // the same thread cannot slip in between.
    state.queueRunning = true;
    try {
        const std::optional<QString> apiKey = PreferenceStore::instance().getCredential(u"openai_api_key"_s);
        if (!apiKey || apiKey->isEmpty()) {
            console(queueWriter + u"No API key found, skipping auto-translation"_s);
            queue().clear();
        } else {
            std::shared_ptr<AiTranslationService> service =
                AiTranslationService::create(std::make_shared<ItemDatabaseService>(), nullptr);
            service->setApiKey(*apiKey);
            const int processed = co_await runBatches(service, *apiKey);
            console(queueWriter + u"Auto-translation completed: "_s + QString::number(processed) +
                    u" items processed"_s);
        }
    } catch (const std::exception &error) {
        console(keyFailurePrefix + errorText(error));
    }
    // Reached after success, a missing key and a caught exception alike; a co_return added above
    // it would leave the flag set and turn later runs away.
    ItemTranslationService::sharedState().queueRunning = false;
}

QCoro::Task<int> AutoTranslationQueue::runBatches(std::shared_ptr<AiTranslationService> service,
                                                  QString apiKey) {
    int processed = 0;
    while (!queue().isEmpty()) {
        // Taken off the queue before the first co_await, so texts scheduled meanwhile line up
        // behind it. With 45 waiting, the batches hold 20, 20 and 5.
        const QList<Entry> batch = queue().mid(0, batchSize);
        queue().remove(0, batch.size());
        if (batch.isEmpty())
            break;
        bool failed = false;
        try {
            const BatchOutcome outcome = co_await translateAndWrite(service, apiKey, batch);
            if (outcome == BatchOutcome::WriteFailed) {
                // The batch returns to the front and the loop ends, so it waits for a run started
                // by a later timer.
                queue() = batch + queue();
                break;
            }
            // A dropped batch is neither counted nor put back.
            if (outcome == BatchOutcome::Written)
                processed += int(batch.size());
            if (!queue().isEmpty())
                co_await queuePause(1s);
        } catch (const std::exception &error) {
            console(queueWriter + u"Error in batch translation: "_s + errorText(error));
            // C++ allows no co_await inside a catch handler, so the flag carries the failure out
            // to the pause below.
            failed = true;
        }
        if (failed) {
            queue() = batch + queue();
            co_await queuePause(5s);
        }
    }
    co_return processed;
}

QCoro::Task<AutoTranslationQueue::BatchOutcome>
AutoTranslationQueue::translateAndWrite(std::shared_ptr<AiTranslationService> service, QString apiKey,
                                        QList<Entry> batch) {
    ArbEntries items;
    for (const Entry &entry : std::as_const(batch))
        items.set(entry.value(u"key"_s), entry.value(u"text"_s));
    console(queueWriter + u"Translating batch of "_s + QString::number(batch.size()) + u" items ("_s +
            QString::number(queue().size()) + u" remaining)"_s);
    const ArbEntries english = co_await translated(service, apiKey, items, u"English"_s);
    co_await queuePause(500ms);
    const ArbEntries arabic = co_await translated(service, apiKey, items, u"Arabic"_s);
    // One language is enough to go on; the other is then handed over empty.
    if (english.isEmpty() && arabic.isEmpty())
        co_return BatchOutcome::Dropped;
    bool written = false;
    try {
        // Arabic goes first. Both arguments have the same type, so the compiler would not notice a
        // swap.
        co_await service->updateArbFilesFromHebrew(arabic, english);
        written = true;
    } catch (const std::exception &error) {
        console(queueWriter + u"Error updating ARB files for batch: "_s + errorText(error));
    }
    if (!written)
        co_return BatchOutcome::WriteFailed;
    console(queueWriter + u"Updated ARB files with batch translations ("_s + QString::number(english.size()) +
            u" EN, "_s + QString::number(arabic.size()) + u" AR)"_s);
    co_return BatchOutcome::Written;
}
