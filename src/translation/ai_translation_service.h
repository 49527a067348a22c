#pragma once

#include "arb/arb_document.h"
#include "translation/hebrew_text_collection.h"
#include "translation/translation_model_client.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DatabaseService;
class ItemDatabaseService;

// Complete English and Arabic maps: what translateExistingHebrewArbKeys wrote, or what
// translateHebrewArbToAllLanguages made for its caller to write.
struct TranslatedArbEntries {
    ArbEntries en;
    ArbEntries ar;
};

// Turns batches of Hebrew point-of-sale texts, keyed by their translation-file keys, into English or
// Arabic texts under the same keys by one chat-completions request each, and brings the results into the
// item translation files. The key is a secret: it travels only in the request's Authorization header and
// is replaced by "***" wherever an answer repeats it in a console line or an error text.
class AiTranslationService {
public:
    // The language model's production address (the translation environment's unless a test replaces
    // it), the endpoint path below it and the model every request names.
    static constexpr QStringView languageModelAddress = u"https://api.openai.com";
    static constexpr QStringView chatCompletionsPath = u"/v1/chat/completions";
    static constexpr QStringView defaultModel = u"gpt-4o-mini";
    // Entries sent in one request to the language model.
    static constexpr qsizetype batchSize = 100;

    AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                         std::shared_ptr<DatabaseService> databaseService, QUrl chatCompletionsUrl,
                         QString model);

    // The service every part of the program makes: the environment's chat-completions endpoint, the
    // default model, no key.
    static std::shared_ptr<AiTranslationService>
    create(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
           std::shared_ptr<DatabaseService> databaseService);

    void setApiKey(QString key) { _apiKey = std::move(key); }
    const std::optional<QString> &apiKey() const { return _apiKey; }
    const QUrl &chatCompletionsUrl() const { return _modelClient.chatCompletionsUrl(); }
    const QString &model() const { return _modelClient.model(); }

    // The translations of the batch, with two attempts (none more after a RetryRefusedError). An empty
    // key fails at once with "API key is required. Please set OpenAI API key.".
    QCoro::Task<ArbEntries> translateBatch(QString apiKey, ArbEntries items, QString targetLanguage);
    QCoro::Task<ArbEntries> _translateHebrewToLanguageWithRetry(QString apiKey, ArbEntries items,
                                                                QString targetLanguage, int maxRetries = 3);
    // One request with the given key (not the stored one). Every failure is written as "Error calling
    // AI API: " before it is passed on.
    QCoro::Task<ArbEntries> _translateHebrewToLanguage(QString apiKey, ArbEntries items,
                                                       QString targetLanguage);

    // The user message of a request; every line ends with a line feed.
    static QString _buildArbTranslationPrompt(const ArbEntries &items, const QString &targetLanguage);
    // The request body: compact JSON of the model, the system and user messages, "temperature": 0.3 and
    // a JSON-object answer format.
    static QByteArray _buildRequestBody(const QString &model, const QString &prompt);
    // The translations in an answer body of status 200 (TranslationModelClient::readAnswer).
    static ArbEntries _readTranslationAnswer(const QByteArray &body, const ArbEntries &items,
                                             const QString &targetLanguage, const QString &secret = {});
    static bool _isHebrewText(const QString &text);

    // The key part of an id: a leading "item_", else "item", dropped; then a trailing "_ta" in any case.
    static QString _normalizeIdToKey(const QString &id);
    // A leading "ללא:" (else "ללא") and then "+:" (else "+") dropped, trimming after each.
    static QString _stripModifierSymbolPrefixes(const QString &name);
    // The above, then each of "עם ", "רק ", "הרבה ", "בלי ", "בצד " dropped once, in that order.
    static QString _stripHebrewPrefixes(const QString &name);
    // The key part of a question name: spaces as "_", ":", "[" and "]" removed, other letters kept.
    static QString _questionKeyPart(QString name);

    // Merges the English map into the English item file and the Arabic map into the Arabic one (keys
    // normalised), checks the Arabic file and empties the look-up caches. Fails, after a console line,
    // when reading, parsing or writing a file fails; a file written before the failure stays written.
    QCoro::Task<> updateArbFilesFromHebrew(ArbEntries arabic, ArbEntries english);
    // Translates every Hebrew entry of the Hebrew item file that has no English or no Arabic text yet,
    // batch by batch, and writes both files. onProgress gets, before each batch, its step counted from 1
    // over the English and then the Arabic batches, and the number of all batches.
    QCoro::Task<TranslatedArbEntries>
    translateExistingHebrewArbKeys(QString apiKey, std::function<void(int, int)> onProgress);

    // Every point-of-sale text of the item catalogue (in pages of 1000) and, with an orders database, of
    // its stored items. Never fails: a catalogue page that cannot be read ends the catalogue with what
    // was read, an orders database that fails is written to the console and left out.
    QCoro::Task<HebrewTextCollection> collectItemsForTranslation();
    // One sync pass: collects, then in one job of the translation-file store migrates the Hebrew item
    // file's "_TA" keys and adds the collected Hebrew texts it lacks, writing it only when anything was
    // added. Gives that count. A file that is not strict UTF-8 or not a JSON object, or a failed write,
    // fails after a console line; the file then stays as it was.
    QCoro::Task<int> syncHebrewArbWithDatabase();

    // The number of new Hebrew texts of the order (its Order::toJson form) added to the Hebrew item
    // file, in one job of the translation-file store. Never fails: any failure (a file that is not
    // strict UTF-8 or not an object, an order of another shape, a failed write) writes its console line
    // and gives 0, with the file as it was.
    QCoro::Task<int> detectAndAddNewItemsFromOrder(Json order);

    // English and Arabic texts for every Hebrew entry of the Hebrew item file without a usable one: a
    // sync pass first, then batches of 100 with three attempts each, all English before the Arabic; a
    // batch that still fails is skipped. Each map holds the language file's entries under their base
    // keys with the new texts over them. Writes no file. Fails at once without an API key; a failed
    // sync pass or a missing or unreadable Hebrew file is passed on.
    QCoro::Task<TranslatedArbEntries> translateHebrewArbToAllLanguages();

    // The entries of the Hebrew item file, keys normalised (a later member whose key normalises to a
    // collected one replaces its value in its place). Fails, after a console line, when the file is
    // missing, unreadable or not a JSON object.
    QCoro::Task<ArbEntries> readHebrewArbFile();
    // The entries of the language's item file, as above. Never fails: a missing or unreadable file
    // gives an empty map after a console line.
    QCoro::Task<ArbEntries> readArbFile(QString languageCode);

private:
    // The requests translated batch by batch into the result, which keeps its text for a key whose batch
    // failed; beforeBatch runs before each batch.
    QCoro::Task<ArbEntries> _translateInBatches(QString apiKey, ArbEntries requests, QString language,
                                                ArbEntries result, std::function<void()> beforeBatch);

    std::shared_ptr<ItemDatabaseService> _itemDatabaseService;
    std::shared_ptr<DatabaseService> _databaseService;
    std::optional<QString> _apiKey;
    TranslationModelClient _modelClient;
};
