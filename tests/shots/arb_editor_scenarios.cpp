// The translation-file editor over the shell, as the technician area opens it: the Hebrew file loaded,
// the English one, a language without a file, unsaved edits, a search match selected, the question
// before a switch, the key dialog and a translation run in progress. The files lie in a fixed folder
// that is the working directory only while a scenario builds, so paths and texts are the same on
// every run and no other scenario sees them.

#include "main_window_setup.h"
#include "preferences/preference_store.h"
#include "screens/arb_editor_screen.h"
#include "shot_scenario.h"
#include "support/scoped_translation_environment.h"
#include "support/translation_work.h"
#include "utils/kordal_error.h"
#include "widgets/awaitable_dialog.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// One folder per platform: CTest takes the offscreen and the X pictures at the same time, and each run
// empties its folder first.
QString folderName() {
    return u"kordal_shots_arb_"_s + QGuiApplication::platformName();
}

const QByteArray hebrewItems = R"({
  "@@locale": "he",
  "item101": "המבורגר",
  "item102": "צ׳יפס",
  "item103": "סלט ירקות",
  "item104": "שניצל בצלחת",
  "item105": "פלאפל בפיתה",
  "item106": "שקשוקה",
  "item107": "חומוס",
  "item108": "לימונדה",
  "subitem201": "בלי בצל",
  "subitem202": "תוספת גבינה",
  "subitem203": "רוטב בצד",
  "ingredient301": "עגבנייה",
  "ingredient302": "מלפפון",
  "question401": "מידת עשייה",
  "question402": "בחר תוספת"
})";

const QByteArray englishItems = R"({
  "@@locale": "en",
  "item101": "Hamburger",
  "item102": "Fries",
  "item103": "Vegetable salad",
  "item104": "Schnitzel plate",
  "item105": "Falafel in pita",
  "item106": "Shakshuka",
  "item107": "Hummus",
  "item108": "Lemonade",
  "subitem201": "No onion",
  "subitem202": "Extra cheese"
})";

// The fixed folder with its three item files, the working directory until it goes.
class ShotsWorkingDirectory {
public:
    ShotsWorkingDirectory()
        : _previous(QDir::currentPath()) {
        QDir folder(QDir::temp().filePath(folderName()));
        folder.removeRecursively();
        if (!folder.mkpath(u"lib/l10n/items"_s) || !QDir::setCurrent(folder.path()))
            throw KordalError(u"the editor's folder cannot be made"_s);
        write(u"lib/l10n/items/app_he.arb"_s, hebrewItems);
        write(u"lib/l10n/items/app_en.arb"_s, englishItems);
    }
    ~ShotsWorkingDirectory() { QDir::setCurrent(_previous); }
    ShotsWorkingDirectory(const ShotsWorkingDirectory &) = delete;
    ShotsWorkingDirectory &operator=(const ShotsWorkingDirectory &) = delete;

private:
    static void write(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw KordalError(u"cannot write "_s + path);
    }

    QString _previous;
};

template<typename Condition> void waitFor(Condition condition, const QString &what) {
    if (!QTest::qWaitFor(condition, 10000))
        throw KordalError(what);
}

// The page pushed over the main screen, with its messages in the shell's toast host, as its opener
// does it, and its file loaded.
ArbEditorScreen *openEditor(KordalMainApp &shell) {
    auto *pages = shell.findChild<QStackedWidget *>(u"page_stack"_s);
    if (!pages)
        throw KordalError(u"the shell has no page stack"_s);
    auto *page = new ArbEditorScreen;
    QObject::connect(page, &ArbEditorScreen::transientMessageRequested, shell.toastHost(),
                     [host = shell.toastHost()](const QString &text, std::chrono::milliseconds duration,
                                                ToastHost::Variant variant) {
                         host->showMessage(text, variant, duration);
                     });
    pages->addWidget(page);
    pages->setCurrentWidget(page);
    shell.show();
    // The pointer rests where no control shows it hovered.
    QTest::mouseMove(&shell, QPoint(shell.width() / 2, shell.height() - 1));
    waitFor([page] { return !page->isLoading(); }, u"the file never loaded"_s);
    return page;
}

// The shell once its start-up sync has ended, so the files shown are exactly the fixed ones.
QCoro::Task<std::unique_ptr<KordalMainApp>> editorShell() {
    co_await MainWindowSetup::resetWorld();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    if (!waitForTranslationWork())
        throw KordalError(u"the start-up sync never ended"_s);
    co_return std::move(shell);
}

void chooseLanguage(ArbEditorScreen &page, const QString &name) {
    for (QAction *entry : page.findChild<QMenu *>(u"arb_language_menu"_s)->actions()) {
        if (entry->data().toString() == name)
            entry->trigger();
    }
}

AwaitableDialog *shownDialog(const QWidget &page, const QString &name) {
    auto *dialog = page.findChild<AwaitableDialog *>(name);
    waitFor(
        [&] {
            dialog = page.findChild<AwaitableDialog *>(name);
            return dialog && dialog->isVisible();
        },
        u"the dialog "_s + name + u" never showed"_s);
    return dialog;
}

void chooseAndLoad(ArbEditorScreen &page, const QString &language) {
    QSignalSpy loads(&page, &ArbEditorScreen::loadEnded);
    chooseLanguage(page, language);
    waitFor([&loads] { return !loads.isEmpty(); }, u"the load of "_s + language + u" never ended"_s);
}

// An entry typed at the end of the first line.
ArbEditorScreen *editedPage(KordalMainApp &shell) {
    ArbEditorScreen *const page = openEditor(shell);
    auto *editor = page->findChild<QPlainTextEdit *>(u"arb_editor"_s);
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(cursor);
    editor->setFocus();
    editor->insertPlainText(u"\n  \"item109\": \"קפה הפוך\","_s);
    if (!page->hasUnsavedChanges())
        throw KordalError(u"the edit did not count"_s);
    return page;
}

void englishFile(KordalMainApp &shell) {
    chooseAndLoad(*openEditor(shell), u"en_US"_s);
}

void missingFile(KordalMainApp &shell) {
    ArbEditorScreen *const page = openEditor(shell);
    chooseAndLoad(*page, u"ar_SA"_s);
    if (!page->loadError())
        throw KordalError(u"the Arabic file was there"_s);
}

void matchSelected(KordalMainApp &shell) {
    ArbEditorScreen *const page = openEditor(shell);
    auto *field = page->findChild<QLineEdit *>(u"arb_search"_s);
    field->setFocus();
    field->setText(u"item"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    if (page->currentMatch() != 2)
        throw KordalError(u"the third match is not the current one"_s);
}

void switchDialog(KordalMainApp &shell) {
    ArbEditorScreen *const page = editedPage(shell);
    chooseLanguage(*page, u"en_US"_s);
    shownDialog(*page, u"arb_switch_dialog"_s);
}

void keyDialog(KordalMainApp &shell) {
    ArbEditorScreen *const page = openEditor(shell);
    QTest::mouseClick(page->findChild<QWidget *>(u"arb_translate"_s), Qt::LeftButton);
    QTest::mouseClick(shownDialog(*page, u"arb_missing_key_dialog"_s)->acceptButton(), Qt::LeftButton);
    AwaitableDialog *const dialog = shownDialog(*page, u"arb_key_dialog"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"arb_key_field"_s), u"sk-shots-not-a-key"_s);
}

// A scenario whose steps, given the shell, run while the fixed folder is the working directory.
ShotScenario editorScenario(const QString &name, std::function<void(KordalMainApp &)> steps) {
    return {name, [steps]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                std::unique_ptr<KordalMainApp> shell = co_await editorShell();
                const ShotsWorkingDirectory folder;
                steps(*shell);
                co_return std::move(shell);
            }};
}

// The run waits in its first step, the sync with the catalogue, behind the held database. The page's
// service was made with an address nothing listens on, and the key is gone from the store again before
// the picture, so no later scenario's translation queue finds one.
QCoro::Task<std::unique_ptr<QWidget>> progress() {
    std::unique_ptr<KordalMainApp> shell = co_await editorShell();
    const ShotsWorkingDirectory folder;
    co_await PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, u"sk-shots-not-a-key"_s);
    ArbEditorScreen *page = nullptr;
    {
        const ScopedTranslationEnvironment isolated;
        isolated.useLanguageModel(u"https://127.0.0.1:9"_s);
        page = openEditor(*shell);
    }
    co_await MainWindowSetup::stallTheDatabase();
    QTest::mouseClick(page->findChild<QWidget *>(u"arb_translate"_s), Qt::LeftButton);
    QTest::mouseClick(shownDialog(*page, u"arb_translate_dialog"_s)->acceptButton(), Qt::LeftButton);
    shownDialog(*page, u"arb_progress_dialog"_s);
    co_await PreferenceStore::instance().remove(ArbEditorScreen::apiKeyName);
    co_return std::move(shell);
}

const bool registered = registerShotScenarios({
    editorScenario(u"arb_editor_hebrew"_s, [](KordalMainApp &shell) { openEditor(shell); }),
    editorScenario(u"arb_editor_english"_s, englishFile),
    editorScenario(u"arb_editor_missing_file"_s, missingFile),
    editorScenario(u"arb_editor_unsaved"_s, [](KordalMainApp &shell) { editedPage(shell); }),
    editorScenario(u"arb_editor_match"_s, matchSelected),
    editorScenario(u"arb_editor_switch_dialog"_s, switchDialog),
    editorScenario(u"arb_editor_key_dialog"_s, keyDialog),
    {u"arb_editor_progress"_s, progress},
});

} // namespace
