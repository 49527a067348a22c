/*
 * Loads the item translation files as maps from normalised key to text. Each reader works out its
 * path, packs the file work into a job and awaits that job on the shared TranslationFileStore, so
 * a failure inside the job is handled around the co_await. Both readers filter members the same
 * way but fail differently: errors in the Hebrew file, the source of the translations, reach the
 * caller, while another language's file that can't be read counts as empty.
 */
#include "ai_translation_service.h"

#include "services/translation/arb_key_validator.h"
#include "services/translation/translation_file_store.h"
#include "services/translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The entries in file order: "@" members and values that are not texts skipped, keys normalised.
ArbEntries collectEntries(const ArbDocument &document, const QString &skippedKeyLine) {
    ArbEntries entries;
    entries.reserve(document.size());
    for (const auto &[key, value] : document) {
        if (key.startsWith(u'@') || !value.is_string())
            continue;
        // A rejected key costs only its own entry: it is named in the console and the loop goes on
        // with the next member.
        if (const std::optional<QString> normalized = ArbKeyValidator::validateAndNormalizeKey(key))
            entries.set(*normalized, toQString(value));
        else
            console(skippedKeyLine + key);
    }
    return entries;
}

} // namespace

AiTranslationService::AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                                           std::shared_ptr<DatabaseService> databaseService,
                                           QUrl chatCompletionsUrl, QString model)
    : _itemDatabaseService(std::move(itemDatabaseService))
    , _databaseService(std::move(databaseService))
    , _chatCompletionsUrl(std::move(chatCompletionsUrl))
    , _model(std::move(model)) {}

QCoro::Task<int> AiTranslationService::detectAndAddNewItemsFromOrder(Json) {
    co_return 0;
}

QCoro::Task<ArbEntries> AiTranslationService::readHebrewArbFile() {
    const QString path = TranslationPaths::itemFile(u"he"_s);
    // The path is captured by value, so the job carries its own copy wherever the store runs it.
    const auto job = [path] {
        if (!TranslationFileStore::fileExists(path))
            throw KordalError(u"Hebrew ARB file not found: "_s + path);
        const ArbDocument document = TranslationFileStore::readFile(
            path,
            u"AiTranslationService: UTF-8 decode failed for Hebrew ARB, trying with allowMalformed: "_s);
        return collectEntries(document,
                              u"AiTranslationService: Skipping invalid key when reading Hebrew ARB: "_s);
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        // Rethrown unchanged after the console line, so a caller can't mistake an unreadable
        // source for one without texts.
        console(u"AiTranslationService: Error reading Hebrew ARB file: "_s + errorText(error));
        throw;
    }
}

QCoro::Task<ArbEntries> AiTranslationService::readArbFile(QString languageCode) {
    const QString path = TranslationPaths::itemFile(languageCode);
    const auto job = [path, code = languageCode] {
        const QString writer = u"AiTranslationService: "_s;
        // A missing file is an ordinary case here: the job returns before readFile, and the catch
        // below is not involved.
        if (!TranslationFileStore::fileExists(path)) {
            console(writer + u"ARB file not found for "_s + code + u": "_s + path);
            return ArbEntries();
        }
        const ArbDocument document = TranslationFileStore::readFile(
            path, writer + u"UTF-8 decode failed for "_s + code + u" ARB, trying with allowMalformed: "_s);
        ArbEntries entries =
            collectEntries(document, writer + u"Skipping invalid key when reading "_s + code + u" ARB: "_s);
        // Counted after filtering: ten texts of which two normalise to the same key are reported
        // as nine.
        console(writer + u"Loaded "_s + QString::number(entries.size()) + u" existing translations from "_s +
                code + u" ARB file"_s);
        return entries;
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        // The result equals that of an empty file; only this line tells the two apart.
        console(u"AiTranslationService: Error reading "_s + languageCode + u" ARB file: "_s +
                errorText(error));
        co_return ArbEntries();
    }
}
