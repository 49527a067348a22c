#pragma once

#include "arb/arb_document.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class AppLocalizations;
class QObject;
struct ItemFileReload;

// What every ItemTranslationService of the process shares. Tests swap in a fresh one and put the old
// one back.
struct ItemTranslationState {
    // Per language code ("he", "en", "ar"), the entries of its item file as stored.
    QHash<QString, ArbEntries> arbCache;
    // Raw identifier to normalised identifier.
    QHash<QString, QString> normalizedKeyCache;
    // Sub-item name to its key form, and comment to its key (a SHA-1 for most Hebrew comments): a card
    // looks the same texts up at every build.
    QHash<QString, QString> normalizedNameCache;
    QHash<QString, QString> commentKeyCache;
    // What the item, answer, ingredient and question look-ups of one language found while its map and
    // the Hebrew one kept their stamps (none for a miss; misses are still recorded at every look-up): a
    // card looks up the same texts at every build, and a miss tries some fifty keys. By kind, identifier
    // and text; at most a few thousand, then it starts over.
    struct FoundTexts {
        quint64 languageStamp = 0;
        quint64 hebrewStamp = 0;
        QHash<QString, std::optional<QString>> byLookUp;
    };
    QHash<QString, FoundTexts> foundTexts;
    // Raw identifiers whose suffix removal was written to the console already.
    QSet<QString> loggedNormalizations;
    // Misses already being added to the Hebrew item file.
    QSet<QString> pendingAdditions;
    // Item texts written under a key that normalising changed, as key before normalising, line feed,
    // text: no presence test finds them, so they are not added again while the process runs (as
    // clearCache() after every translated batch would otherwise let them be, again and again).
    QSet<QString> harvestedUnderChangedKeys;
    // Texts waiting for automatic translation, each with "key" and "text".
    QList<QHash<QString, QString>> pendingTranslations;
    // True while a load runs, started by initialize() or by a look-up that found the cache empty.
    bool loading = false;
    // The reload of the item files that additions to the Hebrew file wait for; shared by those that
    // end before its read begins.
    std::shared_ptr<ItemFileReload> queuedReload;
    // True while the auto-translation queue runs.
    bool queueRunning = false;
    // The owner of the queue's pending timers: they go with the state.
    std::shared_ptr<QObject> queueTimers;
    // When the last download of the reference copies for a Hebrew item file that did not parse began.
    std::optional<QDateTime> lastRepairDownload;
};

// Shows the point-of-sale texts of a ticket in the UI language. Each card makes one and starts
// initialize() once; the look-ups are synchronous, read memory only, never fail and never give an empty
// text for a non-empty one: a text without translation comes back as given (and the miss is recorded).
// Every instance shares one process-wide cache of the three item files.
class ItemTranslationService {
public:
    ItemTranslationService() = default;

    // The UI text catalogue of the caller's place in the view tree; set before each look-up. No result
    // depends on it.
    void setLocalizations(const AppLocalizations *localizations) { _localizations = localizations; }
    const AppLocalizations *localizations() const { return _localizations; }

    // Loads the item files once per process: when no such load runs and the cache is empty. Never
    // fails; problems are console lines.
    QCoro::Task<> initialize();

    QString getItemTranslation(const QString &itemId, const QString &name, const QString &languageCode);
    QString getSubItemTranslation(const QString &subItemId, const QString &name, const QString &languageCode);
    QString getIngredientTranslation(const QString &ingredientId, const QString &name,
                                     const QString &languageCode);
    QString getQuestionTranslation(const QString &questionName, const QString &languageCode);
    QString getCommentTranslation(const QString &comment, const QString &languageCode);

    // Empties the caches and the pending additions; the auto-translation queue stays. The next item,
    // sub-item, ingredient or question look-up starts a reload.
    static void clearCache();

    // The key of a comment, shared by every reader and writer of comment entries: the trimmed comment
    // with each white-space run as "_", only ASCII letters, digits and "_" kept, in lower case; when
    // that dropped a character or is longer than 20 units, its first 20 units, "_" and the SHA-1 of
    // the trimmed comment's UTF-8 in lower-case hex, so that no two comments share a key. Empty for a
    // comment that is empty once trimmed.
    static QString normalizeCommentKey(const QString &comment);

    static ItemTranslationState &sharedState();

    // How many additions to the Hebrew item file run, each until it has queued its text for translation
    // or failed, so a test can let them end before it does.
    static int runningAdditions();

private:
    static QString _normalizeKey(const QString &itemId);
    static QString _normalizeNameForKey(const QString &name);
    static QString _questionKey(const QString &questionName);

    // The first non-empty text under the keys built from key, then from the normalised name, then
    // from the raw name; parts left empty build no key. Starts a load when the cache is empty and
    // none runs yet.
    static std::optional<QString> _getTranslationFromArb(const QString &key, const QString &languageCode,
                                                         const QString &normalizedName = {},
                                                         const QString &rawName = {});
    static QString _getTranslation(const QString &key, const QString &fallback, const QString &languageCode,
                                   const QString &normalizedName = {}, const QString &rawName = {});
    QString identifiedTranslation(const QString &type, const QString &id, const QString &name,
                                  const QString &languageCode);
    // The key form of an answer's name, cached.
    static QString _nameKey(const QString &name);
    // The look-ups without recording a miss: the translation, or none.
    static std::optional<QString> _findIdentified(const QString &type, const QString &id, const QString &name,
                                                  const QString &languageCode);
    static std::optional<QString> _findSubItem(const QString &subItemId, const QString &name,
                                               const QString &languageCode);
    static std::optional<QString> _findQuestion(const QString &questionName, const QString &languageCode);

    // Loads the three item files; a given reload is marked begun when the store starts reading.
    static QCoro::Task<> _loadArbFiles(std::shared_ptr<ItemFileReload> reload = {});
    // _loadArbFiles() under the loading flag, so the look-ups of a card start one load, not one each.
    static QCoro::Task<> _loadArbFilesFlagged();
    // A load that reads the item files as they are now: the queued one when its read has not begun,
    // else a new one.
    static QCoro::Task<> _reloadAfterAddition();

    // The recorders of misses: each returns at once. A miss in any language but Hebrew writes a warning
    // to the application log; a Hebrew text is added to the Hebrew item file in the background, once
    // per text until the addition fails or clearCache() runs, and then queued for translation.
    static void _logMissingTranslation(const QString &type, const QString &cleanId, const QString &itemId,
                                       const QString &name, const QString &languageCode,
                                       const std::optional<QString> &normalizedName = std::nullopt);
    static void _logMissingCommentTranslation(const QString &comment, const QString &commentKey,
                                              const QString &languageCode);

    // Add the missed text to the Hebrew item file when it lacks it, reload the files and queue the
    // text for translation. Fail, after a console line, when the file cannot be read or written.
    static QCoro::Task<> _addMissingItemToHebrewArb(QString cleanId, QString itemId, QString itemName,
                                                    QString type);
    static QCoro::Task<> _addMissingCommentToHebrewArb(QString comment, QString commentKey);
    static QCoro::Task<> _afterHebrewAddition(QString key, QString hebrewText);

    const AppLocalizations *_localizations = nullptr;
};
