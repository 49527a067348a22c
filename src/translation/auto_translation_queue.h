#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class AiTranslationService;

// The Hebrew texts that harvesting added to the Hebrew item file, waiting to be translated into
// English and Arabic by the language model and written to the item files. The queue itself, its
// running flag and its timers live in the item translation service's shared state.
class AutoTranslationQueue {
public:
    using Entry = QHash<QString, QString>; // "key" and "text"
    static constexpr qsizetype batchSize = 20;

    // Appends the text and starts a one-shot timer of the environment's queue delay that runs the queue.
    static void schedule(const QString &key, const QString &hebrewText);

    // Translates the queue batch by batch until it is empty, a write of the translated files fails, or
    // there is no language-model key (which drops the queue). Does nothing while another run is under
    // way or when the queue is empty. Never fails: every failure is a console line. The key is read
    // from the credential store when the run starts and goes only to the language-model client.
    static QCoro::Task<> run();

private:
    enum class BatchOutcome { Written, Dropped, WriteFailed };

    static QCoro::Task<int> runBatches(std::shared_ptr<AiTranslationService> service, QString apiKey);
    static QCoro::Task<BatchOutcome> translateAndWrite(std::shared_ptr<AiTranslationService> service,
                                                       QString apiKey, QList<Entry> batch);
};
