/*
 * Drives the Languages & Data sub-tab inside a real settings page and checks dialogs, messages,
 * written files and requests. Each test starts with a new home, a new working folder, two fake
 * servers (one for the downloads, one for the language model) and a page in its own window. A test
 * writes files below the working folder, presses a button, then looks up dialogs by object name
 * under the host window while spies catch the page's messages. Work runs asynchronously, so tests
 * wait for a dialog, message or file before comparing. Teardown deletes the window first and waits
 * for running work before the servers and folders go.
 */
#include "screens/settings/sections/languages_data_sub_tab.h"

#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "preferences/preference_store.h"
#include "screens/arb_editor_screen.h"
#include "screens/main_screen_fixture.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_language_model.h"
#include "support/fake_sms_gateway.h"
#include "support/scoped_settings_page_environment.h"
#include "support/scoped_translation_environment.h"
#include "support/technician_sub_tab.h"
#include "support/temporary_home.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_work.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/toast_host.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScroller>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Named apart from the other units of the folder, which share one build.
namespace LanguagesDataTests {

using Answer = FakeSmsGateway::Answer;

// Relative on purpose of the setup: it resolves against the temporary working folder that init()
// makes current. The item texts lie one level deeper, in its items subfolder.
const QString rootFolder = u"lib/l10n"_s;
// The key typed into the prompt. The leak checks search the console lines, the requests and the
// English item file for exactly this text, so it must not occur in any fixture file.
const QString typedSecret = u"sk-languages-5ecret"_s;

// Sends a touch press and release at the widget's centre. The events go to the top-level window in
// its coordinates, so Qt picks the receiving child as it would for a finger, and a widget covered
// by another one does not get the tap. The widget must not be null.
void tapWithFinger(QWidget *widget) {
    static QPointingDevice *const device = QTest::createTouchDevice();
    // Pending layout requests are carried out first; otherwise the centre of a widget in a dialog
    // just shown could be computed from its geometry before layout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    // Each touch sequence is delivered when its temporary is destroyed at the end of the
    // statement, so press and release arrive as two separate events.
    QTest::touchEvent(widget->window(), device).press(0, centre);
    QTest::touchEvent(widget->window(), device).release(0, centre);
}

// A press on the window beside the dialog, which closes a popup.
void pressBeside(AwaitableDialog *dialog) {
    // The point is in the dialog's own coordinates: 20 pixels left of and 20 above its top left
    // corner.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(-20, -20));
}

// The state of USERPROFILE for an export. Unset and empty are separate cases, though both are
// expected to export below the current folder.
enum class Profile { unset, empty, set };

// One export scenario: the files to put into the root folder, the state of USERPROFILE and what
// already stands at the destination. Each member has a default, so a row names just what differs.
struct ExportCase {
    QStringList files{};
    Profile profile = Profile::unset;
    // "" nothing; "folder" a folder named app_en.arb in the export folder; "blocked" a file where the
    // export folder goes; "earlier" an earlier copy of app_he.arb there.
    QString before{};
};

} // namespace LanguagesDataTests

// The macro specialises a Qt template and so has to stand at global scope, after the type is
// complete and with its qualified name. It lets the struct travel through a test data column.
Q_DECLARE_METATYPE(LanguagesDataTests::ExportCase)

using namespace LanguagesDataTests;

// The slots named init and cleanup run around each test row, not just around each test function,
// so rows share no files, requests or page. Slots ending in _data supply the rows of the test they
// are named after.
class TestLanguagesDataSubTab : public QObject {
    Q_OBJECT

private slots:
    // Generated once for the whole run; both fake servers and the trust set up in init() use this
    // one set, and without it no test can run.
    void initTestCase() { QVERIFY2(_certificates.generate(), qPrintable(_certificates.error())); }

    // Builds the surroundings from the outside in and opens the page last, so that the page
    // already finds the temporary folders, the server addresses and the folder opener when it
    // loads. cleanup() undoes these steps in reverse.
    void init() {
        _home.emplace();
        QVERIFY(_world.start());
        // An optional keeps "not set" apart from "set to nothing", so cleanup() can bring back
        // either state exactly.
        _savedProfile =
            qEnvironmentVariableIsSet("USERPROFILE") ? std::optional(qgetenv("USERPROFILE")) : std::nullopt;
        // With the variable gone, an export goes to ARB_Export in the current folder, which is
        // what tests other than the profile rows count on.
        qunsetenv("USERPROFILE");
        _folder = std::make_unique<TemporaryWorkingDirectory>();
        QVERIFY(_folder->isValid());
        _translation = std::make_unique<ScopedTranslationEnvironment>();
        _reference = std::make_unique<FakeSmsGateway>(_certificates.serverConfiguration());
        QVERIFY(_reference->listen());
        // A request that a test did not script gets a failure status, so an unexpected download
        // cannot pass for a good one.
        _reference->setDefaultAnswer(Answer::respond(599, "unscripted request"));
        _translation->useReference(_reference->baseUrl());
        _model = std::make_unique<FakeLanguageModel>(_certificates.serverConfiguration());
        QVERIFY(_model->listen());
        _translation->useLanguageModel(_model->baseUrl());
        _translation->trust(_certificates.authorityA());
        _pageEnvironment = std::make_unique<ScopedSettingsPageEnvironment>();
        _opened.clear();
        // Records the folder instead of opening a file manager; the tests compare the list with
        // the folder they expect.
        _pageEnvironment->environment().folderOpener = [this](const QString &folder) {
            _opened.append(folder);
        };
        // The capture is in place before the page is built and is removed after it, so lines
        // written while the page loads are covered too.
        _console = std::make_unique<ConsoleCapture>();
        openPage();
    }

    // Tears down in the reverse order of init(). Deleting the host also deletes the page, its
    // child; the pointer is guarded, so a host that is already gone does no harm. Work that
    // outlives the page may still use the servers and the working folder, which is why the wait
    // comes before they are released.
    void cleanup() {
        delete _host.data();
        QVERIFY(waitForTranslationWork());
        _console.reset();
        _pageEnvironment.reset();
        _model.reset();
        _reference.reset();
        _translation.reset();
        _folder.reset();
        // Restores the variable after each row, since the export tests change it for the whole
        // process.
        if (_savedProfile)
            qputenv("USERPROFILE", *_savedProfile);
        else
            qunsetenv("USERPROFILE");
        _world.end();
        _home.reset();
    }

    // The two cards' buttons in their order, each enabled, a tap target, named by its text.
    void shouldHaveDefaultValue() {
        // The object names and the texts are parallel lists: the entry at one index of both
        // describes the same button, so a new button needs an entry in each, at the same place.
        auto *subTab = _page->findChild<LanguagesDataSubTab *>();
        QVERIFY(subTab);
        const QStringList names{u"languages_edit"_s,      u"languages_sync"_s,       u"languages_fix_arb"_s,
                                u"languages_translate"_s, u"languages_fix_arabic"_s, u"languages_export"_s,
                                u"data_items_table"_s,    u"data_printers_table"_s};
        const QStringList texts{u"ערוך תרגומים"_s,
                                u"סנכרון שפות מהענן"_s,
                                u"תקן מבנה קבצי ARB"_s,
                                u"תרגום AI - רק מפתחות קיימים"_s,
                                u"תקן encoding ערבית"_s,
                                u"ייצא קבצי ARB"_s,
                                u"צפה בטבלת ITEMS (30 ראשונים)"_s,
                                u"צפה בטבלת PRINTERS"_s};
        // Starts below zero so that a first button at the very top, y = 0, still passes the strict
        // comparison. Each later top has to be greater than the one before, which rules out two
        // buttons side by side.
        int lastTop = -1;
        for (qsizetype index = 0; index < names.size(); ++index) {
            auto *button = subTab->findChild<QAbstractButton *>(names.at(index));
            QVERIFY2(button, qPrintable(names.at(index)));
            QCOMPARE(button->text(), texts.at(index));
            QCOMPARE(button->accessibleName(), texts.at(index));
            QVERIFY(button->isEnabled());
            QVERIFY(button->height() >= 48);
            const int top = button->mapTo(subTab, QPoint()).y();
            QVERIFY(top > lastTop);
            lastTop = top;
        }
        for (const QString &text :
             {u"ניהול שפות ותרגומים"_s,
              u"ניהול קבצי התרגום (ARB) של האפליקציה. ניתן לערוך את התרגומים עבור כל השפות הנתמכות."_s,
              u"טבלאות נתונים"_s, u"צפייה בטבלאות ITEMS ו-PRINTERS ממסד הנתונים"_s})
            QVERIFY2(labelWithText(subTab, text), qPrintable(text));
    }

    // The editor goes over the page through its navigator, its messages pass on as the page's, and its
    // back control takes it off again, which deletes it. Without a navigator nothing opens.
    void editorOpensOverThePage() {
        // The first press comes before a navigator is set and must leave no editor under the host;
        // only then does the test install one and press again.
        clickButton(u"languages_edit"_s);
        QVERIFY(!_host->findChild<ArbEditorScreen *>());
        // Guarded pointers for the pushed pages, because the test later waits for the editor's
        // deletion. The popped list holds plain addresses that are compared but not dereferenced.
        QList<QPointer<QWidget>> pushed;
        QList<QWidget *> popped;
        QWidget *const host = _host;
        // A minimal navigator: push makes the page a child of the host, stretches it over the
        // whole window and shows it.
        _page->setNavigator({.push =
                                 [&pushed, host](QWidget *page) {
                                     pushed.append(page);
                                     page->setParent(host);
                                     page->setGeometry(host->rect());
                                     page->show();
                                 },
                             .pop =
                                 [&popped](QWidget *page) {
                                     popped.append(page);
                                     // Deferred, because the editor is still handling the tap on
                                     // its own back control when pop is called; deleting it at
                                     // once would destroy the sender in the middle of its event.
                                     page->deleteLater();
                                 }});
        clickButton(u"languages_edit"_s);
        QCOMPARE(pushed.size(), 1);
        auto *editor = qobject_cast<ArbEditorScreen *>(pushed.first().data());
        QVERIFY(editor);
        // The editor loads asynchronously. Waiting here keeps its loading from running into the
        // message and the tap that follow.
        QTRY_VERIFY(!editor->isLoading());
        QSignalSpy messages(_page, &SettingsScreen::transientMessageRequested);
        // Raised from outside, so the relay to the page is checked without having to edit and save
        // a text.
        emit editor->transientMessageRequested(u"נשמר"_s, 4000ms);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), u"נשמר"_s);
        tapWithFinger(editor->findChild<QToolButton *>(u"arb_back"_s));
        // Compares addresses only, so the check holds whether or not the deferred deletion has
        // already run.
        QCOMPARE(popped, QList<QWidget *>{editor});
        QTRY_VERIFY(pushed.first().isNull());
    }

    void exportsTheRootSet_data() {
        QTest::addColumn<ExportCase>("exportCase");
        QTest::addColumn<QStringList>("exported");
        QTest::addColumn<int>("copied");
        const QStringList three{u"app_he.arb"_s, u"app_en.arb"_s, u"app_ar.arb"_s};
        QTest::newRow("no .arb files") << ExportCase{.files = {u"notes.txt"_s}} << QStringList() << 0;
        // Only one of three files counts: app_en.ARB fails the case-sensitive suffix test, and
        // app_ar.arb lies in a subfolder that the export does not enter.
        QTest::newRow("capitals and the item set left out")
            << ExportCase{.files = {u"app_he.arb"_s, u"app_en.ARB"_s, u"items/app_ar.arb"_s}}
            << QStringList{u"app_he.arb"_s} << 1;
        QTest::newRow("USERPROFILE set") << ExportCase{.files = three, .profile = Profile::set} << three << 3;
        // An empty value has to behave like a missing one; the expected folder stays the current
        // folder's ARB_Export.
        QTest::newRow("USERPROFILE empty")
            << ExportCase{.files = three, .profile = Profile::empty} << three << 3;
        QTest::newRow("a second export overwrites")
            << ExportCase{.files = three, .before = u"earlier"_s} << three << 3;
        // The folder named app_en.arb blocks that one copy. The remaining two still go through and
        // the message counts 2, so one failed file does not stop the export.
        QTest::newRow("a folder of a file's name") << ExportCase{.files = three, .before = u"folder"_s}
                                                   << QStringList{u"app_he.arb"_s, u"app_ar.arb"_s} << 2;
    }

    // The message names the count and the folder, for five seconds, with the action; the copies hold
    // the files' bytes.
    void exportsTheRootSet() {
        // Sets up the source files, USERPROFILE and the destination for the row, presses the
        // export button and compares message, file list and bytes. Each source file holds its own
        // name in its bytes, so a copy under the wrong name is noticed.
        QFETCH(ExportCase, exportCase);
        QFETCH(QStringList, exported);
        QFETCH(int, copied);
        for (const QString &file : exportCase.files)
            _folder->writeFile(rootFolder + u"/"_s + file, ("bytes of " + file).toUtf8());
        _folder->makeFolder(rootFolder);
        // Lives to the end of the test, since the exported copies are still read from it in the
        // last checks.
        const QTemporaryDir profile;
        QString base = QDir::currentPath();
        // Only the profile folder exists; Downloads and ARB_Export below it are not made here, so
        // the export has to create the whole path.
        if (exportCase.profile == Profile::set) {
            qputenv("USERPROFILE", profile.path().toUtf8());
            base = profile.path() + u"/Downloads"_s;
        } else if (exportCase.profile == Profile::empty) {
            qputenv("USERPROFILE", "");
        }
        const QString exportFolder = base + u"/ARB_Export"_s;
        // The old bytes differ from the source's "bytes of app_he.arb", so the comparison at the
        // end fails if the earlier copy is kept.
        if (exportCase.before == u"earlier"_s)
            writeBytes(exportFolder + u"/app_he.arb"_s, "earlier copy");
        if (exportCase.before == u"folder"_s)
            QVERIFY(QDir().mkpath(exportFolder + u"/app_en.arb"_s));

        // The spy has to exist before the press, or a message sent early would be missed.
        QSignalSpy actions(_page, &SettingsScreen::transientActionRequested);
        clickButton(u"languages_export"_s);
        QTRY_COMPARE(actions.size(), 1);
        // The text carries the number of files really copied and the absolute folder; with three
        // sources and one blocked it has to begin with 2, not 3.
        QCOMPARE(actions.at(0).at(0).toString(),
                 QString::number(copied) + u" קבצים יוצאו בהצלחה ל: "_s + exportFolder);
        QCOMPARE(actions.at(0).at(1).value<std::chrono::milliseconds>(), 5000ms);
        QCOMPARE(actions.at(0).at(2).value<ToastHost::Action>().text, u"פתח תיקייה"_s);
        // Only files are listed, so the blocking folder app_en.arb does not show up. A destination
        // that does not exist gives an empty list, which suits the row with nothing to export.
        // Both lists are sorted because the order of copying is not under test.
        QStringList found = QDir(exportFolder).entryList(QDir::Files);
        QStringList expected = exported;
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
        for (const QString &file : exported)
            QCOMPARE(readBytes(exportFolder + u"/"_s + file), ("bytes of " + file).toUtf8());
        // Exporting alone must not open the folder; that is left to the message's action.
        QVERIFY(_opened.isEmpty());
    }

    void exportRefusals_data() {
        QTest::addColumn<bool>("withRoot");
        QTest::addColumn<QString>("message");
        QTest::newRow("no root folder") << false << u"תיקיית ARB לא נמצאה"_s;
        // The row gives only the start of the text; the path of the blocked folder differs from
        // run to run and is added in the test.
        QTest::newRow("a file where the export folder goes")
            << true << u"שגיאה בייצוא קבצים: Exception: Cannot create folder "_s;
    }

    // One message, no action, nothing copied.
    void exportRefusals() {
        QFETCH(bool, withRoot);
        QFETCH(QString, message);
        // Without a root folder nothing is written at all. With it, a plain file takes the name
        // ARB_Export, so no folder of that name can be made.
        if (withRoot) {
            _folder->writeFile(rootFolder + u"/app_he.arb"_s, "{}");
            _folder->writeFile(u"ARB_Export"_s, "a file");
        }
        QSignalSpy messages(_page, &SettingsScreen::transientMessageRequested);
        QSignalSpy actions(_page, &SettingsScreen::transientActionRequested);
        clickButton(u"languages_export"_s);
        QTRY_COMPARE(messages.size(), 1);
        const QString shown = messages.at(0).at(0).toString();
        // Both rows share this check of the beginning and print the whole text on failure; the
        // complete text with its path is compared below for the row that has one.
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        if (withRoot)
            QCOMPARE(shown, message + _folder->path(u"ARB_Export"_s));
        QCOMPARE(actions.size(), 0);
        // Holds for both rows: in the first nothing stands at that path, in the second it is still
        // the plain file.
        QVERIFY(!QFileInfo(_folder->path(u"ARB_Export"_s)).isDir());
    }

    // A finger on the message's action opens the export folder, and nothing else, and the message goes.
    void exportActionOpensTheFolder() {
        // Goes through the toast that openPage() connects to the page, so it covers the path from
        // the page's signal to a visible button and back to the folder opener.
        _folder->writeFile(rootFolder + u"/app_he.arb"_s, "{}");
        clickButton(u"languages_export"_s);
        ToastHost *toast = _host->findChild<ToastHost *>();
        // The export ends some time after the press, so the message is waited for before its
        // button is used.
        QTRY_VERIFY(toast->isShowing());
        QPushButton *action = toast->actionButton();
        QVERIFY(action->isVisible());
        QCOMPARE(action->accessibleName(), u"פתח תיקייה"_s);
        QVERIFY(action->height() >= 48);
        tapWithFinger(action);
        // Compared right after the tap: exactly one call, with the absolute path, even though the
        // export ran from a relative root.
        QCOMPARE(_opened, QStringList{_folder->path(u"ARB_Export"_s)});
        QVERIFY(!toast->isShowing());
    }

    void downloadNeedsAYes_data() {
        QTest::addColumn<bool>("byCancel");
        // Both ways of refusing, the cancel button and a press outside the popup, have to give the
        // same outcome.
        QTest::newRow("ביטול") << true;
        QTest::newRow("a tap beside") << false;
    }

    void downloadNeedsAYes() {
        QFETCH(bool, byCancel);
        clickButton(u"languages_sync"_s);
        AwaitableDialog *confirmation = shownDialog(u"languages_sync_confirmation"_s);
        QVERIFY(confirmation);
        QCOMPARE(confirmation->findChild<QLabel *>(u"dialog_title"_s)->text(), u"אישור הורדה"_s);
        QCOMPARE(
            confirmation->findChild<QLabel *>(u"dialog_text"_s)->text(),
            u"האם אתה בטוח שברצונך להוריד את קבצי התרגום מהענן?\nפעולה זו תחליף את הקבצים המקומיים בקבצים מהענן."_s);
        if (byCancel)
            tapWithFinger(confirmation->rejectButton());
        else
            pressBeside(confirmation);
        QTRY_VERIFY(!shownDialog(u"languages_sync_confirmation"_s));
        // Gives a download that had wrongly started the chance to show its dialog or send its
        // request before their absence is checked.
        QCoreApplication::processEvents();
        QVERIFY(!shownDialog(u"languages_progress_dialog"_s));
        QVERIFY(_reference->requests().isEmpty());
    }

    // Confirmed by a finger: the progress dialog stands against Esc and a press beside until the
    // downloads end, then the result shows a row per file, green or red, in the files' order.
    void downloadShowsEachFile() {
        // Shortened so that the stalled download fails after half a second. Until then it also
        // keeps the progress dialog open long enough to try Esc and the press beside.
        _translation->environment().downloadTimeout = 500ms;
        // Answers are used in the order of the requests: the first file never gets a reply, the
        // second gets 404, the third, Arabic, succeeds. That makes the expected summary 1
        // succeeded and 2 failed, with the rows failure, failure, success.
        _reference->setScript({Answer::stall(), Answer::respond(404, "no"),
                               Answer::respond(200, R"({"@@locale":"ar","item1":"واحد"})")});
        clickButton(u"languages_sync"_s);
        AwaitableDialog *confirmation = shownDialog(u"languages_sync_confirmation"_s);
        QVERIFY(confirmation);
        tapWithFinger(confirmation->acceptButton());
        QTRY_VERIFY(shownDialog(u"languages_progress_dialog"_s));
        AwaitableDialog *progress = shownDialog(u"languages_progress_dialog"_s);
        QCOMPARE(progress->findChild<QLabel *>(u"languages_progress_text"_s)->text(),
                 u"מסנכרן שפות מהענן..."_s);
        QTest::keyClick(progress, Qt::Key_Escape);
        pressBeside(progress);
        QVERIFY(progress->isVisible());
        AwaitableDialog *result = waitForResult();
        QVERIFY(result);
        QVERIFY(!shownDialog(u"languages_progress_dialog"_s));
        QCOMPARE(result->findChild<QLabel *>(u"dialog_title"_s)->text(), u"סנכרון הושלם"_s);
        QCOMPARE(result->findChild<QLabel *>(u"languages_result_summary"_s)->text(),
                 u"סיכום: 1 הצליחו, 2 נכשלו"_s);
        QCOMPARE(rowNames(result), (QStringList{u"languages_result_failure"_s, u"languages_result_failure"_s,
                                                u"languages_result_success"_s}));
        QVERIFY(labelWithText(result, u"app_he.arb"_s));
        QVERIFY(labelWithText(result, u"קובץ לא נמצא בשרת"_s));
        // One request for each file: a failed download neither stops the following ones nor is
        // repeated.
        QCOMPARE(_reference->requests().size(), 3);
    }

    // A sound Arabic file needs no repair: a green row, counted among the repaired.
    void soundArabicFileIsASuccess() {
        // Only the Arabic file is written, and the single row in the result shows that this repair
        // does not look at the other languages.
        _folder->writeFile(rootFolder + u"/app_ar.arb"_s, R"({"@@locale": "ar", "item1": "واحد"})");
        clickButton(u"languages_fix_arabic"_s);
        AwaitableDialog *result = waitForResult();
        QVERIFY(result);
        QCOMPARE(result->findChild<QLabel *>(u"dialog_title"_s)->text(), u"תיקון הושלם"_s);
        QCOMPARE(result->findChild<QLabel *>(u"languages_result_summary"_s)->text(),
                 u"סיכום: 1 תוקנו, 0 נכשלו"_s);
        QCOMPARE(rowNames(result), QStringList{u"languages_result_success"_s});
        QVERIFY(labelWithText(result, u"קובץ תקין - לא נדרש תיקון"_s));
        // The repair works on the local file; the download server must not hear from it.
        QVERIFY(_reference->requests().isEmpty());
    }

    // The repair without any file: a red row per file of the root set and the failure title.
    void repairShowsEveryFile() {
        // No file has been written, so all three files of the root set fail: three rows and the
        // summary 0 repaired, 3 failed. Since none succeeded, the title is the one for failure.
        clickButton(u"languages_fix_arb"_s);
        AwaitableDialog *result = waitForResult();
        QVERIFY(result);
        QCOMPARE(result->findChild<QLabel *>(u"dialog_title"_s)->text(), u"תיקון נכשל"_s);
        QCOMPARE(result->findChild<QLabel *>(u"languages_result_summary"_s)->text(),
                 u"סיכום: 0 תוקנו, 3 נכשלו"_s);
        QCOMPARE(rowNames(result).size(), 3);
        tapWithFinger(result->acceptButton());
        QTRY_VERIFY(!shownDialog(u"languages_result_dialog"_s));
    }

    void keyPromptStartsNothingWithoutAKey_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        // The accepting rows type nothing usable: blanks are trimmed away and count as an empty
        // key. The refusing rows type a complete key, so there only the answer can hold the
        // translation back.
        QTest::newRow("empty") << QString() << u"accept"_s;
        QTest::newRow("blanks") << u"   "_s << u"accept"_s;
        QTest::newRow("ביטול") << typedSecret << u"reject"_s;
        QTest::newRow("a tap beside") << typedSecret << u"beside"_s;
    }

    void keyPromptStartsNothingWithoutAKey() {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        // With Hebrew texts in place there is something to translate, so an empty request list
        // shows that the prompt stopped the work and not a missing file.
        writeHebrewItems();
        QSignalSpy messages(_page, &SettingsScreen::transientMessageRequested);
        AwaitableDialog *prompt = openKeyPrompt();
        QVERIFY(prompt);
        QTest::keyClicks(prompt->findChild<QLineEdit *>(u"languages_api_key"_s), typed);
        if (answer == u"accept"_s)
            tapWithFinger(prompt->acceptButton());
        else if (answer == u"reject"_s)
            tapWithFinger(prompt->rejectButton());
        else
            pressBeside(prompt);
        QTRY_VERIFY(!shownDialog(u"languages_key_dialog"_s));
        // Lets queued work run once, so that a translation started by mistake would become visible
        // to the checks below.
        QCoreApplication::processEvents();
        QVERIFY(!shownDialog(u"languages_progress_dialog"_s));
        QVERIFY(!shownDialog(u"languages_translation_result"_s));
        QVERIFY(messages.isEmpty());
        QVERIFY(_model->requests().isEmpty());
    }

    // The field masks the key and starts empty each time; the trimmed key reaches the model's
    // Authorization header and nothing else: no console line, no message, no store.
    void translatesWithTheTypedKey() {
        writeHebrewItems();
        _model->setEchoMode(true);
        QSignalSpy messages(_page, &SettingsScreen::transientMessageRequested);
        AwaitableDialog *prompt = openKeyPrompt();
        auto *field = prompt->findChild<QLineEdit *>(u"languages_api_key"_s);
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(field->accessibleName(), u"OpenAI API Key"_s);
        QVERIFY(field->inputMethodHints().testFlag(Qt::ImhSensitiveData));
        QVERIFY(field->inputMethodHints().testFlag(Qt::ImhHiddenText));
        // Typed with a blank on either side; the header compared below holds the key without them,
        // which shows that it is trimmed before use.
        QTest::keyClicks(field, u" "_s + typedSecret + u" "_s);
        tapWithFinger(prompt->acceptButton());
        AwaitableDialog *result = nullptr;
        // The macro evaluates its expression again and again, so the assignment inside leaves the
        // dialog found by the last successful lookup. The translation includes two server
        // exchanges, hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT((result = shownDialog(u"languages_translation_result"_s)), 30000);
        QCOMPARE(result->findChild<QLabel *>(u"dialog_title"_s)->text(), u"תרגום הושלם"_s);
        // Three for English although only item6 lacked a text there: item5 and item8 were already
        // translated. Arabic starts without a file and gets all three.
        QCOMPARE(result->findChild<QLabel *>(u"dialog_text"_s)->text(),
                 u"תרגומים לאנגלית: 3\nתרגומים לערבית: 3"_s);
        QVERIFY(labelWithText(result, u"התרגומים נשמרו בקבצי ARB"_s));
        // One exchange for each language, and both have to carry the key in the header.
        QCOMPARE(_model->requests().size(), 2);
        for (const FakeSmsRequest &request : _model->requests())
            QCOMPARE(request.headers.value("Authorization"), (u"Bearer "_s + typedSecret).toUtf8());
        const QStringList lines = _console->lines();
        QVERIFY(lines.contains(u"Translation progress: 1 / 2"_s));
        QVERIFY(lines.contains(u"Translation progress: 2 / 2"_s));
        // Passes the captured lines along with the key; an empty result is expected, anything else
        // is printed by the comparison.
        QCOMPARE(_model->secretLeak(typedSecret, lines), QString());
        QVERIFY(messages.isEmpty());
        QVERIFY(!PreferenceStore::instance().contains(u"openai_api_key"_s));
        QVERIFY(!_folder->readFile(rootFolder + u"/items/app_en.arb"_s).contains(typedSecret.toUtf8()));

        // The next prompt starts empty.
        tapWithFinger(result->acceptButton());
        AwaitableDialog *again = openKeyPrompt();
        QCOMPARE(again->findChild<QLineEdit *>(u"languages_api_key"_s)->text(), QString());
        // Refused so that no open question is left behind for cleanup().
        tapWithFinger(again->rejectButton());
    }

    // No Hebrew item file is written here. The work starts with a valid key but fails on reading
    // that file, so the message carries its absolute path, the progress dialog goes again and the
    // model receives no request.
    void translationFailureIsAMessage() {
        QSignalSpy messages(_page, &SettingsScreen::transientMessageRequested);
        AwaitableDialog *prompt = openKeyPrompt();
        QTest::keyClicks(prompt->findChild<QLineEdit *>(u"languages_api_key"_s), typedSecret);
        tapWithFinger(prompt->acceptButton());
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), u"שגיאה בתרגום: Exception: Hebrew ARB file not found: "_s +
                                                      _folder->path(rootFolder + u"/items/app_he.arb"_s));
        QVERIFY(!shownDialog(u"languages_progress_dialog"_s));
        QVERIFY(_model->requests().isEmpty());
    }

    void tables_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("firstRow");
        // The cells follow the columns from left to right. A routing list of K1 and K2 is joined
        // as "K1, K2".
        QTest::newRow("items") << u"data_items_table"_s << u"languages_items_table"_s << u"מציג 2 פריטים"_s
                               << QStringList{u"I1"_s, u"המבורגר"_s, u"K1, K2"_s, u""_s, u"pos"_s};
        // P2 is expected first although P1 is stored first, so the table does not keep the order
        // of insertion. The empty routing list is written out as a word, and the two flags as yes
        // and no.
        QTest::newRow("printers") << u"data_printers_table"_s << u"languages_printers_table"_s
                                  << u"מציג 2 מדפסות"_s << QStringList{u"P2"_s, u"Bar"_s, u"(אין)"_s, u"b1"_s,
                                                                       u""_s,   u"כן"_s,  u"לא"_s};
    }

    // The first rows of the catalogue and every printer, in a dialog 95 % by 90 % of the window that a
    // press beside closes.
    void tables() {
        QFETCH(QString, button);
        QFETCH(QString, dialogName);
        QFETCH(QString, count);
        QFETCH(QStringList, firstRow);
        // Stored before the press, because the press starts the read that fills the table.
        storeCatalogueAndPrinters();
        clickButton(button);
        AwaitableDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog(dialogName)));
        QVERIFY(!shownDialog(u"languages_progress_dialog"_s));
        // For the 1280 by 800 window this gives 1216 by 720; the casts cut off fractions for other
        // sizes.
        QCOMPARE(dialog->size(), QSize(int(_host->width() * 0.95), int(_host->height() * 0.9)));
        QCOMPARE(dialog->findChild<QLabel *>(u"languages_table_count"_s)->text(), count);
        auto *table = dialog->findChild<QTableView *>(u"languages_table_view"_s);
        // A finger drags it both ways.
        QVERIFY(QScroller::hasScroller(table->viewport()));
        QCOMPARE(table->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
        QAbstractItemModel *model = table->model();
        QCOMPARE(model->rowCount(), 2);
        QStringList cells;
        // Collects the first row across all columns, so the comparison also settles how many there
        // are: five for items, seven for printers.
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(0, column).data().toString());
        QCOMPARE(cells, firstRow);
        QVERIFY(dialog->findChild<QToolButton *>(u"languages_table_close"_s)->height() >= 48);
        pressBeside(dialog);
        QTRY_VERIFY(!shownDialog(dialogName));
    }

    void pageGoneMidWait_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        // The second column names the question that stands before the work. It stays empty for
        // buttons that start the work at once.
        QTest::newRow("download") << u"languages_sync"_s << u"languages_sync_confirmation"_s;
        QTest::newRow("repair") << u"languages_fix_arb"_s << QString();
        QTest::newRow("Arabic repair") << u"languages_fix_arabic"_s << QString();
        QTest::newRow("translation") << u"languages_translate"_s << u"languages_key_dialog"_s;
        QTest::newRow("export") << u"languages_export"_s << QString();
        QTest::newRow("items") << u"data_items_table"_s << QString();
        QTest::newRow("printers") << u"data_printers_table"_s << QString();
    }

    // The page goes while the work runs: the work ends with the progress dialog gone and shows nothing.
    void pageGoneMidWait() {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        // The same files serve all rows: the translation needs the Hebrew items, while the Arabic
        // repair and the export need app_ar.arb.
        writeHebrewItems();
        _model->setEchoMode(true);
        _folder->writeFile(rootFolder + u"/app_ar.arb"_s, R"({"@@locale": "ar", "item1": "واحد"})");
        // Counts plain messages and messages with an action together. The connections end when the
        // page is deleted, so a count of zero covers the time up to then.
        int messages = 0;
        connect(_page, &SettingsScreen::transientMessageRequested, _host, [&messages] { ++messages; });
        connect(_page, &SettingsScreen::transientActionRequested, _host, [&messages] { ++messages; });
        clickButton(button);
        if (!answer.isEmpty()) {
            AwaitableDialog *dialog = shownDialog(answer);
            QVERIFY(dialog);
            // Only the key prompt has an input field; the download question has none and is simply
            // accepted.
            if (auto *field = dialog->findChild<QLineEdit *>())
                QTest::keyClicks(field, typedSecret);
            // A direct click does not process waiting events as a touch sequence does, so the page
            // is deleted right behind it, while the work is still under way.
            dialog->acceptButton()->click();
        }
        // Deletes the page alone. The dialogs are looked up under the host, which stays, so a
        // dialog left behind by the work would still be found.
        delete _page.data();
        // The progress dialog goes only when its handler ends; a question goes once answered.
        QTRY_COMPARE_WITH_TIMEOUT(_host->findChildren<AwaitableDialog *>().size(), qsizetype(0), 30000);
        // The export has no dialog to wait for, so the copied file marks its progress. It must
        // still arrive, though the page that started it is gone. The relative path resolves
        // against the temporary working folder.
        if (button == u"languages_export"_s)
            QTRY_VERIFY(QFileInfo::exists(u"ARB_Export/app_ar.arb"_s));
        // Two rounds, because an event handled in the first may queue another one; only then do
        // the last checks look for late dialogs and messages.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(_host->findChildren<AwaitableDialog *>().size(), qsizetype(0));
        QCOMPARE(messages, 0);
    }

private:
    // Builds the host window, the page and the toast, then waits until the sub-tab is on screen. A
    // page that cannot get that far ends the whole run through qFatal, since no test could say
    // anything useful without it.
    void openPage() {
        _host = new QWidget;
        _host->resize(1280, 800);
        _page = new SettingsScreen([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {}, _host);
        _page->resize(_host->size());
        // The page only emits a request for a message with an action; this connection turns it
        // into a visible toast on the host.
        auto *toast = new ToastHost(_host);
        connect(_page, &SettingsScreen::transientActionRequested, toast,
                [toast](const QString &text, std::chrono::milliseconds duration,
                        const ToastHost::Action &action) {
                    toast->showMessage(text, ToastHost::Variant::plain, duration, action);
                });
        _host->show();
        if (!QTest::qWaitFor([this] { return _page->isLoaded(); }, 10000))
            qFatal("the settings page did not load");
        if (!showTechnicianSubTab(*_page, TechnicianTab::languagesDataSubTab))
            qFatal("the Languages & Data sub-tab did not show");
        // Taps and presses go to the window, so it has to be exposed before a test sends one.
        if (!QTest::qWaitForWindowExposed(_host))
            qFatal("the page is not shown");
    }

    // Presses a button by object name without regard to its place on screen, so it also works when
    // the button is scrolled out of view. A missing button records a failure and returns from this
    // helper only; the calling test runs on to its next check.
    void clickButton(const QString &name) const {
        auto *button = _page->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

    // Searches below the host, so it still works after the page was deleted. A hidden dialog
    // counts as absent, because a closed one may exist until its deferred deletion.
    AwaitableDialog *shownDialog(const QString &name) const {
        auto *dialog = _host->findChild<AwaitableDialog *>(name);
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // Runs the event loop until the result dialog is visible, for at most 20 seconds. On timeout
    // it returns null, so callers check the pointer before they use it.
    AwaitableDialog *waitForResult() const {
        AwaitableDialog *result = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] { return (result = shownDialog(u"languages_result_dialog"_s)) != nullptr; }, 20000));
        return result;
    }

    // Presses the translate button and waits up to 5 seconds for the key prompt; null means that
    // it did not appear.
    AwaitableDialog *openKeyPrompt() const {
        clickButton(u"languages_translate"_s);
        AwaitableDialog *prompt = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] { return (prompt = shownDialog(u"languages_key_dialog"_s)) != nullptr; }, 5000));
        return prompt;
    }

    // Compares whole texts, not parts of them, and returns the first match or null. Hidden labels
    // count too, as visibility is not looked at.
    static QLabel *labelWithText(QWidget *parent, const QString &text) {
        for (QLabel *label : parent->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    }

    // Returns the success and failure rows by their object names, in the order in which the
    // children were added. That order is what the tests compare with the order of the files.
    static QStringList rowNames(QWidget *result) {
        QStringList names;
        for (QWidget *row : result->findChildren<QWidget *>()) {
            if (row->objectName() == u"languages_result_success"_s ||
                row->objectName() == u"languages_result_failure"_s)
                names.append(row->objectName());
        }
        return names;
    }

    // One batch per language: item6 lacks both texts, item5 and item8 the Arabic one.
    void writeHebrewItems() const {
        // No Arabic file is written, so that language starts empty, whereas English lacks item6
        // alone.
        _folder->writeFile(rootFolder + u"/items/app_he.arb"_s,
                           R"({"@@locale": "he", "item5": "חמש", "item6": "שש", "item8": "שמונה"})");
        _folder->writeFile(rootFolder + u"/items/app_en.arb"_s,
                           R"({"@@locale": "en", "item5": "Five", "item8": "Eight"})");
    }

    static void storeCatalogueAndPrinters() {
        // Both services live inside the coroutine and so last until their writes have finished;
        // awaitOrFail holds the test until then.
        QVERIFY(awaitOrFail([]() -> QCoro::Task<> {
            ItemDatabaseService items;
            // The second item has an empty routing list and no source at all, so the table also
            // has to cope with a missing field.
            const QList<Json> catalogue{
                {{"itemId", "I1"}, {"itemName", "המבורגר"}, {"routingList", {"K1", "K2"}}, {"source", "pos"}},
                {{"itemId", "I2"}, {"itemName", "צ'יפס"}, {"routingList", Json::array()}}};
            co_await items.batchInsertItems(catalogue);
            PrinterDatabaseService printers;
            // The two printers are opposites in both flags, so swapped columns or a wrong row
            // would show in the comparison.
            const QList<Json> list{{{"_id", "P1"},
                                    {"name", "Grill"},
                                    {"routingList", {"G1"}},
                                    {"branch_id", "b1"},
                                    {"valid", false},
                                    {"isKitchen", true}},
                                   {{"_id", "P2"},
                                    {"name", "Bar"},
                                    {"routingList", Json::array()},
                                    {"branch_id", "b1"},
                                    {"valid", true},
                                    {"isKitchen", false}}};
            co_await printers.batchInsertPrinters(list);
        }()));
    }

    // Creates missing parent folders first and cuts an existing file to nothing before writing.
    // The file is closed when the function returns, so the bytes are on disk for the step that
    // follows.
    static void writeBytes(const QString &path, const QByteArray &bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives no bytes for a file that cannot be opened. As the expected contents are not empty, a
    // missing copy fails the comparison.
    static QByteArray readBytes(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lives for the whole run, unlike the members below that init() sets anew for each row.
    TestCertificates _certificates;
    std::optional<TemporaryHome> _home;
    MainScreenFixture::World _world;
    // Empty when USERPROFILE was not set before the test; an empty byte array inside means that it
    // was set to nothing.
    std::optional<QByteArray> _savedProfile;
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ScopedTranslationEnvironment> _translation;
    std::unique_ptr<FakeSmsGateway> _reference;
    std::unique_ptr<FakeLanguageModel> _model;
    std::unique_ptr<ScopedSettingsPageEnvironment> _pageEnvironment;
    std::unique_ptr<ConsoleCapture> _console;
    QStringList _opened;
    // Created with new and deleted by cleanup(). The page and the toast are its children and go
    // with it.
    QPointer<QWidget> _host;
    // Becomes null by itself when the page is deleted, either along with the host or on its own in
    // pageGoneMidWait().
    QPointer<SettingsScreen> _page;
};

KORDAL_TEST_MAIN(TestLanguagesDataSubTab)
#include "tst_languages_data_sub_tab.moc"
