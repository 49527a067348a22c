/*
 * Rebuilds translation files in a repaired form, one after another, and gives a status text for
 * each. fixAllArbFiles hands fixFile to the translation file store, which runs it on its own
 * thread. fixFile reads and decodes the bytes, has repaired build a new document from them,
 * encodes that and compares it with the bytes it read, so only a difference leads to a backup and
 * a write. repaired settles which duplicates go by means of _findSimilarKeys before it copies
 * entries, and passes the texts through _cleanStringValue last. Standard exceptions end as status
 * texts and do not reach the caller.
 */
#include "arb_file_fixer.h"

#include "arb/arb_document.h"
#include "translation/arb_key_validator.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString fixerWriter = u"ArbFileFixer: "_s;

bool isDerivedGarbage(const QString &key) {
    // A match anywhere in the key is enough and case counts: "x).key" and "MapEntry(a" are
    // garbage, "mapentry" is not. repaired applies this to "@" keys and to text keys alike.
    return key.contains(u"MapEntry"_s) || key.contains(u").key"_s);
}

// The repaired document; throws for text that is not a JSON object.
ArbDocument repaired(const QByteArray &text, const QString &languageCode) {
    const ArbDocument document = ArbDocumentCodec::parse(text);
    ArbDocument result;
    result.reserve(document.size());
    // The locale goes in first so that it leads the new document wherever it stood in the old one.
    // A value already there is kept as it is, even when it differs from languageCode, which only
    // fills a gap.
    const Json *locale = document.find(u"@@locale"_s);
    result.set(u"@@locale"_s, locale ? *locale : Json(languageCode.toStdString()));
    QStringList keys;
    keys.reserve(document.size());
    for (const auto &[key, value] : document) {
        keys.append(key);
        // Metadata is copied in this first pass and texts in a later one, so the new document
        // holds the "@" entries ahead of the texts: a, @a, b becomes @@locale, @a, a, b. Metadata
        // keys are copied without normalising.
        if (key.startsWith(u'@') && key != u"@@locale"_s && !isDerivedGarbage(key))
            result.set(key, value);
    }

    QSet<QString> removed;
    for (const QStringList &group : ArbFileFixer::_findSimilarKeys(keys)) {
        // Starts at 1 because the first key of a group is the one that stays. With "a-b" before
        // "a_b" in the file, "a_b" is removed here, and the loop below then stores the value of
        // "a-b" under the name "a_b".
        for (qsizetype i = 1; i < group.size(); ++i) {
            removed.insert(group[i]);
            console(fixerWriter + u"Removing duplicate key "_s + ArbKeyValidator::inQuotes(group[i]) +
                    u" (same as "_s + ArbKeyValidator::inQuotes(group.front()) + u" after normalization)"_s);
        }
    }

    for (const auto &[key, value] : document) {
        // The removed set holds keys as the file spells them, so it has to be asked before the key
        // is normalised.
        if (key.startsWith(u'@') || removed.contains(key) || isDerivedGarbage(key) ||
            key.contains(u").value"_s))
            continue;
        const std::optional<QString> normalized = ArbKeyValidator::validateAndNormalizeKey(key);
        if (!normalized) {
            console(fixerWriter + u"Skipping invalid key that could not be normalized: "_s +
                    ArbKeyValidator::inQuotes(key));
            continue;
        }
        const Json *present = result.find(*normalized);
        if (!present) {
            result.set(*normalized, value);
            if (*normalized != key)
                console(fixerWriter + u"Fixed invalid key "_s + ArbKeyValidator::inQuotes(key) + u" -> "_s +
                        ArbKeyValidator::inQuotes(*normalized));
        } else if (value.is_string() && !value.get_ref<const std::string &>().empty() &&
                   (!present->is_string() || present->get_ref<const std::string &>().empty())) {
            result.set(*normalized, value);
            console(fixerWriter + u"Replaced value for normalized key "_s +
                    ArbKeyValidator::inQuotes(*normalized));
        } else {
            console(fixerWriter + u"Skipping duplicate normalized key "_s +
                    ArbKeyValidator::inQuotes(*normalized) + u" (original: "_s +
                    ArbKeyValidator::inQuotes(key) + u')');
        }
    }

    ArbDocument cleaned;
    cleaned.reserve(result.size());
    for (const auto &[key, value] : result) {
        // Metadata objects and other values that are not strings pass through unchanged; cleaning
        // does not look inside them.
        if (!value.is_string()) {
            cleaned.set(key, value);
            continue;
        }
        const QString text = toQString(value);
        const QString clean = ArbFileFixer::_cleanStringValue(text);
        if (clean != text)
            console(fixerWriter + u"Cleaned invalid characters from value for key "_s +
                    ArbKeyValidator::inQuotes(key));
        // An unchanged text keeps its own Json value; a new one is made only when characters were
        // taken out.
        cleaned.set(key, clean == text ? value : ArbDocumentCodec::jsonText(clean));
    }
    return cleaned;
}

} // namespace

QList<QStringList> ArbFileFixer::_findSimilarKeys(const QStringList &keys) {
    // Two keys are alike when they normalise to the same key (a rejected one stands for itself), which
    // is an equivalence: grouping by that form finds the same groups as comparing every pair.
    QList<QStringList> candidates;
    // Maps a normalised form to the index of its group in candidates. An index stays right when
    // the list grows, where a pointer or reference to an element could be left dangling.
    QHash<QString, qsizetype> groupOfForm;
    for (const QString &key : keys) {
        if (key.startsWith(u'@'))
            continue;
        // "a-b", "c", "a_b" have the forms "a_b", "c", "a_b", so candidates becomes {"a-b", "a_b"}
        // and {"c"}, and only the first is returned. This call writes console lines for keys it
        // changes, and repaired normalises the keys it keeps once more.
        const QString form = ArbKeyValidator::validateAndNormalizeKey(key).value_or(key);
        const auto found = groupOfForm.constFind(form);
        if (found == groupOfForm.cend()) {
            groupOfForm.insert(form, candidates.size());
            candidates.append({key});
        } else if (!candidates[*found].contains(key)) {
            // Reached only for a spelling not in the group yet, so the same key listed twice does
            // not make a group of two.
            candidates[*found].append(key);
        }
    }
    QList<QStringList> groups;
    for (QStringList &candidate : candidates) {
        if (candidate.size() >= 2)
            groups.append(std::move(candidate));
    }
    return groups;
}

QString ArbFileFixer::_cleanStringValue(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The pair test must come before the lone-surrogate test below, which would otherwise drop
        // both halves of each character outside the Basic Multilingual Plane. U+1F600 is stored as
        // D83D DE00: both units are appended, and the extra step of i skips the second.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result += c;
            result += text[++i];
            continue;
        }
        if (c.isSurrogate())
            continue;
        if (c.unicode() < 32 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        result += c;
    }
    return result;
}

QString ArbFileFixer::fixFile(const QString &path, const QString &languageCode) {
    const QString file = TranslationPaths::fileName(languageCode);
    QByteArray original;
    QByteArray text;
    // Reading and repairing have separate try blocks so that a file that cannot be read and one
    // that cannot be parsed get different statuses. Nothing has been written when this first block
    // fails.
    try {
        if (!TranslationFileStore::fileExists(path))
            return u"קובץ לא נמצא"_s;
        original = TranslationFileStore::readBytes(path);
        text = ArbDocumentCodec::decodeUtf8(original, fixerWriter + u"UTF-8 decode failed for "_s + file +
                                                          u", trying with allowMalformed: "_s);
    } catch (const std::exception &error) {
        console(fixerWriter + u"Error fixing "_s + file + u": "_s + errorText(error));
        return u"שגיאה: "_s + errorText(error);
    }
    try {
        const ArbDocument document = repaired(text, languageCode);
        const QByteArray bytes =
            TranslationFileStore::encode(document, TranslationFileStore::Format::Unicode);
        // A file already in repaired form is left as it is; any other gets its old bytes kept beside it.
        if (bytes != original) {
            // The backup has to come before the write, while the old bytes are still at the path.
            // If it throws, the write is not reached.
            TranslationFileStore::backUpCorruptFile(path);
            TranslationFileStore::writeBytes(path, bytes);
        }
        // Counts the whole document, the locale and other "@" entries included. The success status
        // is also given for a file that needed no change.
        const QString count = QString::number(document.size());
        console(fixerWriter + u"Fixed "_s + file + u" - "_s + count + u" keys"_s);
        return u"תוקן בהצלחה - "_s + count + u" מפתחות"_s;
    } catch (const std::exception &error) {
        console(fixerWriter + u"Error parsing "_s + file + u": "_s + errorText(error));
        return u"שגיאה בפרסור JSON: "_s + errorText(error);
    }
}

QCoro::Task<OrderedMap<QString>> ArbFileFixer::fixAllArbFiles() {
    const QStringList &codes = TranslationPaths::languageCodes();
    OrderedMap<QString> statuses;
    // Gives one status to all the files, for outcomes that do not belong to a single one.
    const auto everyFile = [&codes](const QString &status) {
        OrderedMap<QString> all;
        for (const QString &code : codes)
            all.set(TranslationPaths::fileName(code), status);
        return all;
    };
    QString failureText;
    try {
        const QString folder = TranslationPaths::rootFolder();
        if (!QDir(folder).exists())
            co_return everyFile(u"תיקיית l10n לא נמצאה"_s);
        for (const QString &code : codes) {
            const QString path = QDir(folder).filePath(TranslationPaths::fileName(code));
            // Captures copies of the path and the code because the store runs this on another
            // thread.
            const auto fix = [path, code] { return fixFile(path, code); };
            // Waits for one file before starting the next. fixFile turns standard exceptions into
            // its status, so one bad file does not stop the others.
            const QString status = co_await TranslationFileStore::instance().run(fix);
            statuses.set(TranslationPaths::fileName(code), status);
        }
        co_return statuses;
    } catch (const std::exception &error) {
        failureText = errorText(error);
    }
    console(fixerWriter + u"Error: "_s + failureText);
    // Statuses already collected are not used here: after a general failure each file reports that
    // failure, including those repaired before it.
    co_return everyFile(u"שגיאה כללית: "_s + failureText);
}
