/*
 * Translates Hebrew menu texts into English and Arabic through a chat-completions endpoint and
 * keeps the item ARB files up to date. Texts are collected from the catalogue and the stored
 * orders into the Hebrew file, read back from it, cut into batches and sent; the answers are laid
 * over the existing translations. File work runs as jobs on the TranslationFileStore, and the
 * coroutines await those jobs as well as the requests. In bulk runs a batch that fails is logged
 * and left out, so one bad batch does not end the run.
 */
#include "ai_translation_service.h"

#include "database/database_service.h"
#include "database/item_database_service.h"
#include "database/sqlite_connection.h"
#include "translation/arb_key_validator.h"
#include "translation/bulk_translation_plan.h"
#include "translation/hebrew_arb_sync.h"
#include "translation/item_translation_service.h"
#include "translation/order_text_detection.h"
#include "translation/translation_environment.h"
#include "translation/translation_file_store.h"
#include "translation/translation_http.h"
#include "translation/translation_paths.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/prefix_counts.h"
#include "utils/retry_with_backoff.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString aiWriterName = u"AiTranslationService"_s;
// Built from aiWriterName, so it must stay below it: constants of one source file are initialised
// in the order they are written.
const QString aiWriter = aiWriterName + u": "_s;
const QString missingKeyMessage = u"API key is required. Please set OpenAI API key."_s;
const QString systemMessage =
    u"You are a professional translator specializing in restaurant and food service terminology. "
    "Translate all items accurately while maintaining the context of a restaurant menu. Return a JSON "
    "object where keys are the original keys and values are the translations."_s;
// Rows per page of the catalogue and of the stored items.
constexpr qint64 pageSize = 1000;
constexpr int bulkAttempts = 3;

// The entries in file order: "@" members and values that are not texts skipped, keys normalised.
ArbEntries collectEntries(const ArbDocument &document, const QString &skippedKeyLine) {
    ArbEntries entries;
    entries.reserve(document.size());
    for (const auto &[key, value] : document) {
        if (key.startsWith(u'@') || !value.is_string())
            continue;
        if (const std::optional<QString> normalized = ArbKeyValidator::validateAndNormalizeKey(key))
            entries.set(*normalized, toQString(value));
        else
            console(skippedKeyLine + key);
    }
    return entries;
}

// The text with every occurrence of the secret replaced, so an answer that repeats the key never
// carries it into a console line or an error text.
QString masked(QString text, const QString &secret) {
    // Replacing an empty string would make QString insert the stars around each character, so an
    // empty secret leaves the text as it is.
    if (!secret.isEmpty())
        text.replace(secret, u"***"_s);
    return text;
}

// A pasted key with a line break in it would split the header; it is refused before connecting, in
// words that do not show it.
void requireUsableKey(const QString &key) {
    // Covers the codes below 0x20 and the delete character 0x7F. A key pasted with a trailing line
    // break holds 0x0A and is refused; ordinary spaces pass.
    const bool control = std::any_of(key.cbegin(), key.cend(),
                                     [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    if (control)
        throw KordalError(u"The API key holds a control character (such as a line break); enter it again "
                          "without it"_s);
}

// Backslashes must be doubled first. Were quotes escaped before them, the backslash just added in
// front of a quote would itself be doubled and the quote would again end the string.
QString promptText(QString text) {
    text.replace(u'\\', u"\\\\"_s);
    text.replace(u'"', u"\\\""_s);
    text.replace(u'\n', u"\\n"_s);
    text.replace(u'\r', u"\\r"_s);
    return text;
}

// Whole seconds are shown as seconds, anything else in milliseconds: 60000 becomes "60 seconds"
// and 1500 becomes "1500 ms".
QString durationText(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0)
        return QString::number(duration.count() / 1000) + u" seconds"_s;
    return QString::number(duration.count()) + u" ms"_s;
}

// The content of the first choice's message; none when a member on the way is missing or null. Any
// other shape fails with what was met.
std::optional<Json> answerContent(const QByteArray &body) {
    ArbDocumentCodec::requireUtf8(body);
    const ArbDocument envelope = ArbDocumentCodec::parse(body);
    const Json *choices = envelope.find(u"choices"_s);
    // Returning none makes _readTranslationAnswer() report that no content was received, while a
    // member of the wrong type throws a FormatError that names it. The two cases stay apart for
    // whoever reads the log.
    if (!choices || choices->is_null())
        return std::nullopt;
    if (!choices->is_array())
        throw FormatError(u"The answer's \"choices\" member is not a list"_s);
    // Must precede front(), which is undefined on an empty list.
    if (choices->empty())
        throw FormatError(u"The answer's \"choices\" list is empty"_s);
    const Json &first = choices->front();
    if (first.is_null())
        return std::nullopt;
    if (!first.is_object())
        throw FormatError(u"The answer's first choice is not an object"_s);
    const auto message = first.find("message");
    if (message == first.end() || message->is_null())
        return std::nullopt;
    if (!message->is_object())
        throw FormatError(u"The answer's message is not an object"_s);
    const auto content = message->find("content");
    if (content == message->end() || content->is_null())
        return std::nullopt;
    return *content;
}

// The JSON object of the content, with the second, lenient try.
ArbDocument parseContent(const std::string &content, const QString &secret) {
    // Built from pointer and length, so a zero byte inside the content does not cut it short.
    const QByteArray bytes(content.data(), qsizetype(content.size()));
    try {
        return ArbDocumentCodec::parse(bytes);
    } catch (const std::exception &error) {
        console(masked(aiWriter + u"Error parsing JSON content: "_s + errorText(error), secret));
        console(masked(aiWriter + u"Content preview: "_s + QString::fromUtf8(bytes).left(200), secret));
    }
    try {
        // Decoding replaces malformed UTF-8 sequences with the replacement character, and encoding
        // again gives valid UTF-8. This rescues content with damaged bytes; a plain JSON syntax
        // error survives the round trip and fails a second time.
        ArbDocument document = ArbDocumentCodec::parse(QString::fromUtf8(bytes).toUtf8());
        console(aiWriter + u"Successfully parsed with allowMalformed"_s);
        return document;
    } catch (const std::exception &error) {
        console(
            masked(aiWriter + u"Failed to parse even with allowMalformed: "_s + errorText(error), secret));
        // Goes on to the catch in _translateHebrewToLanguage(), which masks the key before the
        // failure leaves the service.
        throw;
    }
}

// Uses the same baseKey() that names the sources in translateExistingHebrewArbKeys(), so results
// and sources go by the same keys.
ArbEntries byBaseKey(const ArbEntries &entries) {
    ArbEntries result;
    result.reserve(entries.size());
    for (const auto &[key, text] : entries)
        result.set(BulkTranslationPlan::baseKey(key), text);
    return result;
}

// Keeps the order of the entries and opens a new batch when there is none yet or the last one is
// full. With a batchSize of 50, for example, 120 entries would give batches of 50, 50 and 20. No
// entries give no batches, so no request is sent.
std::vector<ArbEntries> batchesOf(const ArbEntries &entries) {
    std::vector<ArbEntries> batches;
    for (const auto &[key, text] : entries) {
        if (batches.empty() || batches.back().size() == AiTranslationService::batchSize)
            batches.emplace_back();
        batches.back().set(key, text);
    }
    return batches;
}

// One page of the orders database's stored items, read after the row id, its metadata decoded here on
// the worker so the event loop only merges the page's small lists.
struct StoredItemsPage {
    HebrewTextCollection texts;
    qint64 lastRow = 0;
    qsizetype rows = 0;
};

// Pages go by row id rather than by offset: each page then starts where the last one ended instead of
// stepping over every row before it, and a row written meanwhile cannot shift a page.
StoredItemsPage storedItemsPage(SqliteConnection &sqlite, qint64 afterRow) {
    SqliteStatement statement = sqlite.prepare(
        u"SELECT rowid, item_code, name, metadata FROM items WHERE rowid > ? ORDER BY rowid LIMIT ?"_s);
    statement.bindAll({afterRow, pageSize});
    StoredItemsPage page;
    // An empty page hands back the position it was given, so the cursor never jumps back to the
    // start of the table.
    page.lastRow = afterRow;
    while (statement.step()) {
        // Counts the rows read rather than the texts found, because the caller compares this
        // number with pageSize to learn whether more rows may follow.
        ++page.rows;
        page.lastRow = statement.value(0).integer().value_or(page.lastRow);
        const QString metadataText = statement.value(3).text().value_or(QString());
        // Stays a null value when the column is empty or cannot be used; the item's code and name
        // are still collected.
        Json metadata;
        if (!metadataText.isEmpty()) {
            try {
                metadata = parseJson(metadataText);
                // Valid JSON of another shape, such as a list, is thrown into the catch below so
                // that it is logged and handled like a syntax error.
                if (!metadata.is_object())
                    throw FormatError(u"The metadata is not a JSON object"_s);
            } catch (const std::exception &error) {
                console(aiWriter + u"Error parsing metadata: "_s + errorText(error));
                // Needed for the case where parsing succeeded but gave no object: the variable
                // then already holds the unwanted value.
                metadata = Json();
            }
        }
        page.texts.addStoredItem(statement.value(1).text().value_or(QString()),
                                 statement.value(2).text().value_or(QString()), metadata);
    }
    return page;
}

// Division rounded up, which has to agree with batchesOf() for the progress total to be right.
// With a batchSize of 50, 120 entries give (120 + 49) / 50 = 3, and none give 0.
int batchCount(qsizetype entries) {
    return int((entries + AiTranslationService::batchSize - 1) / AiTranslationService::batchSize);
}

// The English merge: "@" members first, keys as they come, equal values not counted. Store thread.
int mergeEnglish(const QString &path, const ArbEntries &english) {
    ArbDocument merged;
    if (TranslationFileStore::fileExists(path)) {
        // If this read throws, the merge ends before anything is written, so a damaged file is not
        // replaced by one that holds just the new entries.
        const ArbDocument file = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        merged.reserve(file.size() + english.size());
        for (const auto &[key, value] : file) {
            if (key.startsWith(u'@'))
                merged.set(key, value);
        }
        for (const auto &[key, value] : file) {
            if (!key.startsWith(u'@'))
                merged.set(key, value);
        }
    } else {
        merged.set(u"@@locale"_s, "en");
    }
    int added = 0;
    PrefixCounts counts({u"subitem"_s, u"ingredient"_s, u"modifier"_s});
    for (const auto &[key, text] : english) {
        // Counted before the comparison below, so the console line covers the entries handed in,
        // while the return value covers those that changed the document. Ten ingredients of which
        // eight are already present are logged as 10 and returned as 2.
        counts.add(key);
        const Json *present = merged.find(key);
        // A member that is present but not a text counts as different and is overwritten.
        if (present && present->is_string() && toQString(*present) == text)
            continue;
        merged.set(key, ArbDocumentCodec::jsonText(text));
        ++added;
    }
    console(aiWriter +
            u"Added to English ARB: %1 sub-items, %2 ingredients, %3 modifiers"_s.arg(counts[u"subitem"_s])
                .arg(counts[u"ingredient"_s])
                .arg(counts[u"modifier"_s]));
    TranslationFileStore::writeFile(path, merged, TranslationFileStore::Format::Unicode);
    return added;
}

// Reads the written Arabic file back and shows a sample; never fails. Store thread.
void verifyArabic(const QString &path) {
    // The file has been written by the time this runs, so a failed read-back is just a console
    // warning and mergeArabic() still returns its count.
    try {
        const ArbDocument written = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        std::optional<QString> sample;
        for (const auto &[key, value] : written) {
            if (key == u"@@locale"_s || !value.is_string())
                continue;
            if (QString text = toQString(value); ArbKeyValidator::holdsArabic(text)) {
                sample = std::move(text);
                break;
            }
        }
        console(aiWriter + u"Verified Arabic ARB file encoding - "_s + QString::number(written.size()) +
                u" entries"_s);
        if (sample)
            console(aiWriter + u"Sample Arabic value from file: "_s + *sample);
        else
            console(aiWriter + u"Warning - no Arabic characters found in saved file"_s);
    } catch (const std::exception &error) {
        console(aiWriter + u"Warning - could not verify Arabic ARB file encoding: "_s + errorText(error));
    }
}

// The Arabic merge: keys normalised, every entry counted. Store thread.
int mergeArabic(const QString &path, const ArbEntries &arabic) {
    ArbDocument merged;
    if (TranslationFileStore::fileExists(path)) {
        // The file's own keys are normalised as well, so that an older spelling of a key meets the
        // incoming normalised one instead of remaining beside it.
        merged = ArbKeyValidator::filterAndNormalizeKeys(
            ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path)));
    } else {
        merged.set(u"@@locale"_s, "ar");
    }
    int added = 0;
    PrefixCounts counts({u"subitem"_s, u"ingredient"_s, u"modifier"_s, u"comment"_s});
    for (const auto &[key, text] : arabic) {
        // The prefix is counted before the key is checked, so the console totals include entries
        // skipped as invalid; the returned number does not.
        counts.add(key);
        const std::optional<QString> normalized = ArbKeyValidator::validateAndNormalizeKey(key);
        if (!normalized) {
            console(aiWriter + u"Skipping invalid Arabic translation key: "_s + key);
            continue;
        }
        merged.set(*normalized, ArbDocumentCodec::jsonText(text));
        ++added;
    }
    console(aiWriter + u"Added to Arabic ARB: %1 sub-items, %2 ingredients, %3 modifiers, %4 comments"_s
                           .arg(counts[u"subitem"_s])
                           .arg(counts[u"ingredient"_s])
                           .arg(counts[u"modifier"_s])
                           .arg(counts[u"comment"_s]));
    TranslationFileStore::writeFile(path, merged, TranslationFileStore::Format::Unicode);
    verifyArabic(path);
    return added;
}

} // namespace

AiTranslationService::AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                                           std::shared_ptr<DatabaseService> databaseService,
                                           QUrl chatCompletionsUrl, QString model)
    : _itemDatabaseService(std::move(itemDatabaseService))
    , _databaseService(std::move(databaseService))
    , _chatCompletionsUrl(std::move(chatCompletionsUrl))
    , _model(std::move(model)) {}

// The address is taken from the environment once and kept in the service, unlike the timeout,
// which each request reads afresh.
std::shared_ptr<AiTranslationService>
AiTranslationService::create(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                             std::shared_ptr<DatabaseService> databaseService) {
    return std::make_shared<AiTranslationService>(std::move(itemDatabaseService), std::move(databaseService),
                                                  TranslationEnvironment::current().chatCompletionsUrl(),
                                                  defaultModel.toString());
}

QCoro::Task<ArbEntries> AiTranslationService::translateBatch(QString apiKey, ArbEntries items,
                                                             QString targetLanguage) {
    // Checked ahead of the retry wrapper, so a missing key fails at once instead of being tried
    // again. Other failures that outlast the retries reach the caller, whereas
    // _translateInBatches() logs them and moves on.
    if (apiKey.isEmpty())
        throw KordalError(missingKeyMessage);
    co_return co_await _translateHebrewToLanguageWithRetry(std::move(apiKey), std::move(items),
                                                           std::move(targetLanguage), 2);
}

QCoro::Task<ArbEntries> AiTranslationService::_translateHebrewToLanguageWithRetry(QString apiKey,
                                                                                  ArbEntries items,
                                                                                  QString targetLanguage,
                                                                                  int maxRetries) {
    // Each attempt gets its own copies of the arguments, because the called coroutine takes them
    // by value and may consume them. The service itself is captured as a bare pointer and must
    // therefore outlive the task.
    const auto attempt = [this, apiKey, items, targetLanguage] {
        return _translateHebrewToLanguage(apiKey, items, targetLanguage);
    };
    co_return co_await retryWithBackoff(attempt, maxRetries, aiWriterName, &TranslationEnvironment::pause);
}

QCoro::Task<ArbEntries> AiTranslationService::_translateHebrewToLanguage(QString apiKey, ArbEntries items,
                                                                         QString targetLanguage) {
    // Failures are carried out of the try block so that a refused key, a network error, a bad
    // status and an unreadable answer all pass the same masking and logging below.
    std::exception_ptr failure;
    QString failureText;
    try {
        requireUsableKey(apiKey);
        const TranslationEnvironment &environment = TranslationEnvironment::current();
        const QByteArray body = _buildRequestBody(_model, _buildArbTranslationPrompt(items, targetLanguage));
        TranslationHttp::Request request;
        request.method = QByteArrayLiteral("POST");
        request.url = _chatCompletionsUrl;
        request.headers = {
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")},
            {QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8()}};
        request.body = body;
        // With redirects off, the bearer key is not sent on to an address other than the
        // configured one.
        request.redirects = TranslationHttp::Redirects::Never;
        request.timeout = environment.modelTimeout;
        request.timeoutMessage =
            u"No answer from the translation API within "_s + durationText(environment.modelTimeout);
        const TranslationHttpAnswer answer = co_await TranslationHttp::send(std::move(request));
        // Nothing but 200 counts as success; other codes, including the rest of the 2xx range, end
        // as an API error with the body in its text.
        if (answer.status == 200)
            co_return _readTranslationAnswer(answer.body, items, targetLanguage, apiKey);
        // Masked before it is used, since the server may repeat the key in its error text and this
        // string goes both to the console and into the exception.
        const QString text = masked(QString::fromUtf8(answer.body), apiKey);
        const QString status = QString::number(answer.status);
        console(aiWriter + u"API error "_s + status + u": "_s + text);
        // Caught by the handler just below, so an API error appears on the console twice: with its
        // body above and as a failed call further down.
        throw KordalError(u"Translation API error: "_s + status + u" - "_s + text);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = errorText(error);
    }
    const QString shown = masked(failureText, apiKey);
    console(aiWriter + u"Error calling AI API: "_s + shown);
    // Masking changed nothing, so the original exception goes on with its own type and details.
    if (shown == failureText)
        std::rethrow_exception(failure);
    // The error itself repeated the key: pass on the same kind of failure without it.
    try {
        std::rethrow_exception(failure);
    } catch (const KordalError &error) {
        // The kind is carried over so that callers can still tell the failures apart; exceptions
        // of other types become a plain KordalError below.
        throw KordalError(masked(error.message(), apiKey), error.kind());
    } catch (...) {
        throw KordalError(shown);
    }
}

QString AiTranslationService::_buildArbTranslationPrompt(const ArbEntries &items,
                                                         const QString &targetLanguage) {
    const QString &l = targetLanguage;
    QString prompt;
    // An estimate that spares repeated growth while lines are appended: 10 items reserve 2300
    // characters. A longer prompt still works and merely reallocates.
    prompt.reserve(1500 + items.size() * 80);
    const auto line = [&prompt](const QString &text) {
        prompt += text;
        prompt += u'\n';
    };
    line(u"Translate the following restaurant menu items and related terms from Hebrew to "_s + l + u'.');
    line(u"This includes:"_s);
    line(u"- Regular menu items (keys starting with \"item\")"_s);
    line(u"- Sub-items/modifiers (keys starting with \"subitem\" or \"modifier\")"_s);
    line(u"- Ingredients (keys starting with \"ingredient\")"_s);
    line(u"- Questions (keys starting with \"question\")"_s);
    line(u"- Comments/instructions (keys starting with \"comment\")"_s);
    line({});
    line(u"IMPORTANT NOTES:"_s);
    line(u"- Some text may contain mixed Hebrew and Arabic characters. Translate the Hebrew parts to "_s + l +
         u'.');
    line(u"- Preserve any Arabic text as-is (do not translate Arabic to "_s + l + u")."_s);
    line(u"- Maintain restaurant and food service context."_s);
    line(u"- Return a JSON object with the same keys and translated values."_s);
    line(u"- You must translate ALL items, including sub-items, ingredients, questions, and comments."_s);
    line(u"- Keep the exact same keys."_s);
    line({});
    line(u"Items to translate:"_s);
    line({});
    // One prompt line per entry. promptText() turns line breaks inside a text into visible
    // escapes, so a text of several lines cannot run into the next entry.
    for (const auto &[key, text] : items)
        line(u"  \""_s + key + u"\": \""_s + promptText(text) + u'"');
    line({});
    line(u"Return JSON in this format (keep the same keys, translate only the values):"_s);
    line(u"{"_s);
    // Lists the keys a second time with a placeholder value, which shows the model the exact shape
    // that parseContent() and the key lookup expect back.
    for (const auto &[key, text] : items)
        line(u"  \""_s + key + u"\": \"translated_value\","_s);
    line(u"}"_s);
    line({});
    line(u"CRITICAL: You must return ALL keys that were sent to you, including sub-items and ingredients. Do "
         "not skip any items."_s);
    line(u"CRITICAL: If text contains Arabic characters, preserve them as-is in the translation."_s);
    return prompt;
}

// The system message sets the role and the user message carries the prompt. Texts pass through
// jsonText() and the whole body through dumpJson(), so no JSON is put together by hand.
QByteArray AiTranslationService::_buildRequestBody(const QString &model, const QString &prompt) {
    const auto message = [](const char *role, const QString &content) {
        Json object = Json::object();
        object["role"] = role;
        object["content"] = ArbDocumentCodec::jsonText(content);
        return object;
    };
    Json body = Json::object();
    body["model"] = ArbDocumentCodec::jsonText(model);
    body["messages"] = Json::array({message("system", systemMessage), message("user", prompt)});
    body["temperature"] = 0.3;
    Json format = Json::object();
    // Asks for an answer that is one JSON object, which parseContent() relies on. OpenAI's API
    // accepts this mode only when the messages mention JSON; both texts do, and an edit to them
    // must keep the word.
    format["type"] = "json_object";
    body["response_format"] = std::move(format);
    return dumpJson(body);
}

ArbEntries AiTranslationService::_readTranslationAnswer(const QByteArray &body, const ArbEntries &items,
                                                        const QString &targetLanguage,
                                                        const QString &secret) {
    const std::optional<Json> content = answerContent(body);
    if (!content)
        throw KordalError(u"No translation content received from API"_s);
    if (!content->is_string())
        throw FormatError(u"The translation content is not a text"_s);
    // The content is a string that itself holds JSON, so the answer is parsed twice: the envelope
    // in answerContent() and the translations here.
    const ArbDocument translated = parseContent(content->get_ref<const std::string &>(), secret);

    ArbEntries result;
    result.reserve(std::max(translated.size(), items.size()));
    for (const auto &[key, value] : translated) {
        // No batch holds an "@" key; such a member could only overwrite a file's metadata.
        if (key.startsWith(u'@') || !value.is_string())
            continue;
        result.set(key, toQString(value));
    }

    // Compares with the language name as it goes into the prompt, not with a code: a caller
    // passing "ar" would get no samples.
    if (targetLanguage == u"Arabic"_s) {
        int shown = 0;
        for (const auto &[key, text] : result) {
            // Compares before counting up, so three entries are shown and the loop stops at the
            // fourth.
            if (shown++ == 3)
                break;
            console(masked(aiWriter + u"Sample Arabic translation: "_s + key + u" = "_s + text, secret));
            console(aiWriter + u"Contains Arabic characters: "_s +
                    (ArbKeyValidator::holdsArabic(text) ? u"true"_s : u"false"_s));
        }
    }

    PrefixCounts counts(
        {u"subitem"_s, u"ingredient"_s, u"modifier"_s, u"question"_s, u"item"_s, u"comment"_s});
    for (const auto &[key, text] : result)
        counts.add(key);
    console(aiWriter + u"Translated %1 items: %2 items, %3 sub-items, %4 ingredients, %5 modifiers, %6 "
                       "questions, %7 comments"_s.arg(result.size())
                           .arg(counts[u"item"_s])
                           .arg(counts[u"subitem"_s])
                           .arg(counts[u"ingredient"_s])
                           .arg(counts[u"modifier"_s])
                           .arg(counts[u"question"_s])
                           .arg(counts[u"comment"_s]));

    if (result.size() < items.size()) {
        QStringList missing;
        for (const auto &[key, text] : items) {
            if (!result.contains(key))
                missing.append(key);
        }
        // The summary names at most ten keys: with 12 missing it lists ten and adds dots, while
        // each of the 12 still gets its own line in the loop below.
        QString listed = missing.mid(0, 10).join(u", "_s);
        if (missing.size() > 10)
            listed += u"..."_s;
        console(masked(aiWriter + u"WARNING - "_s + QString::number(missing.size()) +
                           u" items were not translated by AI: "_s + listed,
                       secret));
        for (const QString &key : std::as_const(missing)) {
            // The missing keys were taken from items, so find() cannot return null here.
            result.set(key, *items.find(key));
            console(masked(aiWriter + u"Added missing translation for "_s + key + u" (keeping Hebrew text)"_s,
                           secret));
        }
    }
    return result;
}

bool AiTranslationService::_isHebrewText(const QString &text) {
    return ArbKeyValidator::holdsHebrew(text);
}

// Arabic comes first and English second. Both have the same type, so swapped arguments would
// compile and write each language into the other's file.
QCoro::Task<> AiTranslationService::updateArbFilesFromHebrew(ArbEntries arabic, ArbEntries english) {
    TranslationFileStore &store = TranslationFileStore::instance();
    std::exception_ptr failure;
    QString failureText;
    int added = 0;
    try {
        const auto englishJob = [path = TranslationPaths::itemFile(u"en"_s), english] {
            return mergeEnglish(path, english);
        };
        // Awaited before the Arabic job starts. If the Arabic merge then fails, the English file
        // has already been written and keeps its new entries.
        added += co_await store.run(englishJob);
        const auto arabicJob = [path = TranslationPaths::itemFile(u"ar"_s), arabic] {
            return mergeArabic(path, arabic);
        };
        added += co_await store.run(arabicJob);
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = errorText(error);
    }
    if (failure) {
        console(aiWriter + u"Error updating ARB files: "_s + failureText);
        std::rethrow_exception(failure);
    }
    // Comes after both merges, because a cache cleared earlier could be filled again from files
    // that are not yet updated.
    ItemTranslationService::clearCache();
    console(aiWriter + u"Added "_s + QString::number(added) +
            u" translations to English and Arabic ARB files"_s);
}

QCoro::Task<TranslatedArbEntries>
AiTranslationService::translateExistingHebrewArbKeys(QString apiKey,
                                                     std::function<void(int, int)> onProgress) {
    if (apiKey.isEmpty())
        throw KordalError(missingKeyMessage);
    // Throws when the Hebrew file is missing, since nothing can be translated without it. The
    // English and Arabic reads below return no entries in that case, which makes the sources count
    // as missing.
    const ArbEntries hebrew = co_await readHebrewArbFile();
    if (hebrew.isEmpty())
        co_return TranslatedArbEntries{};
    ArbEntries english = co_await readArbFile(u"en"_s);
    ArbEntries arabic = co_await readArbFile(u"ar"_s);

    ArbEntries sources;
    // Keys with the same base key give one source, so their text is sent once. The first entry in
    // file order whose text holds Hebrew wins; entries without Hebrew are passed over.
    for (const auto &[key, text] : hebrew) {
        const QString base = BulkTranslationPlan::baseKey(key);
        if (_isHebrewText(text) && !sources.contains(base))
            sources.set(base, text);
    }
    if (sources.isEmpty())
        co_return TranslatedArbEntries{};

    // A source counts as translated under its own key or, copied over to it, under its "_TA" form.
    const auto has = [](ArbEntries &working, const QString &key) {
        if (working.contains(key))
            return true;
        if (const QString *copy = working.find(key + u"_TA"_s)) {
            // The text is copied before set() is called, because the pointer refers to an entry of
            // the same container, which may move its entries while inserting.
            working.set(key, QString(*copy));
            return true;
        }
        return false;
    };
    ArbEntries missingEnglish;
    ArbEntries missingArabic;
    for (const auto &[key, text] : sources) {
        // The languages are checked separately: a source that has an English text but no Arabic
        // one is requested in Arabic alone.
        if (!has(english, key))
            missingEnglish.set(key, text);
        if (!has(arabic, key))
            missingArabic.set(key, text);
    }
    console(aiWriter + u"Translating "_s + QString::number(missingEnglish.size()) + u" English and "_s +
            QString::number(missingArabic.size()) + u" Arabic keys from existing Hebrew ARB"_s);

    // With a batchSize of 50, 120 missing English and 30 missing Arabic entries would give 3 + 1 =
    // 4 steps.
    const int total = batchCount(missingEnglish.size()) + batchCount(missingArabic.size());
    int step = 0;
    // Named, as every argument of the awaited calls: g++ 12 destroys temporaries made inside a co_await
    // expression twice.
    const std::function<void()> progress = [&step, total, &onProgress] {
        // Runs before each batch, so the callback sees 1 up to total, and the last call means that
        // the last batch is starting, not that it is done. Failed batches count as well. The
        // references point into this coroutine's frame, which lives on while the batches are
        // awaited.
        ++step;
        if (onProgress)
            onProgress(step, total);
    };
    const QString englishName = u"English"_s;
    const QString arabicName = u"Arabic"_s;
    // The existing translations go in as the starting result and come back with the new ones laid
    // over them, so english holds old and new entries together.
    english = co_await _translateInBatches(apiKey, missingEnglish, englishName, english, progress);
    arabic = co_await _translateInBatches(apiKey, missingArabic, arabicName, arabic, progress);

    TranslatedArbEntries result{.en = byBaseKey(english), .ar = byBaseKey(arabic)};
    // Writes the full sets, existing entries included. A failure here reaches the caller, although
    // the translations themselves were received.
    co_await updateArbFilesFromHebrew(result.ar, result.en);
    co_return result;
}

// Sends the batches one after another and lays each answer over the result passed in, which is
// returned unchanged when there is nothing to request. A batch that still fails after its retries
// adds nothing, and the task carries on with the next.
QCoro::Task<ArbEntries> AiTranslationService::_translateInBatches(QString apiKey, ArbEntries requests,
                                                                  QString language, ArbEntries result,
                                                                  std::function<void()> beforeBatch) {
    const std::vector<ArbEntries> batches = batchesOf(requests);
    for (size_t i = 0; i < batches.size(); ++i) {
        if (beforeBatch)
            beforeBatch();
        const QString number = QString::number(i + 1);
        console(aiWriter + u"Translating "_s + language + u" batch "_s + number + u'/' +
                QString::number(batches.size()) + u" ("_s + QString::number(batches[i].size()) +
                u" items)"_s);
        // An empty optional means the batch failed, which keeps failure apart from an answer that
        // holds no entries.
        std::optional<ArbEntries> translated;
        QString failureText;
        try {
            // The batch is copied into the lambda, so each attempt sends the same full set.
            const auto attempt = [this, apiKey, batch = batches[i], language] {
                return _translateHebrewToLanguage(apiKey, batch, language);
            };
            translated = co_await retryWithBackoff(attempt, bulkAttempts, aiWriterName,
                                                   &TranslationEnvironment::pause);
        } catch (const std::exception &error) {
            failureText = errorText(error);
        }
        if (!translated) {
            console(aiWriter + u"Error translating "_s + language + u" batch "_s + number + u": "_s +
                    failureText);
            continue;
        }
        for (const auto &[key, text] : *translated)
            result.set(key, text);
    }
    co_return result;
}

// Works with the key stored in the service rather than one passed in, so that key must have been
// set before. The English and Arabic results are returned without being written; storing them
// takes a call of updateArbFilesFromHebrew().
QCoro::Task<TranslatedArbEntries> AiTranslationService::translateHebrewArbToAllLanguages() {
    if (!_apiKey || _apiKey->isEmpty())
        throw KordalError(missingKeyMessage);
    // Copied because the run awaits many times, and a key changed in the meantime must not reach
    // half of its batches.
    const QString apiKey = *_apiKey;
    // Has to run before the Hebrew file is read, so that items new in the database are part of
    // this translation.
    if (const int added = co_await syncHebrewArbWithDatabase(); added > 0)
        console(aiWriter + u"Added "_s + QString::number(added) +
                u" new items to Hebrew ARB before translation"_s);
    const ArbEntries hebrew = co_await readHebrewArbFile();
    if (hebrew.isEmpty())
        co_return TranslatedArbEntries{};
    const ArbEntries english = co_await readArbFile(u"en"_s);
    const ArbEntries arabic = co_await readArbFile(u"ar"_s);
    const ArbEntries work = BulkTranslationPlan::workList(hebrew);
    if (work.isEmpty())
        co_return TranslatedArbEntries{};
    const BulkTranslationPlan plan = BulkTranslationPlan::make(work, english, arabic);
    const QString englishName = u"English"_s;
    const QString arabicName = u"Arabic"_s;
    // An empty function, which _translateInBatches() tests for before calling.
    const std::function<void()> noProgress;
    const ArbEntries englishResult = co_await _translateInBatches(apiKey, plan.englishRequests, englishName,
                                                                  plan.existingEnglish, noProgress);
    const ArbEntries arabicResult = co_await _translateInBatches(apiKey, plan.arabicRequests, arabicName,
                                                                 plan.existingArabic, noProgress);
    co_return TranslatedArbEntries{.en = byBaseKey(englishResult), .ar = byBaseKey(arabicResult)};
}

QCoro::Task<int> AiTranslationService::detectAndAddNewItemsFromOrder(Json order) {
    // Reading, adding and writing form a single job, so the document is not carried across an
    // await. The path is worked out before the job is handed over.
    const auto job = [path = TranslationPaths::itemFile(u"he"_s), order = std::move(order)] {
        ArbDocument document;
        if (TranslationFileStore::fileExists(path))
            document = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        else
            document.set(u"@@locale"_s, "he");
        const int count = OrderTextDetection::addNewTexts(document, order);
        // Without new texts nothing is written, so an order that brings none neither rewrites the
        // file nor creates one.
        if (count > 0) {
            TranslationFileStore::writeFile(path, document, TranslationFileStore::Format::Indented);
            console(aiWriter + u"Added "_s + QString::number(count) +
                    u" new items to Hebrew ARB from order"_s);
        }
        return count;
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        // A failure is logged and answered with 0, so it does not disturb whoever is handling the
        // order.
        console(aiWriter + u"Error detecting new items from order: "_s + errorText(error));
        co_return 0;
    }
}

QCoro::Task<HebrewTextCollection> AiTranslationService::collectItemsForTranslation() {
    HebrewTextCollection collection;
    try {
        co_await _collectItemsFromCatalogue(collection);
        if (_databaseService) {
            // The inner try keeps a failure in the orders away from the catalogue texts: those
            // stay in the collection, along with the order pages merged before the error. A
            // failure in the catalogue goes to the outer handler, which skips the orders and
            // returns an empty collection.
            try {
                co_await _collectItemsFromOrders(collection);
            } catch (const std::exception &error) {
                console(aiWriter + u"Error collecting items from orders: "_s + errorText(error));
            }
        }
    } catch (const std::exception &error) {
        console(aiWriter + u"Error collecting items: "_s + errorText(error));
        co_return HebrewTextCollection();
    }
    co_return collection;
}

QCoro::Task<> AiTranslationService::_collectItemsFromCatalogue(HebrewTextCollection &collection) {
    if (!_itemDatabaseService)
        co_return;
    // Held here: the pages are awaited, and the service must outlive them.
    const std::shared_ptr<ItemDatabaseService> catalogue = _itemDatabaseService;
    qint64 offset = 0;
    for (;;) {
        // A page that cannot be read comes back empty, which ends the reading.
        QList<Json> rowsRead = co_await catalogue->getItemsPaginated(pageSize, offset);
        // Shared so that the job can empty the list through the pointer; a list captured by value
        // would leave a second copy to be freed on this side.
        const auto page = std::make_shared<QList<Json>>(std::move(rowsRead));
        // Must be read before the job runs, because the job takes the rows out of the shared list.
        const qsizetype rows = page->size();
        // Walked, and freed, on the store's thread: walking and freeing a page of 1000 decoded rows held
        // the event loop 25 to 100 ms (Debug). The event loop merges the page's small lists.
        const auto walk = [page] {
            const QList<Json> taken = std::exchange(*page, {});
            HebrewTextCollection texts;
            for (const Json &row : taken)
                texts.addCatalogueRow(row);
            return texts;
        };
        HebrewTextCollection pageTexts = co_await TranslationFileStore::instance().run(walk);
        collection.merge(std::move(pageTexts));
        offset += rows;
        // A page that is not full is the last one. 2500 rows are read as 1000, 1000 and 500;
        // exactly 2000 need a third, empty page to end the loop.
        if (rows < pageSize)
            co_return;
    }
}

QCoro::Task<> AiTranslationService::_collectItemsFromOrders(HebrewTextCollection &collection) {
    // Keeps the service alive across the awaits, as in the catalogue reader.
    const std::shared_ptr<DatabaseService> orders = _databaseService;
    try {
        const DatabaseConnection connection = co_await orders->database();
        qint64 afterRow = 0;
        for (;;) {
            const auto work = [afterRow](SqliteConnection &sqlite) {
                return storedItemsPage(sqlite, afterRow);
            };
            const StoredItemsPage page = co_await connection.run(work);
            collection.merge(page.texts);
            // The next page starts after the last row id of this one, so the cursor must move
            // before the loop repeats, or the same page would be read again.
            afterRow = page.lastRow;
            if (page.rows < pageSize)
                co_return;
        }
    } catch (const std::exception &error) {
        console(aiWriter + u"Error collecting from orders table: "_s + errorText(error));
        // Passed on to collectItemsForTranslation(), which decides that the texts gathered so far
        // are kept.
        throw;
    }
}

QCoro::Task<int> AiTranslationService::syncHebrewArbWithDatabase() {
    HebrewTextCollection collected = co_await collectItemsForTranslation();
    const auto collection = std::make_shared<HebrewTextCollection>(std::move(collected));
    // Taken over, and so freed, on the store's thread: freeing tens of thousands of texts here would
    // hold the event loop.
    const auto job = [path = TranslationPaths::itemFile(u"he"_s), collection] {
        const HebrewTextCollection taken = std::exchange(*collection, {});
        return HebrewArbSync::run(path, taken);
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        console(aiWriter + u"Error syncing Hebrew ARB with database: "_s + errorText(error));
        // Unlike detectAndAddNewItemsFromOrder(), this passes the failure on, so
        // translateHebrewArbToAllLanguages() stops before it sends any request.
        throw;
    }
}

// Reduces an id to its bare part: "item_12_TA", "item12" and "12" all become "12". The longer
// prefix is tested first, since removing just "item" from "item_12" would leave "_12". The prefix
// is matched with exact case, the suffix in any case.
QString AiTranslationService::_normalizeIdToKey(const QString &id) {
    QString key = id;
    if (key.startsWith(u"item_"_s))
        key.remove(0, 5);
    else if (key.startsWith(u"item"_s))
        key.remove(0, 4);
    if (key.endsWith(u"_ta"_s, Qt::CaseInsensitive))
        key.chop(3);
    return key;
}

QString AiTranslationService::_stripModifierSymbolPrefixes(const QString &name) {
    QString text = name;
    // The form with the colon is tried first, because it also starts with the shorter one: "+:
    // cheese" would otherwise be left as ": cheese". At most one form of each pair is removed, and
    // blanks around the rest are trimmed.
    const auto dropEither = [&text](QStringView longer, QStringView shorter) {
        if (text.startsWith(longer))
            text = trimBlanks(QStringView(text).mid(longer.size()));
        else if (text.startsWith(shorter))
            text = trimBlanks(QStringView(text).mid(shorter.size()));
    };
    dropEither(u"ללא:", u"ללא");
    dropEither(u"+:", u"+");
    return text;
}

QString AiTranslationService::_stripHebrewPrefixes(const QString &name) {
    QString text = _stripModifierSymbolPrefixes(name);
    // A single pass in list order, after the symbols are gone. Each word is removed at most once,
    // and a prefix uncovered by a removal is dropped only if it stands later in the list. The
    // blank at the end of each prefix keeps longer words that merely begin with the same letters
    // intact.
    for (const QStringView prefix : {u"עם ", u"רק ", u"הרבה ", u"בלי ", u"בצד "}) {
        if (text.startsWith(prefix))
            text = trimBlanks(QStringView(text).mid(prefix.size()));
    }
    return text;
}

// Turns a question's name into a part of a key: "Size: [large]" becomes "Size_large". Two blanks
// in a row give two underscores.
QString AiTranslationService::_questionKeyPart(QString name) {
    name.replace(u' ', u'_');
    name.remove(u':');
    name.remove(u'[');
    name.remove(u']');
    return name;
}

QCoro::Task<ArbEntries> AiTranslationService::readHebrewArbFile() {
    const QString path = TranslationPaths::itemFile(u"he"_s);
    const auto job = [path] {
        // Thrown inside the job, so a missing file is logged by the handler below like any other
        // read error and then reaches the caller.
        if (!TranslationFileStore::fileExists(path))
            throw KordalError(u"Hebrew ARB file not found: "_s + path);
        // readFile() takes the console text for its lenient second try, whereas the merges, which
        // write the file back, use readStrict().
        const ArbDocument document = TranslationFileStore::readFile(
            path,
            u"AiTranslationService: UTF-8 decode failed for Hebrew ARB, trying with allowMalformed: "_s);
        return collectEntries(document,
                              u"AiTranslationService: Skipping invalid key when reading Hebrew ARB: "_s);
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        console(u"AiTranslationService: Error reading Hebrew ARB file: "_s + errorText(error));
        throw;
    }
}

QCoro::Task<ArbEntries> AiTranslationService::readArbFile(QString languageCode) {
    const QString path = TranslationPaths::itemFile(languageCode);
    // The job holds its own copy of the code, because it runs on the store's thread and the
    // handler below still needs the original.
    const auto job = [path, code = languageCode] {
        if (!TranslationFileStore::fileExists(path)) {
            console(aiWriter + u"ARB file not found for "_s + code + u": "_s + path);
            return ArbEntries();
        }
        const ArbDocument document = TranslationFileStore::readFile(
            path, aiWriter + u"UTF-8 decode failed for "_s + code + u" ARB, trying with allowMalformed: "_s);
        ArbEntries entries =
            collectEntries(document, aiWriter + u"Skipping invalid key when reading "_s + code + u" ARB: "_s);
        console(aiWriter + u"Loaded "_s + QString::number(entries.size()) +
                u" existing translations from "_s + code + u" ARB file"_s);
        return entries;
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        console(u"AiTranslationService: Error reading "_s + languageCode + u" ARB file: "_s +
                errorText(error));
        // An unreadable file is treated like a missing one. translateExistingHebrewArbKeys() then
        // finds no existing translations in that language and requests all its sources again.
        co_return ArbEntries();
    }
}
