// The logs, language filters and legal tabs of the settings page over the shell, from a log of fixed
// entries and fixed word lists: an opened log card, the failed exchanges with none to show, the
// filters with words in their lists, the add dialog of the red words, and the legal texts.

#include "main_window_setup.h"
#include "preferences/preference_store.h"
#include "screens/settings/sections/log_entry_card.h"
#include "screens/settings/sections/log_entry_list.h"
#include "screens/settings/sections/logs_tab.h"
#include "screens/settings/sections/word_entry_dialog.h"
#include "screens/settings/settings_screen.h"
#include "services/logs/log_entry.h"
#include "settings_page_setup.h"
#include "shot_scenario.h"
#include "utils/kordal_error.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Events keep running during the wait, so the condition may depend on queued work; after 10
// seconds `what` becomes the error the runner prints for the scenario.
template<typename Condition> void waitUntil(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 10000))
        throw KordalError(what);
}

// Entries differ in time only by the minute: 42 gives 09:42:03 on 5 March 2026. All carry the same
// last field, "sms", which keeps them out of the failed exchanges.
LogEntry smsEntry(int minute, const QString &level, const QString &message, const QString &details) {
    return {QDateTime(QDate(2026, 3, 5), QTime(9, minute, 3)), level, message, details, u"sms"_s};
}

// Newest first, as the log keeps them; nothing of the failed-exchange kind.
QCoro::Task<> storeFixedLog() {
    // Nothing here sorts, so the minutes must be written in falling order: 42, 31, 17, 5.
    // `logCardOpen` waits for exactly four cards, so its count has to change with this list. The
    // last entry's details are plain text, not JSON.
    const QList<LogEntry> entries{
        smsEntry(
            42, u"error"_s, u"שליחת SMS נכשלה"_s,
            uR"({"orderId":"INV-1042","failureReason":"Gateway timeout","provider":"activetrail",)"
            uR"("httpStatus":504,"error":"","url":"https://sms.example.test/v2/send",)"
            uR"("requestBody":"{\"to\":\"050***67\",\"text\":\"ההזמנה שלך מוכנה\"}","responseBody":""})"_s),
        smsEntry(31, u"info"_s, u"SMS נשלח ללקוח"_s, uR"({"orderId":"INV-1041","provider":"messenger"})"_s),
        smsEntry(
            17, u"error"_s, u"SMS לא נשלח: מספר לא תקין"_s,
            uR"({"orderId":"INV-1039","failureReason":"Invalid phone","provider":"messenger","httpStatus":400})"_s),
        smsEntry(5, u"warning"_s, u"שער ה-SMS ענה בטקסט"_s, u"gateway answered: Service Unavailable"_s),
    };
    // The log is stored as a list of strings, one JSON text per entry.
    QStringList texts;
    for (const LogEntry &entry : entries)
        texts.append(dumpJsonText(entry.toJson()));
    co_await PreferenceStore::instance().setStringList(PreferenceStore::logsKey(), texts);
}

// A `subTab` of 0 is the SMS log; any other value is awaited as the failed exchanges.
QCoro::Task<std::unique_ptr<KordalMainApp>> logsPage(int subTab) {
    // `storeFixedLog` runs after the world is reset and before the shell starts, so the reset
    // cannot wipe the entries and the shell finds them in place.
    std::unique_ptr<KordalMainApp> shell =
        co_await loadedSettingsPage(SettingsScreen::logsTab, storeFixedLog);
    auto *tab = shell->findChild<LogsTab *>();
    tab->tabBar()->setCurrentIndex(subTab);
    LogsSubTab *const shown = subTab == 0 ? tab->smsTab() : tab->failedApiTab();
    // Leaving the progress page is the sign that reading ended. It does not ask for cards, so a
    // sub-tab with nothing to show passes too.
    waitUntil([shown] { return shown->currentIndex() != LogsSubTab::progressPage; },
              u"the log was never read"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> logCardOpen() {
    std::unique_ptr<KordalMainApp> shell = co_await logsPage(0);
    LogEntryList *const list = shell->findChild<LogsTab *>()->smsTab()->list();
    // The list places its cards once it has its size.
    waitUntil([list] { return list->shownCards().size() == 4 && list->shownCards().at(0)->width() > 600; },
              u"the cards were never placed"_s);
    // Taken only after the wait above, since until then the list may hold no card at this index.
    LogEntryCard *const card = list->shownCards().at(0);
    auto *header = card->findChild<QWidget *>(u"log_entry_header"_s);
    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    // Checked with no wait, so the card has to open while the click is being handled.
    if (!card->isOpened())
        throw KordalError(u"the card did not open"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> failedApiEmpty() {
    co_return co_await logsPage(1);
}

QCoro::Task<> storeFixedWords() {
    // The lists hold two, two, one and three words, with a quotation mark inside one Hebrew word
    // and one Latin word among the orange ones.
    const QList<std::pair<QString, QStringList>> lists{
        {u"hidden_item_names"_s, {u"שקית"_s, u"סכו\"ם חד פעמי"_s}},
        {u"red_words"_s, {u"חריף"_s, u"אלרגיה"_s}},
        {u"green_words"_s, {u"טבעוני"_s}},
        {u"orange_words"_s, {u"ללא גלוטן"_s, u"בצד"_s, u"Extra"_s}},
    };
    // The writes go one after another. `lists` lives in the coroutine's frame, so `key` and
    // `words` stay valid across each wait.
    for (const auto &[key, words] : lists)
        co_await PreferenceStore::instance().setStringList(key, words);
}

QCoro::Task<std::unique_ptr<KordalMainApp>> filtersPage() {
    co_return co_await loadedSettingsPage(SettingsScreen::filtersTab, storeFixedWords);
}

// The wrapper turns the pointer to the main window into the `QWidget` pointer that
// `ShotScenario::build` returns.
QCoro::Task<std::unique_ptr<QWidget>> filters() {
    co_return co_await filtersPage();
}

QCoro::Task<std::unique_ptr<QWidget>> filtersAddDialog() {
    std::unique_ptr<KordalMainApp> shell = co_await filtersPage();
    // `click()` returns after the button's handlers have run, so the dialog is looked for at once;
    // only its showing is waited for.
    shell->findChild<QToolButton *>(u"filters_red_words_add"_s)->click();
    auto *dialog = shell->findChild<WordEntryDialog *>();
    if (!dialog)
        throw KordalError(u"the dialog did not open"_s);
    waitUntil([dialog] { return dialog->isVisible(); }, u"the dialog was never shown"_s);
    // The word is entered but not confirmed, so the dialog is still open when the runner draws the
    // shell's visible windows.
    dialog->field()->setText(u"שום"_s);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> legalTerms() {
    co_return co_await loadedSettingsPage(SettingsScreen::legalTab);
}

// Filled in during static initialisation, before `main` walks the list. Each name is also the
// PNG's file name, so a repeated name would overwrite the earlier picture.
const bool registered = registerShotScenarios({
    {u"settings_logs_card_open"_s, logCardOpen},
    {u"settings_logs_failed_api_empty"_s, failedApiEmpty},
    {u"settings_filters_words"_s, filters},
    {u"settings_filters_add_dialog"_s, filtersAddDialog},
    {u"settings_legal_terms"_s, legalTerms},
});

} // namespace
