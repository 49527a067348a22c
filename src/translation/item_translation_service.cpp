/*
 * Answers look-ups of ticket texts from in-memory maps of the item files and feeds Hebrew texts it
 * cannot translate back into the Hebrew file. Item, sub-item, ingredient and question look-ups go
 * through a memo, then through candidate keys in a fixed order; comments use one derived key. A
 * miss gives back the text as it came and may start a detached coroutine, which writes the Hebrew
 * entry, reloads the maps and then schedules automatic translation. File reading runs as a job of
 * the store, while maps, memo and pending marks live in one shared state that coroutines fetch
 * anew after suspending.
 */
#include "item_translation_service.h"

#include "services/logs/log_service.h"
#include "translation/ai_translation_service.h"
#include "translation/arb_key_validator.h"
#include "translation/auto_translation_queue.h"
#include "translation/hebrew_item_file_addition.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/blanks.h"
#include "utils/completion.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"
#include "utils/scoped_count.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <initializer_list>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString itemWriter = u"ItemTranslationService: "_s;
// How many units of a comment stay readable in its key. With "_" and the 40 hex digits of a SHA-1
// after them, the longest comment key is 61 units.
constexpr qsizetype commentKeyBaseLength = 20;

// Carries one language's entries out of the store's job, so that the shared map is changed only
// after the job has been awaited.
struct LoadedLanguage {
    QString code;
    ArbEntries entries;
};

// Limited to ASCII on purpose: QChar's own letter test would accept Hebrew too, and
// normalizeCommentKey() relies on a Hebrew letter failing here to know that its key lost
// something.
bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A found text is a translation when it is not empty and differs from the text looked up.
bool isTranslation(const QString &found, const QString &lookedUp) {
    // An entry that merely repeats the source text therefore counts as a miss. This is the usual
    // case for language "he", where the caller then gives back the name, which is the same text.
    return !found.isEmpty() && found != lookedUp;
}

// The first non-empty text under one of the prefixes before the part. Every key is built in one buffer
// that keeps its room, so a look-up allocates nothing (look-ups run on the main thread only).
const QString *firstText(const ArbEntries &entries, std::initializer_list<QStringView> prefixes,
                         const QString &part) {
    static QString key;
    for (const QStringView prefix : prefixes) {
        key.resize(0);
        key.append(prefix);
        key.append(part);
        // An empty entry does not end the search: with "item12" stored empty and "item_12" filled,
        // the second is returned. Callers copy the text behind the pointer before they return, so
        // it is not held across a reload of the map.
        if (const QString *text = entries.find(key); text && !text->isEmpty())
            return text;
    }
    return nullptr;
}

// The translation of a text under the keys harvesting and the new-text detection write it under, tried
// after the look-ups' own keys: a kind ("ingredient") and a key part, as the key rules normalise them
// (both writers do) and, for the kinds the detection writes as they stand, also unchanged. A normalised
// key can stand for several texts (every Hebrew letter becomes "_"), so it counts only where the Hebrew
// file holds this very text under it.
std::optional<QString> writtenTranslation(std::initializer_list<QString> kinds, const QStringList &parts,
                                          bool asTheyStandToo, const QString &hebrewText,
                                          const QString &languageCode) {
    const QHash<QString, ArbEntries> &cache = ItemTranslationService::sharedState().arbCache;
    const auto language = cache.constFind(languageCode);
    if (language == cache.cend())
        return std::nullopt;
    // The Hebrew map can be absent for a while, since _afterHebrewAddition() drops it before
    // reloading. Until it is back, a key that normalising changed has nothing to be checked
    // against and is passed over.
    const auto hebrew = cache.constFind(u"he"_s);
    const auto nonEmpty = [](const QString *text) { return text && !text->isEmpty(); };
    for (const QString &kind : kinds) {
        // All parts of one kind are tried before the next kind, so for an answer an entry under
        // "subitem" wins over one under "modifier". Empty parts are skipped, otherwise the bare
        // kind would become a key shared by every text.
        for (const QString &part : parts) {
            if (part.isEmpty())
                continue;
            const QString plain = kind + part;
            if (const QString *text = language->find(plain); asTheyStandToo && nonEmpty(text))
                return *text;
            const QString normalized = ArbKeyValidator::normalizedKeyQuietly(plain);
            const QString *text = language->find(normalized);
            if (!nonEmpty(text))
                continue;
            const QString *written = hebrew == cache.cend() ? nullptr : hebrew->find(normalized);
            // A key that normalising left alone is accepted without a check. A changed one needs
            // the Hebrew file to hold exactly this text: two Hebrew names of three letters can end
            // in the same "___", and without the comparison one would be shown with the other's
            // translation.
            if (normalized == plain || (written && *written == hebrewText))
                return *text;
        }
    }
    return std::nullopt;
}

// The longer prefix has to be tested first because the shorter one begins it: "+: Cheese" gives
// "Cheese", while testing "+" first would leave ": Cheese". At most one of the two is removed.
QString withoutPrefix(QString text, QStringView longer, QStringView shorter) {
    if (text.startsWith(longer))
        text.remove(0, longer.size());
    else if (text.startsWith(shorter))
        text.remove(0, shorter.size());
    return trimBlanks(text);
}

// One item file; on the store's thread. None when it could neither be read nor created.
std::optional<ArbEntries> loadItemFile(const QString &code) {
    const QString path = TranslationPaths::itemFile(code);
    if (TranslationFileStore::fileExists(path)) {
        try {
            const ArbDocument document =
                TranslationFileStore::readFile(path, itemWriter + u"UTF-8 decode failed for "_s + code +
                                                         u" ARB, trying with allowMalformed: "_s);
            ArbEntries entries = ArbDocumentCodec::textEntries(document);
            console(itemWriter + u"Loaded "_s + QString::number(entries.size()) + u" translations for "_s +
                    code);
            return entries;
        } catch (const std::exception &error) {
            console(itemWriter + u"Error loading ARB file for "_s + code + u": "_s + errorText(error));
            // No entries are reported for a file that exists but cannot be read, so it is neither
            // replaced by an empty one nor allowed to displace a map loaded earlier;
            // _loadArbFiles() inserts only the languages it receives.
            return std::nullopt;
        }
    }
    console(itemWriter + u"ARB file not found for "_s + code + u", creating empty file"_s);
    try {
        ArbDocument empty;
        empty.set(u"@@locale"_s, ArbDocumentCodec::jsonText(code));
        TranslationFileStore::writeFile(path, empty, TranslationFileStore::Format::Indented);
        console(itemWriter + u"Created empty ARB file for "_s + code);
        // An empty map is still a result: the language then counts as loaded, and look-ups in it
        // miss normally instead of finding no map at all.
        return ArbEntries();
    } catch (const std::exception &error) {
        console(itemWriter + u"Error creating ARB file for "_s + code + u": "_s + errorText(error));
        return std::nullopt;
    }
}

// The three item files; on the store's thread. Nothing when the translation folder is missing.
std::vector<LoadedLanguage> loadItemFiles() {
    const QString folder = TranslationPaths::rootFolder();
    if (!QFileInfo(folder).isDir()) {
        console(itemWriter + u"ARB directory not found: "_s + QDir::toNativeSeparators(folder));
        // Without the folder no file is created and the cache stays as it was. If it was empty,
        // the next look-up that reaches _getTranslationFromArb() after this load starts another
        // one.
        return {};
    }
    std::vector<LoadedLanguage> loaded;
    for (const QString &code : TranslationPaths::languageCodes()) {
        if (std::optional<ArbEntries> entries = loadItemFile(code))
            loaded.push_back({code, std::move(*entries)});
    }
    return loaded;
}

// At most this many look-ups are remembered per language; then the memo starts over.
constexpr qsizetype rememberedLookUps = 4096;

// What the look-up finds (a translation or none), remembered while the language's map and the Hebrew
// map keep their stamps. Without the language's map it runs every time: it starts the first load.
template<typename Find>
std::optional<QString> rememberedLookUp(const QString &kind, const QString &id, const QString &name,
                                        const QString &languageCode, Find find) {
    ItemTranslationState &state = ItemTranslationService::sharedState();
    const auto language = state.arbCache.constFind(languageCode);
    if (language == state.arbCache.cend())
        return find();
    const auto hebrew = state.arbCache.constFind(u"he"_s);
    // Zero stands for an absent Hebrew map. The stamp belongs to the memo's validity because
    // writtenTranslation() compares with the Hebrew text, so its answer can change although the
    // language's own map did not.
    const quint64 hebrewStamp = hebrew == state.arbCache.cend() ? 0 : hebrew->stamp();
    // The reference must stay valid while find() runs further down, so a look-up passed in here
    // must not add to or clear foundTexts; a QHash may move its values when it grows.
    ItemTranslationState::FoundTexts &found = state.foundTexts[languageCode];
    if (found.languageStamp != language->stamp() || found.hebrewStamp != hebrewStamp ||
        found.byLookUp.size() >= rememberedLookUps) {
        found.byLookUp.clear();
        found.languageStamp = language->stamp();
        found.hebrewStamp = hebrewStamp;
    }
    // The identifier's length keeps "a" + "bc" apart from "ab" + "c".
    const QString key = kind + u':' + QString::number(id.size()) + u':' + id + name;
    // A remembered miss is returned as well, as an empty optional inside the entry. That saves
    // trying the keys again, while the caller still sees a miss and records it.
    if (const auto known = found.byLookUp.constFind(key); known != found.byLookUp.cend())
        return *known;
    std::optional<QString> text = find();
    found.byLookUp.insert(key, text);
    return text;
}

// Writes the miss to the application log and to the console.
void logMiss(const QString &message, const QString &details) {
    console(itemWriter + message);
    LogService().addLog(u"warning"_s, message, details, u"translation"_s);
}

// The additions under way, from the miss until the text is queued for translation or the addition has
// failed. Not a member of the shared state: the pending marks stay after their additions end, and the
// state can be exchanged while an addition runs.
int additionsUnderWay = 0;

// Runs the addition; when it fails, writes the line and takes the text out of the pending additions,
// so that a later miss retries.
QCoro::Task<> additionUnmarkedOnFailure(QCoro::Task<> addition, QString pending, QString failurePrefix) {
    // Held in the coroutine's frame, so the addition counts across all its suspensions and stops
    // counting when the coroutine ends, whether it succeeded or failed.
    const ScopedCount counted(additionsUnderWay);
    try {
        co_await std::move(addition);
    } catch (const std::exception &error) {
        console(failurePrefix + errorText(error));
        // Only a failure takes the mark away; after a success it stays, so that further misses of
        // the same text do not write it again. The state is fetched here rather than before the
        // wait because it may have been exchanged meanwhile.
        ItemTranslationService::sharedState().pendingAdditions.remove(pending);
    }
}

// Marks the text pending and starts its addition without waiting, unless it is pending already: the
// misses of one card's build start one addition per text.
template<typename Start>
void startAddition(const QString &pending, const QString &failurePrefix, Start start) {
    // The addition is passed as a callable and not as a task, because a QCoro task starts running
    // as soon as it is created; a text already pending must not get that far.
    QSet<QString> &additions = ItemTranslationService::sharedState().pendingAdditions;
    if (additions.contains(pending))
        return;
    // The mark has to be set before start() is called. The coroutine runs at once up to its first
    // suspension and may already fail there; its removal of the mark would then come before the
    // insertion, and the text would stay blocked.
    additions.insert(pending);
    detach(additionUnmarkedOnFailure(start(), pending, failurePrefix), failurePrefix);
}

} // namespace

// A load of the item files handed to the store. Until its read begins, additions that have just
// written can wait for it instead of loading again: it will read what they wrote.
struct ItemFileReload {
    // Atomic because the store's job sets it on its own thread while _reloadAfterAddition() reads
    // it from the coroutine side.
    std::atomic_bool begun = false;
    std::vector<std::shared_ptr<Completion<void>>> waiters; // main thread only
};

ItemTranslationState &ItemTranslationService::sharedState() {
    static ItemTranslationState state;
    return state;
}

QCoro::Task<> ItemTranslationService::initialize() {
    ItemTranslationState &state = sharedState();
    // Returns at once while another load is running, without waiting for it. The end of
    // initialize() therefore does not prove that the maps are present, and look-ups have to cope
    // with an absent one.
    if (state.loading || !state.arbCache.isEmpty())
        co_return;
    co_await _loadArbFilesFlagged();
}

// The flag is set before anything suspends, so look-ups made right after the call already see it.
// It is reliably taken back because _loadArbFiles() turns standard exceptions into console lines
// instead of passing them on.
QCoro::Task<> ItemTranslationService::_loadArbFilesFlagged() {
    sharedState().loading = true;
    co_await _loadArbFiles();
    sharedState().loading = false;
}

int ItemTranslationService::runningAdditions() {
    return additionsUnderWay;
}

// Running additions are not stopped; they only lose their marks, so the same text may start a new
// addition. The loading flag and the queued reload are left alone because coroutines under way
// still depend on them. The memo goes together with the maps it was built from.
void ItemTranslationService::clearCache() {
    ItemTranslationState &state = sharedState();
    state.arbCache.clear();
    state.normalizedKeyCache.clear();
    state.normalizedNameCache.clear();
    state.commentKeyCache.clear();
    state.foundTexts.clear();
    state.loggedNormalizations.clear();
    state.pendingAdditions.clear();
}

QCoro::Task<> ItemTranslationService::_loadArbFiles(std::shared_ptr<ItemFileReload> reload) {
    try {
        const auto job = [reload] {
            // Set before the first file is opened. Everything written up to this moment is seen by
            // the read, so an addition that finds the flag still false may rely on this load.
            if (reload)
                reload->begun = true;
            return loadItemFiles();
        };
        std::vector<LoadedLanguage> loaded = co_await TranslationFileStore::instance().run(job);
        // Each language's map is replaced whole, so a look-up always sees one complete map.
        for (LoadedLanguage &language : loaded)
            sharedState().arbCache.insert(language.code, std::move(language.entries));
    } catch (const std::exception &error) {
        console(itemWriter + u"Error loading ARB files: "_s + errorText(error));
    }
}

// Lets additions that finish close together share one load. Suppose A queues a reload and B
// finishes before its read begins: B waits for A's. If C finishes once the read has begun, the
// file may already have been read without C's text, so C starts a reload of its own.
QCoro::Task<> ItemTranslationService::_reloadAfterAddition() {
    const std::shared_ptr<ItemFileReload> queued = sharedState().queuedReload;
    if (queued && !queued->begun) {
        auto waiter = std::make_shared<Completion<void>>();
        queued->waiters.push_back(waiter);
        co_await *waiter;
        co_return;
    }
    auto reload = std::make_shared<ItemFileReload>();
    sharedState().queuedReload = reload;
    co_await _loadArbFiles(reload);
    // While this load was reading, a later addition may have put its own reload here. Resetting
    // without the comparison would discard that one, and additions that could still have joined it
    // would each load again.
    if (sharedState().queuedReload == reload)
        sharedState().queuedReload.reset();
    // Waiters are released even when the load failed, since _loadArbFiles() reports errors on the
    // console only. By now queuedReload no longer points at this reload, so an addition resumed
    // here cannot append to the list being walked.
    for (const std::shared_ptr<Completion<void>> &waiter : reload->waiters)
        waiter->resolve();
}

// Reduces an identifier to its bare part and is used for items, answers and ingredients alike:
// "item_45_TA" becomes "45", and so does "item45TA". The longer forms are tested first, otherwise
// "_45" or "45_" would remain. The tests are case-sensitive, and "TA" alone gives an empty key,
// for which _getTranslationFromArb() builds no keys.
QString ItemTranslationService::_normalizeKey(const QString &itemId) {
    ItemTranslationState &state = sharedState();
    if (const auto cached = state.normalizedKeyCache.constFind(itemId);
        cached != state.normalizedKeyCache.cend())
        return *cached;
    QString key = itemId;
    if (key.startsWith(u"item_"_s))
        key.remove(0, 5);
    else if (key.startsWith(u"item"_s))
        key.remove(0, 4);
    QString suffix;
    if (key.endsWith(u"_TA"_s))
        suffix = u"_TA"_s;
    else if (key.endsWith(u"TA"_s))
        suffix = u"TA"_s;
    key.chop(suffix.size());
    if (!suffix.isEmpty() && !state.loggedNormalizations.contains(itemId)) {
        state.loggedNormalizations.insert(itemId);
        console(itemWriter + u"Removed \""_s + suffix + u"\" suffix from itemId: "_s + itemId + u" -> "_s +
                key);
    }
    state.normalizedKeyCache.insert(itemId, key);
    return key;
}

// Builds the key form of an answer's name: "+: Extra Cheese" becomes "extra_cheese". Hebrew
// characters are kept here, unlike in comment keys, so Hebrew names remain distinguishable. A name
// made only of dropped characters, such as "!", gives an empty key, which callers must skip.
QString ItemTranslationService::_normalizeNameForKey(const QString &name) {
    if (name.isEmpty())
        return name;
    QString text = withoutPrefix(trimBlanks(name), u"ללא:", u"ללא");
    text = withoutPrefix(text, u"+:", u"+");
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        // Each separator gives its own "_" and runs are not merged: "A - B" becomes "a___b" and
        // "Coca-Cola 1.5L" becomes "coca_cola_1_5l". Stored keys match only if they were built the
        // same way.
        if (c == u':' || c == u' ' || c == u'-' || c == u'.')
            key.append(u'_');
        else if (isAsciiLetterOrDigit(c) || c == u'_' || (c >= u'\u0590' && c <= u'\u05FF'))
            key.append(c);
    }
    return key.toLower();
}

// Changes only spaces, colons and square brackets; letter case and Hebrew stay. "Size: [L]"
// becomes "Size_L", while a name without these characters is its own key, which _findQuestion()
// treats specially.
QString ItemTranslationService::_questionKey(const QString &questionName) {
    QString key = questionName;
    key.replace(u' ', u'_');
    key.remove(u':');
    key.remove(u'[');
    key.remove(u']');
    return key;
}

QString ItemTranslationService::normalizeCommentKey(const QString &comment) {
    const QString trimmed = trimBlanks(comment);
    QString base;
    base.reserve(trimmed.size());
    bool dropped = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (isBlank(c)) {
            // Only the first blank of a run adds "_", so "No  onion" and "No onion" both give
            // "no_onion".
            if (!isBlank(trimmed[i - 1])) // trimmed: never the first character
                base.append(u'_');
        } else if (isAsciiLetterOrDigit(c) || c == u'_') {
            base.append(c.toLower());
        } else {
            dropped = true;
        }
    }
    // The short form is used only when nothing was dropped and it fits: "No onion" gives
    // "no_onion". "Extra sauce on the side" has 23 units and becomes "extra_sauce_on_the_s", "_"
    // and the digest. A purely Hebrew comment leaves just the "_" of its blanks, so there the
    // digest does the telling apart.
    if (!dropped && base.size() <= commentKeyBaseLength)
        return base;
    const QByteArray digest = QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha1).toHex();
    return base.left(commentKeyBaseLength) + u'_' + QString::fromLatin1(digest);
}

std::optional<QString> ItemTranslationService::_getTranslationFromArb(const QString &key,
                                                                      const QString &languageCode,
                                                                      const QString &normalizedName,
                                                                      const QString &rawName) {
    const ItemTranslationState &state = sharedState();
    // The load runs detached, so the look-up that starts it still misses and only later ones
    // profit. The flag, set before the call returns, keeps the other look-ups of the same moment
    // from starting more loads.
    if (state.arbCache.isEmpty() && !state.loading)
        detach(_loadArbFilesFlagged(), itemWriter + u"Error loading ARB files on demand: "_s);
    const auto language = state.arbCache.constFind(languageCode);
    if (language == state.arbCache.cend())
        return std::nullopt;
    const ArbEntries &entries = *language;
    const QString *text = nullptr;
    // For a key the prefixed forms come before the bare one, so "item5" wins over a general "5".
    // The raw name further down is tried bare first. The first non-empty text ends the search even
    // if it equals the source text, which is why _findSubItem() makes further passes.
    if (!key.isEmpty())
        text = firstText(entries, {u"item", u"item_", u""}, key);
    if (!text && !normalizedName.isEmpty()) {
        text = firstText(entries, {u"subitem", u"subitem_", u"modifier", u"modifier_", u""}, normalizedName);
    }
    if (!text && !rawName.isEmpty()) {
        text = firstText(entries, {u"", u"subitem", u"subitem_", u"modifier", u"modifier_"}, rawName);
    }
    return text ? std::optional<QString>(*text) : std::nullopt;
}

QString ItemTranslationService::_getTranslation(const QString &key, const QString &fallback,
                                                const QString &languageCode, const QString &normalizedName,
                                                const QString &rawName) {
    return _getTranslationFromArb(key, languageCode, normalizedName, rawName).value_or(fallback);
}

// The type matters only in the second stage. An ingredient "7" is first looked up as "item7",
// "item_7" and "7", and only then as "ingredient7" through writtenTranslation().
std::optional<QString> ItemTranslationService::_findIdentified(const QString &type, const QString &id,
                                                               const QString &name,
                                                               const QString &languageCode) {
    const QString key = _normalizeKey(id);
    QString text = _getTranslation(key, name, languageCode);
    if (isTranslation(text, name))
        return text;
    // Three spellings of the same part: the cleaned identifier, the form harvesting gives it, and
    // the form the translation service derives from the raw identifier, or from the name when
    // there is none. Leaving one out would hide entries stored under it.
    const QStringList written{key, HebrewItemFileAddition::normalizeIdToKey(key),
                              AiTranslationService::_normalizeIdToKey(id.isEmpty() ? name : id)};
    if (std::optional<QString> found =
            writtenTranslation({type}, written, type == u"item"_s, name, languageCode);
        found && isTranslation(*found, name))
        return found;
    return std::nullopt;
}

QString ItemTranslationService::identifiedTranslation(const QString &type, const QString &id,
                                                      const QString &name, const QString &languageCode) {
    if (std::optional<QString> text = rememberedLookUp(
            type, id, name, languageCode, [&] { return _findIdentified(type, id, name, languageCode); }))
        return *text;
    _logMissingTranslation(type, _normalizeKey(id), id, name, languageCode);
    return name;
}

QString ItemTranslationService::getItemTranslation(const QString &itemId, const QString &name,
                                                   const QString &languageCode) {
    return identifiedTranslation(u"item"_s, itemId, name, languageCode);
}

QString ItemTranslationService::getIngredientTranslation(const QString &ingredientId, const QString &name,
                                                         const QString &languageCode) {
    return identifiedTranslation(u"ingredient"_s, ingredientId, name, languageCode);
}

QString ItemTranslationService::_nameKey(const QString &name) {
    QHash<QString, QString> &names = sharedState().normalizedNameCache;
    auto cachedName = names.constFind(name);
    if (cachedName == names.cend())
        cachedName = names.insert(name, _normalizeNameForKey(name));
    return *cachedName;
}

// Tries ever more general keys until a text differs from the name. For identifier "12" and name
// "Onion" the first pass tries "item12", "item_12", "12", then "subitemonion" and its variants,
// then "Onion" and its variants. The second pass makes the name the main key, which adds
// "itemonion" and "item_onion"; the third does the same with the raw name.
std::optional<QString> ItemTranslationService::_findSubItem(const QString &subItemId, const QString &name,
                                                            const QString &languageCode) {
    const QString n = _nameKey(name);
    const QString k = _normalizeKey(subItemId);
    QString text = _getTranslation(k, name, languageCode, n, name);
    if (!isTranslation(text, name) && !n.isEmpty() && n != k) {
        if (QString byName = _getTranslation(n, name, languageCode, n, name); isTranslation(byName, name))
            text = std::move(byName);
    }
    if (!isTranslation(text, name) && !name.isEmpty()) {
        if (QString byRawName = _getTranslation(name, name, languageCode, n, name);
            isTranslation(byRawName, name))
            text = std::move(byRawName);
    }
    if (!isTranslation(text, name)) {
        const QString answerKey = AiTranslationService::_normalizeIdToKey(
            subItemId.isEmpty() ? AiTranslationService::_stripHebrewPrefixes(name) : subItemId);
        const QStringList written{k, HebrewItemFileAddition::normalizeIdToKey(k), answerKey};
        // Reached only when the earlier passes gave nothing but the name itself. The text found
        // here may still equal the name, so the final return tests it once more.
        if (std::optional<QString> found =
                writtenTranslation({u"subitem"_s, u"modifier"_s}, written, true, name, languageCode))
            text = std::move(*found);
    }
    return isTranslation(text, name) ? std::optional<QString>(std::move(text)) : std::nullopt;
}

QString ItemTranslationService::getSubItemTranslation(const QString &subItemId, const QString &name,
                                                      const QString &languageCode) {
    if (std::optional<QString> text = rememberedLookUp(u"subitem"_s, subItemId, name, languageCode, [&] {
            return _findSubItem(subItemId, name, languageCode);
        }))
        return *text;
    _logMissingTranslation(u"subitem"_s, _normalizeKey(subItemId), subItemId, name, languageCode,
                           _nameKey(name));
    return name;
}

std::optional<QString> ItemTranslationService::_findQuestion(const QString &questionName,
                                                             const QString &languageCode) {
    const QString q = _questionKey(questionName);
    QString text = _getTranslation(q, questionName, languageCode);
    if (isTranslation(text, questionName))
        return text;
    // Harvesting keys a question whose key part is its name as it stands by a hash of the name.
    const bool unnamed = q.isEmpty() || q == questionName;
    // When the name is not needed as a hash, the second part is empty and writtenTranslation()
    // skips it. "Size" is its own key and gets the hash; "Meat size:" gives "Meat_size" and does
    // not.
    const QStringList written{q,
                              unnamed ? HebrewItemFileAddition::createHashFromText(questionName) : QString()};
    if (std::optional<QString> found =
            writtenTranslation({u"question"_s}, written, false, questionName, languageCode);
        found && isTranslation(*found, questionName))
        return found;
    return std::nullopt;
}

QString ItemTranslationService::getQuestionTranslation(const QString &questionName,
                                                       const QString &languageCode) {
    if (std::optional<QString> text = rememberedLookUp(u"question"_s, {}, questionName, languageCode, [&] {
            return _findQuestion(questionName, languageCode);
        }))
        return *text;
    const QString q = _questionKey(questionName);
    _logMissingTranslation(u"question"_s, q, q, questionName, languageCode, q);
    return questionName;
}

QString ItemTranslationService::getCommentTranslation(const QString &comment, const QString &languageCode) {
    QHash<QString, QString> &keys = sharedState().commentKeyCache;
    auto cachedKey = keys.constFind(comment);
    if (cachedKey == keys.cend())
        cachedKey = keys.insert(comment, normalizeCommentKey(comment));
    const QString key = *cachedKey;
    // A comment that is empty once trimmed stops here; otherwise the empty key would look up the
    // bare prefix "comment", an entry belonging to no particular comment.
    if (key.isEmpty())
        return comment;
    const ItemTranslationState &state = sharedState();
    // Unlike the other look-ups this one is not memoised and starts no load. A non-empty entry is
    // returned even when it equals the comment, so such an entry is a hit and no miss is recorded.
    if (const auto language = state.arbCache.constFind(languageCode); language != state.arbCache.cend()) {
        if (const QString *text = firstText(*language, {u"comment", u"comment_", u""}, key))
            return *text;
    }
    if (ArbKeyValidator::holdsHebrew(comment))
        _logMissingCommentTranslation(comment, key, languageCode);
    return comment;
}

void ItemTranslationService::_logMissingTranslation(const QString &type, const QString &cleanId,
                                                    const QString &itemId, const QString &name,
                                                    const QString &languageCode,
                                                    const std::optional<QString> &normalizedName) {
    // Recording happens inside a look-up that must always give a text, so an exception raised
    // while logging or starting the addition ends as a console line.
    try {
        if (languageCode != u"he"_s) {
            Json details = Json::object();
            details["type"] = toJson(type);
            details["itemId"] = toJson(itemId);
            details["cleanId"] = toJson(cleanId);
            details["itemName"] = toJson(name);
            details["languageCode"] = toJson(languageCode);
            if (normalizedName)
                details["normalizedName"] = toJson(*normalizedName);
            logMiss(u"Missing translation for "_s + type + u": "_s + name + u" (ID: "_s + itemId +
                        u", Language: "_s + languageCode + u')',
                    dumpJsonText(details));
        }
        // Only texts with Hebrew in them go into the Hebrew file. This comes after the log entry,
        // so a miss of a name such as "Cola" is still logged for the other languages.
        if (!ArbKeyValidator::holdsHebrew(name))
            return;
        // The callable may capture by reference because startAddition() calls it before returning,
        // and the coroutine takes its parameters by value, so nothing refers to these arguments
        // afterwards.
        startAddition(type + u':' + itemId + u':' + name,
                      itemWriter + u"Error adding missing item to ARB: "_s,
                      [&] { return _addMissingItemToHebrewArb(cleanId, itemId, name, type); });
    } catch (const std::exception &error) {
        console(itemWriter + u"Error logging missing translation: "_s + errorText(error));
    }
}

void ItemTranslationService::_logMissingCommentTranslation(const QString &comment, const QString &commentKey,
                                                           const QString &languageCode) {
    try {
        const QString shown = comment.size() > 50 ? comment.left(50) + u"..."_s : comment;
        logMiss(u"Missing translation for comment: "_s + shown + u" (Language: "_s + languageCode + u')',
                flatJsonText({{"type", u"comment"_s},
                              {"commentKey", commentKey},
                              {"comment", comment},
                              {"languageCode", languageCode}}));
        startAddition(u"comment:"_s + commentKey + u':' + comment,
                      itemWriter + u"Error adding missing comment to ARB: "_s,
                      [&] { return _addMissingCommentToHebrewArb(comment, commentKey); });
    } catch (const std::exception &error) {
        console(itemWriter + u"Error logging missing comment translation: "_s + errorText(error));
    }
}

// All parameters are values because the coroutine outlives the look-up that started it; references
// would dangle after the first suspension.
QCoro::Task<> ItemTranslationService::_addMissingItemToHebrewArb(QString cleanId, QString itemId,
                                                                 QString itemName, QString type) {
    using Outcome = HebrewItemFileAddition::Outcome;
    try {
        const MissingHebrewText text{.type = type, .cleanId = cleanId, .itemId = itemId, .text = itemName};
        // A key that normalising changes escapes every presence test: two texts under one such key
        // ("question" for every Hebrew question name with a blank) would take turns in it and go round
        // the translation queue forever, so each is written once per process.
        const QString unnormalisedKey = type + HebrewItemFileAddition::keyPart(text);
        const bool keyChanges = !ArbKeyValidator::isValidKey(unnormalisedKey);
        const QString harvested = unnormalisedKey + u'\n' + itemName;
        if (keyChanges && sharedState().harvestedUnderChangedKeys.contains(harvested))
            co_return;
        std::optional<ArbDocument> replacement;
        // The first attempt runs without a replacement, so the usual case needs no download. Only
        // an unreadable file leads to the second attempt.
        HebrewItemFileAddition::Result result = co_await HebrewItemFileAddition::addItem(text, replacement);
        if (result.outcome == Outcome::Unreadable) {
            // The download waits for the network, so it runs between two jobs of the store; the second
            // reads the file again and takes the repaired copy only when the file still does not parse.
            replacement = co_await HebrewItemFileAddition::repairedDocument(result.parseError);
            result = co_await HebrewItemFileAddition::addItem(text, replacement);
        }
        if (result.outcome != Outcome::Added)
            co_return;
        // Noted only once the text has really been written, so that a failed attempt does not bar
        // the text from being tried again.
        if (keyChanges)
            sharedState().harvestedUnderChangedKeys.insert(harvested);
        co_await _afterHebrewAddition(result.key, itemName);
    } catch (const std::exception &error) {
        console(itemWriter + u"Error adding missing item to Hebrew ARB: "_s + errorText(error));
        // Thrown on so that additionUnmarkedOnFailure() learns of the failure and removes the
        // pending mark; swallowing it here would keep the text from being retried.
        throw;
    }
}

QCoro::Task<> ItemTranslationService::_addMissingCommentToHebrewArb(QString comment, QString commentKey) {
    try {
        const HebrewItemFileAddition::Result result =
            co_await HebrewItemFileAddition::addComment(comment, commentKey);
        // The reload and the queueing follow only a real write; any other outcome ends the
        // addition normally and leaves its pending mark in place.
        if (result.outcome == HebrewItemFileAddition::Outcome::Added)
            co_await _afterHebrewAddition(result.key, comment);
    } catch (const std::exception &error) {
        console(itemWriter + u"Error adding missing comment to Hebrew ARB: "_s + errorText(error));
        throw;
    }
}

QCoro::Task<> ItemTranslationService::_afterHebrewAddition(QString key, QString hebrewText) {
    // The order matters. Dropping the Hebrew map first keeps a stale one from being used if the
    // reload cannot read the file. Scheduling comes after the reload so that, when it succeeds,
    // the new Hebrew text is already in memory for writtenTranslation() to compare with once a
    // translation arrives.
    sharedState().arbCache.remove(u"he"_s);
    co_await _reloadAfterAddition();
    AutoTranslationQueue::schedule(key, hebrewText);
}
