/*
 * Reads the item translation files into key-to-text maps and merges new translations into the
 * English and Arabic ones. Each file is handled by blocking code that runs as one job of the
 * store, so a merge's read and its write belong together. mergeTranslations runs the English job,
 * then the Arabic one, and empties the look-up caches once both are written. Both readers share
 * collectEntries and differ in failure: readHebrew passes the error on, read turns it into an
 * empty map.
 */
#include "item_translation_files.h"

#include "translation/arb_key_validator.h"
#include "translation/item_translation_service.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/prefix_counts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString filesWriter = u"AiTranslationService: "_s;

// The entries in file order: "@" members and values that are not texts skipped, keys normalised.
ArbEntries collectEntries(const ArbDocument &document, const QString &skippedKeyLine) {
    ArbEntries entries;
    entries.reserve(document.size());
    for (const auto &[key, value] : document) {
        // The "@" test drops "@@locale" as well as the members describing an entry, leaving only
        // texts.
        if (key.startsWith(u'@') || !value.is_string())
            continue;
        if (const std::optional<QString> normalized = ArbKeyValidator::validateAndNormalizeKey(key))
            entries.set(*normalized, toQString(value));
        else
            console(skippedKeyLine + key);
    }
    return entries;
}

// The English merge: "@" members first, keys as they come, equal values not counted. Store thread.
int mergeEnglish(const QString &path, const ArbEntries &english) {
    ArbDocument merged;
    if (TranslationFileStore::fileExists(path)) {
        // Strict reading throws before anything is written, so a file that cannot be decoded is
        // left as it was instead of being replaced by a partial one.
        const ArbDocument file = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        merged.reserve(file.size() + english.size());
        // Two passes move the "@" members to the front and keep the order within each group:
        // item_a, @@locale, item_b becomes @@locale, item_a, item_b.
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
        // Counted before the comparison, so the console line tells what came in and the return
        // value what changed. Three sub-items of which two are already in the file with the same
        // text are reported as 3 but add 1.
        counts.add(key);
        const Json *present = merged.find(key);
        // A value that is not a text never counts as equal; it is replaced and counted.
        if (present && present->is_string() && toQString(*present) == text)
            continue;
        merged.set(key, ArbDocumentCodec::jsonText(text));
        ++added;
    }
    console(filesWriter +
            u"Added to English ARB: %1 sub-items, %2 ingredients, %3 modifiers"_s.arg(counts[u"subitem"_s])
                .arg(counts[u"ingredient"_s])
                .arg(counts[u"modifier"_s]));
    // Written even when nothing was added, so the new member order reaches the disk and a missing
    // file is created with at least its locale.
    TranslationFileStore::writeFile(path, merged, TranslationFileStore::Format::Unicode);
    return added;
}

// Reads the written Arabic file back and shows a sample; never fails. Store thread.
void verifyArabic(const QString &path) {
    // The file is already written at this point, so a failed check is only a console line and must
    // not make the merge fail.
    try {
        const ArbDocument written = ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path));
        std::optional<QString> sample;
        for (const auto &[key, value] : written) {
            if (key == u"@@locale"_s || !value.is_string())
                continue;
            // One Arabic text is enough as proof, so the search stops at the first.
            if (QString text = toQString(value); ArbKeyValidator::holdsArabic(text)) {
                sample = std::move(text);
                break;
            }
        }
        console(filesWriter + u"Verified Arabic ARB file encoding - "_s + QString::number(written.size()) +
                u" entries"_s);
        if (sample)
            console(filesWriter + u"Sample Arabic value from file: "_s + *sample);
        else
            console(filesWriter + u"Warning - no Arabic characters found in saved file"_s);
    } catch (const std::exception &error) {
        console(filesWriter + u"Warning - could not verify Arabic ARB file encoding: "_s + errorText(error));
    }
}

// The Arabic merge: keys normalised, every entry counted. Store thread.
int mergeArabic(const QString &path, const ArbEntries &arabic) {
    ArbDocument merged;
    if (TranslationFileStore::fileExists(path)) {
        // The file's own keys are normalised first so that the incoming normalised keys meet them;
        // otherwise an old spelling would stay beside the new entry.
        merged = ArbKeyValidator::filterAndNormalizeKeys(
            ArbDocumentCodec::readStrict(TranslationFileStore::readBytes(path)));
    } else {
        merged.set(u"@@locale"_s, "ar");
    }
    int added = 0;
    PrefixCounts counts({u"subitem"_s, u"ingredient"_s, u"modifier"_s, u"comment"_s});
    for (const auto &[key, text] : arabic) {
        // Counted before the key is checked, so a skipped key still shows in the console line: two
        // comments, one with an invalid key, are reported as 2 but add 1.
        counts.add(key);
        const std::optional<QString> normalized = ArbKeyValidator::validateAndNormalizeKey(key);
        if (!normalized) {
            console(filesWriter + u"Skipping invalid Arabic translation key: "_s + key);
            continue;
        }
        // Replaces without comparing, so an unchanged text counts as added, and two keys that
        // normalise alike count twice but leave one entry.
        merged.set(*normalized, ArbDocumentCodec::jsonText(text));
        ++added;
    }
    console(filesWriter + u"Added to Arabic ARB: %1 sub-items, %2 ingredients, %3 modifiers, %4 comments"_s
                              .arg(counts[u"subitem"_s])
                              .arg(counts[u"ingredient"_s])
                              .arg(counts[u"modifier"_s])
                              .arg(counts[u"comment"_s]));
    TranslationFileStore::writeFile(path, merged, TranslationFileStore::Format::Unicode);
    verifyArabic(path);
    return added;
}

} // namespace

QCoro::Task<> ItemTranslationFiles::mergeTranslations(ArbEntries arabic, ArbEntries english) {
    TranslationFileStore &store = TranslationFileStore::instance();
    std::exception_ptr failure;
    QString failureText;
    // The sum mixes two ways of counting: merging the same 10 texts per language a second time
    // gives 0 for English and 10 for Arabic, so 10 is reported.
    int added = 0;
    try {
        const auto englishJob = [path = TranslationPaths::itemFile(u"en"_s), english] {
            return mergeEnglish(path, english);
        };
        // Awaited before the Arabic job is made, so a failure here leaves the Arabic file
        // untouched.
        added += co_await store.run(englishJob);
        const auto arabicJob = [path = TranslationPaths::itemFile(u"ar"_s), arabic] {
            return mergeArabic(path, arabic);
        };
        added += co_await store.run(arabicJob);
    } catch (const std::exception &error) {
        // Keeps the exception itself, so the caller gets its original type after the console line.
        failure = std::current_exception();
        failureText = errorText(error);
    }
    if (failure) {
        console(filesWriter + u"Error updating ARB files: "_s + failureText);
        std::rethrow_exception(failure);
    }
    // Only after both writes: emptied earlier, the caches could be filled again from the old
    // files.
    ItemTranslationService::clearCache();
    console(filesWriter + u"Added "_s + QString::number(added) +
            u" translations to English and Arabic ARB files"_s);
}

QCoro::Task<ArbEntries> ItemTranslationFiles::readHebrew() {
    const QString path = TranslationPaths::itemFile(u"he"_s);
    const auto job = [path] {
        // Thrown inside the job, it comes out at the co_await below and gets the same console line
        // as a read failure.
        if (!TranslationFileStore::fileExists(path))
            throw KordalError(u"Hebrew ARB file not found: "_s + path);
        // Unlike the merges, the readers use readFile, which tries a malformed file again
        // leniently; nothing read here is written back.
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

QCoro::Task<ArbEntries> ItemTranslationFiles::read(QString languageCode) {
    const QString path = TranslationPaths::itemFile(languageCode);
    const auto job = [path, code = languageCode] {
        // A missing file is an ordinary case here, not an error: the language simply has no
        // translations yet.
        if (!TranslationFileStore::fileExists(path)) {
            console(filesWriter + u"ARB file not found for "_s + code + u": "_s + path);
            return ArbEntries();
        }
        const ArbDocument document =
            TranslationFileStore::readFile(path, filesWriter + u"UTF-8 decode failed for "_s + code +
                                                     u" ARB, trying with allowMalformed: "_s);
        ArbEntries entries = collectEntries(document, filesWriter + u"Skipping invalid key when reading "_s +
                                                          code + u" ARB: "_s);
        console(filesWriter + u"Loaded "_s + QString::number(entries.size()) +
                u" existing translations from "_s + code + u" ARB file"_s);
        return entries;
    };
    try {
        co_return co_await TranslationFileStore::instance().run(job);
    } catch (const std::exception &error) {
        console(u"AiTranslationService: Error reading "_s + languageCode + u" ARB file: "_s +
                errorText(error));
        // The caller cannot tell this from a missing file or one without texts; only the console
        // lines differ.
        co_return ArbEntries();
    }
}
