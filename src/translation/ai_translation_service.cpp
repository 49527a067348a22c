#include "ai_translation_service.h"

#include "translation/arb_key_validator.h"
#include "translation/bulk_translation_plan.h"
#include "translation/hebrew_text_harvester.h"
#include "translation/item_translation_files.h"
#include "translation/translation_environment.h"
#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/retry_with_backoff.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString aiWriterName = u"AiTranslationService"_s;
const QString aiWriter = aiWriterName + u": "_s;
const QString missingKeyMessage = u"API key is required. Please set OpenAI API key."_s;
constexpr int bulkAttempts = 3;

ArbEntries byBaseKey(const ArbEntries &entries) {
    ArbEntries result;
    result.reserve(entries.size());
    for (const auto &[key, text] : entries)
        result.set(BulkTranslationPlan::baseKey(key), text);
    return result;
}

std::vector<ArbEntries> batchesOf(const ArbEntries &entries) {
    std::vector<ArbEntries> batches;
    for (const auto &[key, text] : entries) {
        if (batches.empty() || batches.back().size() == AiTranslationService::batchSize)
            batches.emplace_back();
        batches.back().set(key, text);
    }
    return batches;
}

int batchCount(qsizetype entries) {
    return int((entries + AiTranslationService::batchSize - 1) / AiTranslationService::batchSize);
}

} // namespace

AiTranslationService::AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                                           std::shared_ptr<DatabaseService> databaseService,
                                           QUrl chatCompletionsUrl, QString model)
    : _itemDatabaseService(std::move(itemDatabaseService))
    , _databaseService(std::move(databaseService))
    , _modelClient(std::move(chatCompletionsUrl), std::move(model)) {}

std::shared_ptr<AiTranslationService>
AiTranslationService::create(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                             std::shared_ptr<DatabaseService> databaseService) {
    return std::make_shared<AiTranslationService>(std::move(itemDatabaseService), std::move(databaseService),
                                                  TranslationEnvironment::current().chatCompletionsUrl(),
                                                  defaultModel.toString());
}

QCoro::Task<ArbEntries> AiTranslationService::translateBatch(QString apiKey, ArbEntries items,
                                                             QString targetLanguage) {
    if (apiKey.isEmpty())
        throw KordalError(missingKeyMessage);
    co_return co_await _translateHebrewToLanguageWithRetry(std::move(apiKey), std::move(items),
                                                           std::move(targetLanguage), 2);
}

QCoro::Task<ArbEntries> AiTranslationService::_translateHebrewToLanguageWithRetry(QString apiKey,
                                                                                  ArbEntries items,
                                                                                  QString targetLanguage,
                                                                                  int maxRetries) {
    const auto attempt = [this, apiKey, items, targetLanguage] {
        return _translateHebrewToLanguage(apiKey, items, targetLanguage);
    };
    co_return co_await retryWithBackoff(attempt, maxRetries, aiWriterName, &TranslationEnvironment::pause);
}

QCoro::Task<ArbEntries> AiTranslationService::_translateHebrewToLanguage(QString apiKey, ArbEntries items,
                                                                         QString targetLanguage) {
    return _modelClient.translate(std::move(apiKey), std::move(items), std::move(targetLanguage));
}

QString AiTranslationService::_buildArbTranslationPrompt(const ArbEntries &items,
                                                         const QString &targetLanguage) {
    return TranslationModelClient::prompt(items, targetLanguage);
}

QByteArray AiTranslationService::_buildRequestBody(const QString &model, const QString &prompt) {
    return TranslationModelClient::requestBody(model, prompt);
}

ArbEntries AiTranslationService::_readTranslationAnswer(const QByteArray &body, const ArbEntries &items,
                                                        const QString &targetLanguage,
                                                        const QString &secret) {
    return TranslationModelClient::readAnswer(body, items, targetLanguage, secret);
}

bool AiTranslationService::_isHebrewText(const QString &text) {
    return ArbKeyValidator::holdsHebrew(text);
}

QCoro::Task<> AiTranslationService::updateArbFilesFromHebrew(ArbEntries arabic, ArbEntries english) {
    return ItemTranslationFiles::mergeTranslations(std::move(arabic), std::move(english));
}

QCoro::Task<TranslatedArbEntries>
AiTranslationService::translateExistingHebrewArbKeys(QString apiKey,
                                                     std::function<void(int, int)> onProgress) {
    if (apiKey.isEmpty())
        throw KordalError(missingKeyMessage);
    const ArbEntries hebrew = co_await readHebrewArbFile();
    if (hebrew.isEmpty())
        co_return TranslatedArbEntries{};
    ArbEntries english = co_await readArbFile(u"en"_s);
    ArbEntries arabic = co_await readArbFile(u"ar"_s);

    ArbEntries sources;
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
            working.set(key, QString(*copy));
            return true;
        }
        return false;
    };
    ArbEntries missingEnglish;
    ArbEntries missingArabic;
    for (const auto &[key, text] : sources) {
        if (!has(english, key))
            missingEnglish.set(key, text);
        if (!has(arabic, key))
            missingArabic.set(key, text);
    }
    console(aiWriter + u"Translating "_s + QString::number(missingEnglish.size()) + u" English and "_s +
            QString::number(missingArabic.size()) + u" Arabic keys from existing Hebrew ARB"_s);

    const int total = batchCount(missingEnglish.size()) + batchCount(missingArabic.size());
    int step = 0;
    // Named, as every argument of the awaited calls: g++ 12 destroys temporaries made inside a co_await
    // expression twice.
    const std::function<void()> progress = [&step, total, &onProgress] {
        ++step;
        if (onProgress)
            onProgress(step, total);
    };
    const QString englishName = u"English"_s;
    const QString arabicName = u"Arabic"_s;
    english = co_await _translateInBatches(apiKey, missingEnglish, englishName, english, progress);
    arabic = co_await _translateInBatches(apiKey, missingArabic, arabicName, arabic, progress);

    TranslatedArbEntries result{.en = byBaseKey(english), .ar = byBaseKey(arabic)};
    co_await updateArbFilesFromHebrew(result.ar, result.en);
    co_return result;
}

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
        std::optional<ArbEntries> translated;
        QString failureText;
        try {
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

QCoro::Task<TranslatedArbEntries> AiTranslationService::translateHebrewArbToAllLanguages() {
    if (!_apiKey || _apiKey->isEmpty())
        throw KordalError(missingKeyMessage);
    const QString apiKey = *_apiKey;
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
    const std::function<void()> noProgress;
    const ArbEntries englishResult = co_await _translateInBatches(apiKey, plan.englishRequests, englishName,
                                                                  plan.existingEnglish, noProgress);
    const ArbEntries arabicResult = co_await _translateInBatches(apiKey, plan.arabicRequests, arabicName,
                                                                 plan.existingArabic, noProgress);
    co_return TranslatedArbEntries{.en = byBaseKey(englishResult), .ar = byBaseKey(arabicResult)};
}

QCoro::Task<int> AiTranslationService::detectAndAddNewItemsFromOrder(Json order) {
    return HebrewTextHarvester::addTextsOfOrder(std::move(order));
}

QCoro::Task<HebrewTextCollection> AiTranslationService::collectItemsForTranslation() {
    return HebrewTextHarvester::collect(_itemDatabaseService, _databaseService);
}

QCoro::Task<int> AiTranslationService::syncHebrewArbWithDatabase() {
    return HebrewTextHarvester::syncHebrewFile(_itemDatabaseService, _databaseService);
}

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
    for (const QStringView prefix : {u"עם ", u"רק ", u"הרבה ", u"בלי ", u"בצד "}) {
        if (text.startsWith(prefix))
            text = trimBlanks(QStringView(text).mid(prefix.size()));
    }
    return text;
}

QString AiTranslationService::_questionKeyPart(QString name) {
    name.replace(u' ', u'_');
    name.remove(u':');
    name.remove(u'[');
    name.remove(u']');
    return name;
}

QCoro::Task<ArbEntries> AiTranslationService::readHebrewArbFile() {
    return ItemTranslationFiles::readHebrew();
}

QCoro::Task<ArbEntries> AiTranslationService::readArbFile(QString languageCode) {
    return ItemTranslationFiles::read(std::move(languageCode));
}
