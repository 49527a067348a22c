// The technician area's Languages & Data sub-tab over the settings page in the shell: the sub-tab, the
// download's confirmation, a progress dialog, the results (green and red rows; the sound Arabic file),
// the key prompt and the translation's result, both tables and the export's message with its action.
// Translation files are fixtures in a working directory of the scenario's own; the reference copies and
// the language model are local fakes over TLS.

#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "main_window_setup.h"
#include "screens/settings/settings_screen.h"
#include "shot_scenario.h"
#include "support/fake_language_model.h"
#include "support/fake_sms_gateway.h"
#include "support/scoped_translation_environment.h"
#include "support/technician_sub_tab.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "utils/kordal_error.h"
#include "widgets/awaitable_dialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Answer = FakeSmsGateway::Answer;

// Both statics are initialised on the first call, so the certificates are generated once and
// shared by the fixtures of all scenarios. A failed generation is remembered too, and every later
// call throws again.
TestCertificates &certificates() {
    static TestCertificates generated;
    static const bool ready = generated.generate();
    if (!ready)
        throw KordalError(u"no test certificates: "_s + generated.error());
    return generated;
}

// What a scenario's page works over, alive as long as its shell: the fixture files, the translation
// environment and the two fakes.
class LanguagesFixture : public QObject {
public:
    // The shell becomes the QObject parent and deletes the fixture along with its other children,
    // which is why a plain new is enough and no scenario deletes it. Both fakes take their server
    // configuration from the same certificate set as the authority trusted below.
    explicit LanguagesFixture(QObject *shell)
        : QObject(shell)
        , reference(certificates().serverConfiguration())
        , model(certificates().serverConfiguration()) {
        // Both fakes must be listening before their addresses are handed to the translation
        // environment. A failure throws here, before any page is opened.
        if (!reference.listen() || !model.listen())
            throw KordalError(u"the fakes cannot listen"_s);
        translation.useReference(reference.baseUrl());
        translation.useLanguageModel(model.baseUrl());
        translation.trust(certificates().authorityA());
        model.setEchoMode(true);
        // The paths are relative and land in the scenario's own working directory. Each of the
        // three languages starts with item1 alone, so a download that also brings item2 has
        // something to add.
        folder.writeFile(u"lib/l10n/app_he.arb"_s, R"({"@@locale": "he", "item1": "אחת"})");
        folder.writeFile(u"lib/l10n/app_en.arb"_s, R"({"@@locale": "en", "item1": "One"})");
        folder.writeFile(u"lib/l10n/app_ar.arb"_s, R"({"@@locale": "ar", "item1": "واحد"})");
        // Only the Hebrew items file is written: its three keys have no English or Arabic file
        // beside them.
        folder.writeFile(u"lib/l10n/items/app_he.arb"_s,
                         R"({"@@locale": "he", "item5": "חמש", "item6": "שש", "item8": "שמונה"})");
    }

    // The order of these members matters. The working directory and the translation environment
    // are set up before the fakes, and destruction runs in reverse, so the fakes go first and the
    // directory last.
    const TemporaryWorkingDirectory folder;
    const ScopedTranslationEnvironment translation;
    FakeSmsGateway reference;
    FakeLanguageModel model;
};

// Runs the event loop while polling, so the fakes and the page's coroutines can make progress. It
// gives up after 20 seconds by throwing with the given text.
template<typename Condition> void waitUntil(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 20000))
        throw KordalError(what);
}

QCoro::Task<> storeCatalogueAndPrinters() {
    QList<Json> items;
    // Each pair is a dish and its routing code. An empty code marks an item without routing, as
    // for the two drinks.
    const QList<std::pair<const char *, const char *>> names{
        {"המבורגר", "K1"}, {"צ'יפס", "F1"}, {"סלט ירקות", "S1"}, {"שניצל", "K1"}, {"פלאפל", "F2"},
        {"קולה", ""},      {"מים", ""},     {"עוף בגריל", "G1"}, {"טחינה", "S1"}, {"פיתה", "B1"}};
    // Ids run from I100 to I109. Every third item from the first is tagged main, that is indexes
    // 0, 3, 6 and 9, and the other six are side.
    for (qsizetype index = 0; index < names.size(); ++index) {
        Json item{{"itemId", "I" + std::to_string(100 + index)},
                  {"itemName", names.at(index).first},
                  {"tag", index % 3 == 0 ? "main" : "side"},
                  {"source", "pos"}};
        // Looks at the code's first character: "K1" gives the list K1, K9, while an empty string
        // gives an empty list, so the table shows items with and without routing.
        item["routingList"] =
            *names.at(index).second ? Json::array({names.at(index).second, "K9"}) : Json::array();
        items.append(item);
    }
    ItemDatabaseService catalogue;
    co_await catalogue.batchInsertItems(items);
    // The three printers differ on purpose in what the table can show: P1 is a valid kitchen
    // printer with two codes, P2 is valid but has no codes and is not a kitchen printer, and P3 is
    // marked not valid.
    const QList<Json> printers{{{"_id", "P1"},
                                {"name", "Grill"},
                                {"routingList", {"G1", "K1"}},
                                {"branch_id", "12"},
                                {"customer_id", "400"},
                                {"valid", true},
                                {"isKitchen", true}},
                               {{"_id", "P2"},
                                {"name", "Bar"},
                                {"routingList", Json::array()},
                                {"branch_id", "12"},
                                {"customer_id", "400"},
                                {"valid", true},
                                {"isKitchen", false}},
                               {{"_id", "P3"},
                                {"name", "Salads"},
                                {"routingList", {"S1"}},
                                {"branch_id", "12"},
                                {"customer_id", "400"},
                                {"valid", false},
                                {"isKitchen", true}}};
    PrinterDatabaseService printerList;
    co_await printerList.batchInsertPrinters(printers);
}

// The shell with its settings page loaded on the technician tab, unlocked, on the sub-tab.
QCoro::Task<std::unique_ptr<KordalMainApp>> languagesPage(LanguagesFixture **fixture) {
    // The reset comes before the storing so that it cannot clear the rows, and the shell starts
    // last with the data in place. The fixture needs the shell as its parent, so it can be made
    // only after that; callers get it through the pointer and must not delete it.
    co_await MainWindowSetup::resetWorld();
    co_await storeCatalogueAndPrinters();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    *fixture = new LanguagesFixture(shell.get());
    shell->resize(shotSize);
    shell->show();
    // By now the fixture has set the working directory, the addresses and the trusted authority,
    // so the page opens with the fakes already in place.
    QTest::mouseClick(shell->findChild<QWidget *>(u"settings_button"_s), Qt::LeftButton);
    auto *page = shell->findChild<SettingsScreen *>();
    if (!page)
        throw KordalError(u"the settings page did not open"_s);
    waitUntil([page] { return page->isLoaded(); }, u"the page never loaded"_s);
    if (!showTechnicianSubTab(*page, TechnicianTab::languagesDataSubTab))
        throw KordalError(u"the Languages & Data sub-tab did not show"_s);
    // Leaves the pointer at the bottom middle, so that no button of the sub-tab is pictured as
    // hovered.
    QTest::mouseMove(shell.get(), QPoint(shell->width() / 2, shell->height() - 1));
    co_return std::move(shell);
}

// Gives null both for a missing dialog and for a hidden one, so a caller can poll it without
// telling the two apart.
AwaitableDialog *shownDialog(const KordalMainApp &shell, const QString &name) {
    auto *dialog = shell.findChild<AwaitableDialog *>(name);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The dialog is stored by the condition itself, so a normal return is never null; a dialog that
// stays away ends in the throw of waitUntil.
AwaitableDialog *waitForDialog(const KordalMainApp &shell, const QString &name) {
    AwaitableDialog *dialog = nullptr;
    waitUntil([&] { return (dialog = shownDialog(shell, name)) != nullptr; }, name + u" never showed"_s);
    return dialog;
}

// Clicks by object name, without mouse events, so the button need not be scrolled into view. The
// name must exist. A disabled button ignores the click, which then shows up as a timeout in the
// wait that follows.
void press(const KordalMainApp &shell, const QString &button) {
    shell.findChild<QAbstractButton *>(button)->click();
}

QCoro::Task<std::unique_ptr<QWidget>> subTab() {
    LanguagesFixture *fixture = nullptr;
    co_return co_await languagesPage(&fixture);
}

// The catalogue's read waits for the held database.
QCoro::Task<std::unique_ptr<QWidget>> progress() {
    LanguagesFixture *fixture = nullptr;
    std::unique_ptr<KordalMainApp> shell = co_await languagesPage(&fixture);
    // The stall must come after the page is ready, because languagesPage itself awaits the
    // database to store the catalogue, and before the press, so that the read started by the
    // button cannot finish and the progress dialog stays up for the picture.
    co_await MainWindowSetup::stallTheDatabase();
    press(*shell, u"data_items_table"_s);
    waitForDialog(*shell, u"languages_progress_dialog"_s);
    co_return std::move(shell);
}

// The English copy is missing on the server.
QCoro::Task<std::unique_ptr<QWidget>> downloadResult() {
    LanguagesFixture *fixture = nullptr;
    std::unique_ptr<KordalMainApp> shell = co_await languagesPage(&fixture);
    // Set before the press, so the answers are ready when the requests arrive. They stand in the
    // order Hebrew, English, Arabic, with the 404 in the middle; the two good copies each carry
    // item2, which the local files lack.
    fixture->reference.setScript(
        {Answer::respond(200, R"({"@@locale":"he","item1":"אחת","item2":"שתיים"})"),
         Answer::respond(404, "no"),
         Answer::respond(200, R"({"@@locale":"ar","item1":"واحد","item2":"اثنان"})")});
    press(*shell, u"languages_sync"_s);
    // The press only opens the question; accepting it starts the download whose result is awaited
    // next.
    waitForDialog(*shell, u"languages_sync_confirmation"_s)->acceptButton()->click();
    waitForDialog(*shell, u"languages_result_dialog"_s);
    co_return std::move(shell);
}

// The key typed into its prompt.
AwaitableDialog *promptWithKey(const KordalMainApp &shell) {
    // Leaves the prompt open and returns it, so one scenario can picture it as it stands and
    // another can accept it.
    press(shell, u"languages_translate"_s);
    AwaitableDialog *prompt = waitForDialog(shell, u"languages_key_dialog"_s);
    // The key is typed as key events and not set as text, so the field reacts as it does to a
    // user.
    QTest::keyClicks(prompt->findChild<QLineEdit *>(u"languages_api_key"_s), u"sk-shot"_s);
    return prompt;
}

QCoro::Task<std::unique_ptr<QWidget>> keyPrompt() {
    LanguagesFixture *fixture = nullptr;
    std::unique_ptr<KordalMainApp> shell = co_await languagesPage(&fixture);
    promptWithKey(*shell);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> translationResult() {
    LanguagesFixture *fixture = nullptr;
    std::unique_ptr<KordalMainApp> shell = co_await languagesPage(&fixture);
    // Accepting the prompt sends the translation to the fake model, whose address the fixture set,
    // so the result needs no outside service.
    promptWithKey(*shell)->acceptButton()->click();
    waitForDialog(*shell, u"languages_translation_result"_s);
    co_return std::move(shell);
}

// The button pressed, until the dialog shows.
ShotScenario pressScenario(const QString &name, const QString &button, const QString &dialog) {
    // The strings are captured by value because the parameters are references that may end before
    // the scenario runs. A coroutine lambda reads its captures from the lambda object, not from
    // its own frame, so the stored scenario must stay alive until the task has finished.
    return {name, [button, dialog]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                LanguagesFixture *fixture = nullptr;
                std::unique_ptr<KordalMainApp> shell = co_await languagesPage(&fixture);
                press(*shell, button);
                waitForDialog(*shell, dialog);
                co_return std::move(shell);
            }};
}

QCoro::Task<std::unique_ptr<QWidget>> exportMessage() {
    LanguagesFixture *fixture = nullptr;
    std::unique_ptr<KordalMainApp> shell = co_await languagesPage(&fixture);
    // A profile as a Windows machine has it; its folders are made under the scenario's working directory.
    const std::optional<QByteArray> profile =
        qEnvironmentVariableIsSet("USERPROFILE") ? std::optional(qgetenv("USERPROFILE")) : std::nullopt;
    // The variable is changed for the whole process, so it holds only around the press, whose
    // click handler runs before press returns. Afterwards the earlier value is put back, or the
    // variable removed if there was none, so later scenarios find the environment as it was.
    qputenv("USERPROFILE", "C:/Users/kitchen");
    press(*shell, u"languages_export"_s);
    if (profile)
        qputenv("USERPROFILE", *profile);
    else
        qunsetenv("USERPROFILE");
    // Looked up once, right after the press. If the button is not there yet the pointer stays
    // null, and the wait runs to its end and throws.
    auto *action = shell->findChild<QPushButton *>(u"toast_action"_s);
    waitUntil([action] { return action && action->isVisible(); }, u"the message never showed"_s);
    co_return std::move(shell);
}

// Scenarios that need one press and one dialog are built by pressScenario; the others have their
// own function. The items table uses the same button as the progress scenario, but with the
// database running, so the read completes and the table shows.
const bool registered = registerShotScenarios({
    {u"languages_data_sub_tab"_s, subTab},
    pressScenario(u"languages_data_confirmation"_s, u"languages_sync"_s, u"languages_sync_confirmation"_s),
    {u"languages_data_progress"_s, progress},
    {u"languages_data_download_result"_s, downloadResult},
    pressScenario(u"languages_data_arabic_healthy"_s, u"languages_fix_arabic"_s,
                  u"languages_result_dialog"_s),
    {u"languages_data_key_prompt"_s, keyPrompt},
    {u"languages_data_translation_result"_s, translationResult},
    pressScenario(u"languages_data_items_table"_s, u"data_items_table"_s, u"languages_items_table"_s),
    pressScenario(u"languages_data_printers_table"_s, u"data_printers_table"_s,
                  u"languages_printers_table"_s),
    {u"languages_data_export_message"_s, exportMessage},
});

} // namespace
