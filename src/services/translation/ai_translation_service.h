#pragma once

#include "services/translation/arb_document.h"
#include "utils/json_helpers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DatabaseService;
class ItemDatabaseService;

// The complete English and Arabic maps that translateExistingHebrewArbKeys wrote.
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
    static constexpr const char *defaultModel = "gpt-4o-mini";

    AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                         std::shared_ptr<DatabaseService> databaseService, QUrl chatCompletionsUrl,
                         QString model);

    // The service every part of the program makes: the environment's chat-completions endpoint, the
    // model "gpt-4o-mini", no key.
    static std::shared_ptr<AiTranslationService>
    create(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
           std::shared_ptr<DatabaseService> databaseService);

    void setApiKey(QString key) { _apiKey = std::move(key); }
    const std::optional<QString> &apiKey() const { return _apiKey; }
    const QUrl &chatCompletionsUrl() const { return _chatCompletionsUrl; }
    const QString &model() const { return _model; }

    // The translations of the batch, with two attempts. An empty key fails at once with "API key is
    // required. Please set OpenAI API key.".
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
    // The translations in an answer body of status 200, with its console lines; batch keys the answer
    // left out are filled with their Hebrew text when it holds fewer entries than the batch. Members
    // whose key begins with "@" are ignored. Throws for an answer without usable content. The secret,
    // when not empty, is masked in every line and error text.
    static ArbEntries _readTranslationAnswer(const QByteArray &body, const ArbEntries &items,
                                             const QString &targetLanguage, const QString &secret = {});
    static bool _isHebrewText(const QString &text);

    // Merges the English map into the English item file and the Arabic map into the Arabic one (keys
    // normalised), checks the Arabic file and empties the look-up caches. Fails, after a console line,
    // when reading, parsing or writing a file fails; a file written before the failure stays written.
    QCoro::Task<> updateArbFilesFromHebrew(ArbEntries arabic, ArbEntries english);
    // Translates every Hebrew entry of the Hebrew item file that has no English or no Arabic text yet,
    // batch by batch, and writes both files. onProgress gets, before each batch, its step counted from 1
    // over the English and then the Arabic batches, and the number of all batches.
    QCoro::Task<TranslatedArbEntries>
    translateExistingHebrewArbKeys(QString apiKey, std::function<void(int, int)> onProgress);

    // The number of new item texts of the order (its stored JSON form) added to the Hebrew item
    // translation file. Never fails. Gives 0 and changes nothing until new-text detection comes.
    QCoro::Task<int> detectAndAddNewItemsFromOrder(Json order);

    // The entries of the Hebrew item file, keys normalised (a later member whose key normalises to a
    // collected one replaces its value in its place). Fails, after a console line, when the file is
    // missing, unreadable or not a JSON object.
    QCoro::Task<ArbEntries> readHebrewArbFile();
    // The entries of the language's item file, as above. Never fails: a missing or unreadable file
    // gives an empty map after a console line.
    QCoro::Task<ArbEntries> readArbFile(QString languageCode);

private:
    std::shared_ptr<ItemDatabaseService> _itemDatabaseService;
    std::shared_ptr<DatabaseService> _databaseService;
    std::optional<QString> _apiKey;
    QUrl _chatCompletionsUrl;
    QString _model;
};
