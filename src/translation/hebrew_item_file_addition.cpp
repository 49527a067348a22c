#include "hebrew_item_file_addition.h"

#include "translation/arb_key_validator.h"
#include "translation/arb_sync_service.h"
#include "translation/item_translation_service.h"
#include "translation/translation_environment.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"

#include <QStringDecoder>

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString additionWriter = u"ItemTranslationService: "_s;
const QString hebrew = u"he"_s;
const QString downloadSucceeded = u"הורדה והעתקה הושלמה בהצלחה"_s;
constexpr qint64 repairIntervalSeconds = 30;

// How one addition treats a Hebrew item file that does not parse.
struct UnreadablePolicy {
    QString decodeFailureLine;              // empty: the lenient decoding writes no line
    std::optional<ArbDocument> replacement; // none: report the file unreadable and write nothing
    QString replacementLine;                // written with the parse error when replacing; empty: none
};

// The bytes as UTF-8: strict when they are, else with U+FFFD for every malformed sequence, after the
// line when one is given. Sets damaged when they were not.
QByteArray utf8Of(const QByteArray &bytes, const QString &decodeFailureLine, bool &damaged) {
    try {
        return ArbDocumentCodec::requireUtf8(bytes);
    } catch (const FormatError &) {
        damaged = true;
    }
    if (!decodeFailureLine.isEmpty())
        return ArbDocumentCodec::decodeUtf8(bytes, decodeFailureLine);
    QStringDecoder lenient(QStringDecoder::Utf8);
    return QString(lenient.decode(bytes)).toUtf8();
}

struct HebrewFile {
    std::optional<ArbDocument> document; // none when it does not parse
    QString parseError;
    bool damaged = false; // not strict UTF-8, or not parsed: its bytes are kept before a write
};

// Store thread.
HebrewFile readHebrewFile(const QString &path, const QString &decodeFailureLine) {
    HebrewFile file;
    const QByteArray utf8 = utf8Of(TranslationFileStore::readBytes(path), decodeFailureLine, file.damaged);
    try {
        file.document = ArbDocumentCodec::parse(utf8);
    } catch (const std::exception &error) {
        file.damaged = true;
        file.parseError = errorText(error);
    }
    return file;
}

QString addedLine(const MissingHebrewText &text, const QString &key) {
    if (text.type == u"comment"_s)
        return additionWriter + u"Added missing comment to Hebrew ARB: "_s + key;
    return additionWriter + u"Added missing "_s + text.type + u" to Hebrew ARB: "_s + key + u" = "_s +
           text.text;
}

// The whole read-modify-write of one addition. Store thread.
HebrewItemFileAddition::Result addToFile(const MissingHebrewText &text, const UnreadablePolicy &policy) {
    using Outcome = HebrewItemFileAddition::Outcome;
    const QString path = TranslationPaths::itemFile(hebrew);
    ArbDocument document = HebrewItemFileAddition::freshDocument();
    bool damaged = false;
    bool replaced = false;
    if (TranslationFileStore::fileExists(path)) {
        HebrewFile file = readHebrewFile(path, policy.decodeFailureLine);
        damaged = file.damaged;
        if (file.document) {
            document = std::move(*file.document);
        } else if (!policy.replacement) {
            return {.outcome = Outcome::Unreadable, .key = {}, .parseError = file.parseError};
        } else {
            if (!policy.replacementLine.isEmpty())
                console(policy.replacementLine + file.parseError);
            document = *policy.replacement;
            replaced = true;
        }
    }
    document = ArbKeyValidator::filterAndNormalizeKeys(document);
    const std::optional<QString> key = HebrewItemFileAddition::keyToAdd(document, text);
    // The repaired document is written even when it holds the text already: otherwise the damaged
    // file stays, unbacked, and every later miss downloads the reference copies again.
    if (!key && !replaced)
        return {};
    if (key)
        document.set(*key, ArbDocumentCodec::jsonText(text.text));
    if (damaged)
        TranslationFileStore::backUpCorruptFile(path);
    TranslationFileStore::writeFile(path, document, TranslationFileStore::Format::Indented);
    if (!key) {
        console(additionWriter + u"Wrote the repaired Hebrew ARB; it holds the "_s + text.type +
                u" already"_s);
        return {};
    }
    console(addedLine(text, *key));
    return {.outcome = Outcome::Added, .key = *key, .parseError = {}};
}

QCoro::Task<HebrewItemFileAddition::Result> runAddition(MissingHebrewText text, UnreadablePolicy policy) {
    const auto job = [text = std::move(text), policy = std::move(policy)] { return addToFile(text, policy); };
    co_return co_await TranslationFileStore::instance().run(job);
}

// The root set's Hebrew file as the reference download left it. Fails when it cannot be read or parsed.
QCoro::Task<ArbDocument> readRootHebrewFile() {
    const auto job = [path =
                          Paths::join(TranslationPaths::rootFolder(), {TranslationPaths::fileName(hebrew)})] {
        bool damaged = false;
        return ArbDocumentCodec::parse(utf8Of(TranslationFileStore::readBytes(path), {}, damaged));
    };
    co_return co_await TranslationFileStore::instance().run(job);
}

// The downloaded Hebrew file when the reference download replaced it; none after a console line.
QCoro::Task<std::optional<ArbDocument>> downloadedHebrewFile() {
    OrderedMap<QString> statuses;
    try {
        statuses = co_await ArbSyncService::syncArbFilesFromCloud();
    } catch (const std::exception &error) {
        console(additionWriter + u"Error downloading from S3: "_s + errorText(error) +
                u". Creating new ARB file."_s);
        co_return std::nullopt;
    }
    const QString *status = statuses.find(TranslationPaths::fileName(hebrew));
    if (!status || !status->contains(downloadSucceeded)) {
        console(additionWriter + u"Failed to download from S3 or file is empty, creating new ARB file"_s);
        co_return std::nullopt;
    }
    std::optional<ArbDocument> downloaded;
    try {
        downloaded = co_await readRootHebrewFile();
        console(additionWriter + u"Successfully fixed Hebrew ARB by downloading from S3"_s);
    } catch (const std::exception &error) {
        console(additionWriter + u"Downloaded file from S3 is still invalid: "_s + errorText(error));
    }
    co_return downloaded;
}

} // namespace

QCoro::Task<HebrewItemFileAddition::Result>
HebrewItemFileAddition::addItem(MissingHebrewText text, std::optional<ArbDocument> repaired) {
    UnreadablePolicy policy{.decodeFailureLine =
                                additionWriter +
                                u"UTF-8 decode failed for Hebrew ARB, trying with allowMalformed: "_s,
                            .replacement = std::move(repaired),
                            .replacementLine = {}};
    co_return co_await runAddition(std::move(text), std::move(policy));
}

QCoro::Task<HebrewItemFileAddition::Result> HebrewItemFileAddition::addComment(QString comment,
                                                                               QString commentKey) {
    MissingHebrewText text{
        .type = u"comment"_s, .cleanId = commentKey, .itemId = commentKey, .text = comment};
    UnreadablePolicy policy{.decodeFailureLine = {},
                            .replacement = freshDocument(),
                            .replacementLine = additionWriter +
                                               u"JSON decode failed for Hebrew ARB when adding comment: "_s};
    co_return co_await runAddition(std::move(text), std::move(policy));
}

QCoro::Task<ArbDocument> HebrewItemFileAddition::repairedDocument(QString parseError) {
    console(additionWriter + u"JSON decode failed for Hebrew ARB: "_s + parseError);
    console(additionWriter + u"File may be corrupted. Attempting to fix or download from S3..."_s);
    std::optional<QDateTime> &last = ItemTranslationService::sharedState().lastRepairDownload;
    const QDateTime now = TranslationEnvironment::current().now();
    if (last && last->secsTo(now) <= repairIntervalSeconds) {
        console(additionWriter + u"S3 download attempted too recently, creating new ARB file"_s);
        co_return freshDocument();
    }
    last = now;
    std::optional<ArbDocument> downloaded = co_await downloadedHebrewFile();
    co_return downloaded ? std::move(*downloaded) : freshDocument();
}

std::optional<QString> HebrewItemFileAddition::keyToAdd(const ArbDocument &document,
                                                        const MissingHebrewText &text) {
    const auto present = [&document](const QString &prefix, const QString &part,
                                     std::initializer_list<QString> more = {}) {
        if (document.contains(prefix + part) || document.contains(prefix + u'_' + part))
            return true;
        for (const QString &other : more) {
            if (document.contains(other + part) || document.contains(other + u'_' + part))
                return true;
        }
        return false;
    };
    const QString &type = text.type;
    const QString part = keyPart(text);
    bool found = false;
    if (type == u"item"_s) {
        found = present(type, part) || (!part.isEmpty() && document.contains(part));
    } else if (type == u"subitem"_s) {
        found = present(type, part, {u"modifier"_s});
    } else if (type == u"ingredient"_s || type == u"question"_s || type == u"comment"_s) {
        found = present(type, part);
    } else {
        console(additionWriter + u"Unknown type for adding to ARB: "_s + type);
        return std::nullopt;
    }
    if (found)
        return std::nullopt;
    std::optional<QString> valid = ArbKeyValidator::validateAndNormalizeKey(type + part);
    // A key that normalisation changed is never found by the presence tests above, and clearCache()
    // lets every miss start its addition again after each translated batch: without this test the
    // same text would be written and sent to the language model again after every batch, forever.
    if (const Json *current = valid ? document.find(*valid) : nullptr;
        current && current->is_string() && toQString(*current) == text.text)
        return std::nullopt;
    if (!valid) {
        console(type == u"comment"_s
                    ? additionWriter + u"Could not create valid key for comment"_s
                    : additionWriter + u"Could not create valid key for "_s + type + u": "_s + text.itemId);
    }
    return valid;
}

QString HebrewItemFileAddition::keyPart(const MissingHebrewText &text) {
    if (text.type == u"question"_s) {
        const bool unnamed = text.cleanId.isEmpty() || text.cleanId == text.text;
        return unnamed ? createHashFromText(text.text) : text.cleanId;
    }
    if (text.type == u"comment"_s)
        return text.cleanId; // the comment key as it stands: the key the comment look-ups build
    return normalizeIdToKey(text.cleanId);
}

QString HebrewItemFileAddition::normalizeIdToKey(const QString &cleanId) {
    if (cleanId.endsWith(u"_TA"_s))
        return cleanId.chopped(3);
    if (cleanId.endsWith(u"TA"_s))
        return cleanId.chopped(2);
    return cleanId;
}

QString HebrewItemFileAddition::createHashFromText(const QString &text) {
    if (text.isEmpty())
        return u"empty"_s;
    // Unsigned arithmetic wraps as the signed hash is meant to; signed overflow would be undefined.
    quint64 hash = 0;
    for (const QChar unit : text)
        hash = hash * 31 + unit.unicode();
    // The magnitude of the hash read as signed: 2^63 for the most negative value, which has no
    // positive signed counterpart.
    const quint64 magnitude = (hash >> 63) != 0 ? ~hash + 1 : hash;
    return QString::number(magnitude, 16).left(12);
}

ArbDocument HebrewItemFileAddition::freshDocument() {
    ArbDocument document;
    document.set(u"@@locale"_s, ArbDocumentCodec::jsonText(hebrew));
    return document;
}
