/*
 * Downloads reference copies of translation files and puts them in place of the local ones, in two
 * separate operations. syncArbFilesFromCloud takes each language in turn through syncFile, which
 * downloads and then has storeCopy check, normalise and write the copy. fixArabicArbEncoding first
 * inspects the local Arabic file and downloads only when that is missing or damaged;
 * storeArabicCopy then writes the bytes unchanged and checks what landed on disk. Downloads are
 * awaited in the coroutines, while disk work goes through TranslationFileStore::run. Expected
 * failures travel as status texts, and the two public methods turn remaining standard exceptions
 * into a general error status.
 */
#include "arb_sync_service.h"

#include "arb/arb_document.h"
#include "translation/arb_key_validator.h"
#include "translation/translation_environment.h"
#include "translation/translation_file_store.h"
#include "translation/translation_http.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString syncWriter = u"ArbSyncService: "_s;
const QString arabicFile = u"app_ar.arb"_s;

// Turns only FormatError into an answer; any other exception passes on to the caller.
bool isStrictUtf8(const QByteArray &bytes) {
    try {
        ArbDocumentCodec::requireUtf8(bytes);
        return true;
    } catch (const FormatError &) {
        return false;
    }
}

void makeRootFolder() {
    const QString folder = TranslationPaths::rootFolder();
    // mkpath also makes missing parent folders and succeeds when the folder is there already, so
    // this throws only when there is no folder to write to.
    if (!QDir().mkpath(folder))
        throw KordalError(u"Cannot create folder "_s + folder);
}

// The name is taken by value because a coroutine keeps its parameters in its frame; a reference
// could dangle once the coroutine is suspended.
QCoro::Task<OutgoingAnswer> download(QString fileName) {
    TranslationHttp::Request request{.url = ArbSyncService::referenceUrl(fileName),
                                     .headers = {},
                                     .body = std::nullopt,
                                     .redirects = TranslationHttp::Redirects::NeverLessSafe,
                                     .timeout = TranslationEnvironment::current().downloadTimeout,
                                     .timeoutMessage = u"Timeout downloading "_s + fileName};
    co_return co_await TranslationHttp::send(std::move(request));
}

// The answer, or the text form of the request's failure (a status is an answer, not a failure).
struct Download {
    // Empty exactly when the request threw, and then failure holds the text. Callers must test it
    // before they look at the status code.
    std::optional<OutgoingAnswer> answer;
    QString failure;
};

QCoro::Task<Download> tryDownload(QString fileName) {
    Download result;
    try {
        result.answer = co_await download(std::move(fileName));
    } catch (const std::exception &error) {
        result.failure = errorText(error);
    }
    co_return result;
}

// Checks a downloaded copy and, when it is usable, writes it compact over the local file. Gives the
// status. Store thread.
QString storeCopy(const QByteArray &body, const QString &file, const QString &path) {
    // The checks run from cheap to costly, and each one that fails returns before writeFile, so a
    // copy that is refused leaves the local file alone.
    try {
        if (isStrictUtf8(body)) {
            console(syncWriter + u"Successfully decoded as UTF-8"_s);
        } else {
            console(
                syncWriter +
                u"UTF-8 decode failed, trying with allowMalformed: FormatException: Invalid UTF-8 text"_s);
            console(syncWriter + u"Decoded with allowMalformed (may have encoding issues)"_s);
            // Writing the copy with its damaged bytes replaced would put a corrupted file over a
            // local one that may be sound.
            console(syncWriter + u"Downloaded "_s + file + u" is not valid UTF-8, skipping"_s);
            return u"קובץ ריק או פגום ב-S3, לא עודכן"_s;
        }
        const QByteArray text = ArbDocumentCodec::requireUtf8(body);
        // Counts UTF-16 units without the white space at the ends. {"a":"b"} has 9 and is refused,
        // {"a":"bc"} has 10 and goes on to the parser.
        if (QString::fromUtf8(text).trimmed().size() < 10) {
            console(syncWriter + u"Downloaded "_s + file + u" is empty or too small, skipping"_s);
            return u"קובץ ריק או פגום ב-S3, לא עודכן"_s;
        }
        ArbDocument document;
        // Has its own try block so that a copy that does not parse gets a different status from a
        // failure in the later steps, which the outer block catches.
        try {
            document = ArbDocumentCodec::parse(text);
        } catch (const std::exception &error) {
            console(syncWriter + u"Invalid JSON in "_s + file + u" from S3: "_s + errorText(error));
            return u"קובץ JSON לא תקין ב-S3, לא עודכן"_s;
        }
        if (document.isEmpty()) {
            console(syncWriter + u"Downloaded "_s + file + u" has no valid data, skipping"_s);
            return u"קובץ ללא נתונים תקינים ב-S3, לא עודכן"_s;
        }
        const ArbDocument filtered = ArbKeyValidator::filterAndNormalizeKeys(document);
        // The difference counts entries that were merged into another, not keys that were merely
        // renamed: "a-b" alone becomes "a_b" and gives 0, "a-b" together with "a_b" gives 1.
        if (const qsizetype dropped = document.size() - filtered.size(); dropped > 0)
            console(syncWriter + u"Filtered out "_s + QString::number(dropped) + u" invalid keys from "_s +
                    file);
        TranslationFileStore::writeFile(path, filtered, TranslationFileStore::Format::Compact);
        console(syncWriter + u"Successfully synced "_s + file + u" with UTF-8 encoding"_s);
        return u"הורדה והעתקה הושלמה בהצלחה"_s;
    } catch (const std::exception &error) {
        console(syncWriter + u"Invalid JSON in "_s + file + u": "_s + errorText(error));
        return u"שגיאה: קובץ לא תקין (JSON) - "_s + errorText(error);
    }
}

QCoro::Task<QString> syncFile(QString file, QString path) {
    console(syncWriter + u"Downloading "_s + file + u" from S3..."_s);
    console(syncWriter + u"URL: "_s + ArbSyncService::referenceUrl(file).toString());
    const Download downloaded = co_await tryDownload(file);
    const std::optional<OutgoingAnswer> &answer = downloaded.answer;
    if (!answer) {
        console(syncWriter + u"Error syncing "_s + file + u": "_s + downloaded.failure);
        co_return u"שגיאה: "_s + downloaded.failure;
    }
    if (answer->statusCode == 404) {
        console(syncWriter + u"File "_s + file + u" not found on server (404)"_s);
        co_return u"קובץ לא נמצא בשרת"_s;
    }
    // Success means 200 alone; other answers, 204 for instance, are reported by their number and
    // nothing is written.
    if (answer->statusCode != 200) {
        const QString status = QString::number(answer->statusCode);
        console(syncWriter + u"Failed to download "_s + file + u": HTTP "_s + status);
        co_return u"שגיאה: קוד תגובה "_s + status;
    }
    // Holds its own copies of the body and the names, since it runs on the store thread. Only this
    // part occupies the store; the download has ended by then.
    const auto store = [body = answer->body, file, path] { return storeCopy(body, file, path); };
    co_return co_await TranslationFileStore::instance().run(store);
}

// Sound is the one state that ends the repair without a download; the other three lead to a fresh
// copy.
enum class LocalArabic { Missing, Sound, Mojibake, Unreadable };

// The error text is filled for Unreadable only. The default state is Missing, so an empty result
// stands for a file that is not there.
struct LocalCheck {
    LocalArabic state = LocalArabic::Missing;
    QString error;
};

// Store thread. A file that does not hold a JSON object is as unreadable as one that cannot be read.
LocalCheck checkLocalArabic(const QString &path) {
    if (!TranslationFileStore::fileExists(path))
        return {};
    try {
        // fromUtf8 does not throw on damaged bytes but puts U+FFFD in their place, so the verdict
        // rests on the two tests that follow.
        const QString text = QString::fromUtf8(TranslationFileStore::readBytes(path));
        // Comes before the parse because wrongly decoded texts can still be well-formed JSON,
        // which the parser would accept.
        if (ArbSyncService::_isMojibake(text))
            return {.state = LocalArabic::Mojibake, .error = {}};
        ArbDocumentCodec::parse(text.toUtf8());
        return {.state = LocalArabic::Sound, .error = {}};
    } catch (const std::exception &error) {
        return {.state = LocalArabic::Unreadable, .error = errorText(error)};
    }
}

// Store thread: the copy written unchanged, after the local file's bytes were backed up, and read back.
QString storeArabicCopy(const QByteArray &body, const QString &path) {
    try {
        // Called only for its exception: a copy that is not a strict JSON document ends here,
        // before the local file is backed up or replaced.
        ArbDocumentCodec::readStrict(body);
        if (TranslationFileStore::fileExists(path))
            TranslationFileStore::backUpCorruptFile(path);
        TranslationFileStore::writeBytes(path, body);
        // Checks the bytes as read back from disk, not the ones in memory. The local file has been
        // replaced by this point, so a poor result changes only the status; the old bytes are in
        // the backup.
        const QByteArray written = TranslationFileStore::readBytes(path);
        const ArbDocument document = ArbDocumentCodec::readStrict(written);
        bool holdsArabic = false;
        for (const auto &[key, value] : document) {
            // One Arabic text is enough. The locale is left out because it is a language code and
            // says nothing about how the texts were decoded.
            if (key != u"@@locale"_s && value.is_string() && ArbKeyValidator::holdsArabic(toQString(value))) {
                holdsArabic = true;
                break;
            }
        }
        if (holdsArabic && !ArbSyncService::_isMojibake(QString::fromUtf8(written))) {
            console(syncWriter + u"Successfully fixed app_ar.arb encoding"_s);
            return u"תוקן בהצלחה - הורד מחדש מ-S3"_s;
        }
        console(syncWriter + u"Warning - app_ar.arb still has encoding issues after download"_s);
        return u"הורד מ-S3 אבל עדיין יש בעיות encoding"_s;
    } catch (const std::exception &error) {
        console(syncWriter + u"Error processing downloaded "_s + arabicFile + u": "_s + errorText(error));
        return u"שגיאה בפרסור או שמירת הקובץ: "_s + errorText(error);
    }
}

QCoro::Task<QString> fixArabic() {
    // A folder that cannot be made throws out of this coroutine and becomes the general error in
    // fixArabicArbEncoding.
    makeRootFolder();
    const QString path = QDir(TranslationPaths::rootFolder()).filePath(arabicFile);
    const auto check = [path] { return checkLocalArabic(path); };
    const LocalCheck local = co_await TranslationFileStore::instance().run(check);
    switch (local.state) {
    case LocalArabic::Sound:
        co_return u"קובץ תקין - לא נדרש תיקון"_s;
    case LocalArabic::Mojibake:
        console(syncWriter + u"Detected mojibake in app_ar.arb, downloading fresh copy from S3"_s);
        break;
    case LocalArabic::Unreadable:
        console(syncWriter + u"Error reading "_s + arabicFile + u", will download fresh copy: "_s +
                local.error);
        break;
    case LocalArabic::Missing:
        break;
    }
    console(syncWriter + u"Downloading app_ar.arb from S3 to fix encoding..."_s);
    const Download downloaded = co_await tryDownload(arabicFile);
    const std::optional<OutgoingAnswer> &answer = downloaded.answer;
    if (!answer) {
        console(syncWriter + u"Error fixing "_s + arabicFile + u": "_s + downloaded.failure);
        co_return u"שגיאה: "_s + downloaded.failure;
    }
    if (answer->statusCode != 200) {
        const QString status = QString::number(answer->statusCode);
        console(syncWriter + u"Failed to download "_s + arabicFile + u": "_s + status);
        co_return u"שגיאה בהורדה מ-S3: "_s + status;
    }
    const auto store = [body = answer->body, path] { return storeArabicCopy(body, path); };
    co_return co_await TranslationFileStore::instance().run(store);
}

} // namespace

QUrl ArbSyncService::referenceUrl(const QString &fileName) {
    // Works on a copy, so the environment's address stays as it is. Trailing slashes go first to
    // avoid a double one: a base path of "/x//" gives "/x/ARB/app_he.arb", an empty one
    // "/ARB/app_he.arb".
    QUrl url = TranslationEnvironment::current().referenceBase;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/ARB/"_s + fileName);
    return url;
}

QCoro::Task<OrderedMap<QString>> ArbSyncService::syncArbFilesFromCloud() {
    OrderedMap<QString> statuses;
    QString failureText;
    try {
        makeRootFolder();
        for (const QString &code : TranslationPaths::languageCodes()) {
            const QString file = TranslationPaths::fileName(code);
            // syncFile reports failed downloads and refused copies as a status, so the loop goes
            // on to the next language after them; only an exception ends it early.
            const QString status =
                co_await syncFile(file, QDir(TranslationPaths::rootFolder()).filePath(file));
            statuses.set(file, status);
        }
        co_return statuses;
    } catch (const std::exception &error) {
        failureText = errorText(error);
    }
    console(syncWriter + u"General error: "_s + failureText);
    for (const QString &code : TranslationPaths::languageCodes()) {
        const QString file = TranslationPaths::fileName(code);
        // Files finished before the failure keep their own status. If the second of three throws,
        // the first stays as reported and the other two get the general error.
        if (!statuses.contains(file))
            statuses.set(file, u"שגיאה כללית: "_s + failureText);
    }
    co_return statuses;
}

QCoro::Task<OrderedMap<QString>> ArbSyncService::fixArabicArbEncoding() {
    OrderedMap<QString> statuses;
    QString failureText;
    try {
        const QString status = co_await fixArabic();
        statuses.set(arabicFile, status);
        co_return statuses;
    } catch (const std::exception &error) {
        failureText = errorText(error);
    }
    console(syncWriter + u"General error in fixArabicArbEncoding: "_s + failureText);
    statuses.set(arabicFile, u"שגיאה כללית: "_s + failureText);
    co_return statuses;
}

bool ArbSyncService::_isMojibake(const QString &text) {
    const auto isAny = [](char16_t c, std::initializer_list<char16_t> set) {
        return std::find(set.begin(), set.end(), c) != set.end();
    };
    // The condition i + 1 < size keeps the look at the next unit in range; a text of no or one
    // unit skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t next = text[i + 1].unicode();
        // Arabic alef, U+0627, is D8 A7 in UTF-8; read one byte per character it shows as U+00D8
        // U+00A7, which this test catches.
        if (c == 0x00D8 && (isAny(next, {0x00A7, 0x00A9, 0x00AE}) || (next >= 0x00B0 && next <= 0x00BF)))
            return true;
        // Here the bytes were read as Windows-1252, where 80 is U+20AC: a curly apostrophe, E2 80
        // 99, then begins with U+00E2 U+20AC.
        if (c == 0x00E2 && isAny(next, {0x20AC, 0x0161, 0x0153, 0x017E, 0x0178}))
            return true;
        // Catches accented Latin letters: é is C3 A9 in UTF-8 and shows as U+00C3 U+00A9.
        if (c == 0x00C3 && next >= 0x00A1 && next <= 0x00BF)
            return true;
    }
    // The share test finds what no pair above covers, such as meem, D9 85. Arabic letters read
    // this way give two units in the range each, while ASCII keys and punctuation thin the share
    // out.
    qsizetype latin = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x0080 && c.unicode() <= 0x00FF && c.unicode() != 0x00A0)
            ++latin;
    }
    // Multiplying keeps this in whole numbers and needs no division by the size. Of 100 units, 5
    // give 500 > 500, which is false, and 6 give 600 > 500, which is true; an empty text gives 0 >
    // 0, also false.
    return latin * 100 > text.size() * 5;
}
