/*
 * Drives the ARB editor page as a user would, finding its widgets by object name, and checks the
 * texts, files, preferences and console lines that result. Before each test init() puts a Hebrew
 * file into a temporary folder; the test adds the files, preferences or fake language model it
 * needs and then calls openPage(), which returns once the load has ended. Saving, loading and
 * translating run asynchronously, so the helpers set a signal spy before the click and wait for
 * the page's ended signal. The search and slicing rules are also tested directly, without a page.
 */
#include "screens/arb_editor_screen.h"

#include "database/item_database_service.h"
#include "preferences/preference_store.h"
#include "screens/arb_editor_search.h"
#include "screens/arb_editor_text.h"
#include "screens/main_screen_fixture.h"
#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/fake_language_model.h"
#include "support/scoped_translation_environment.h"
#include "support/sql_fixture.h"
#include "support/temporary_working_directory.h"
#include "support/test_certificates.h"
#include "support/test_main.h"
#include "support/translation_samples.h"
#include "translation/ai_translation_service.h"
#include "widgets/awaitable_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Answer = FakeSmsGateway::Answer;

namespace {

// The key that the translation tests store or type. Its text is distinctive, so finding it in a
// message or a console line means that the page gave it away.
const QString editorSecret = u"sk-editor-5ecret"_s;
// The Hebrew file at the start of each test. Several tests compare the file with exactly these
// bytes to show that nothing was written, so a change here must keep item1 on the third line,
// where answersTouch() taps.
const QString hebrewItems = uR"({
  "@@locale": "he",
  "item1": "המבורגר"
})"_s;

// Every message the page asked its opener to show, in order.
QStringList messagesOf(const QSignalSpy &spy) {
    // The signal's first argument is the text and its second is how long to show it; the duration
    // is dropped here and checked in savesOnlyAJsonObject().
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts.append(arguments.at(0).toString());
    return texts;
}

// Finds a descendant by object name at any depth. A missing one ends the whole test program,
// because a helper that returns a value cannot use QVERIFY, and a null pointer would crash later
// with less to go on. The default type suits callers that need no more than visibility, size or a
// place to click.
template<typename Widget = QWidget> Widget *child(const QWidget &page, const QString &name) {
    auto *found = page.findChild<Widget *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// The dialog of that name once it shows.
AwaitableDialog *shownDialog(const QWidget &page, const QString &name) {
    // Waiting turns the event loop, which lets the page's asynchronous work reach the point where
    // it opens the dialog. Hidden dialogs of the same name are passed over, as a closed one may
    // still be a child of the page until it is deleted. Gives null after ten seconds, so callers
    // must check.
    AwaitableDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (AwaitableDialog *candidate : page.findChildren<AwaitableDialog *>(name))
                if (candidate->isVisible())
                    dialog = candidate;
            return dialog != nullptr;
        },
        10000);
    return shown ? dialog : nullptr;
}

// Clicks the dialog's own accept or reject button, so the page continues just as after a user's
// answer. False means the dialog never showed; what the page does next is left for the caller to
// wait for.
[[nodiscard]] bool answerDialog(const QWidget &page, const QString &name, bool accept) {
    AwaitableDialog *const dialog = shownDialog(page, name);
    if (!dialog)
        return false;
    QTest::mouseClick(accept ? dialog->acceptButton() : dialog->rejectButton(), Qt::LeftButton);
    return true;
}

// Whether the spy has caught its signal, or catches it within the time: work that ends within a step
// that turns the event loop (a touch, a wait for a dialog) has signalled already.
[[nodiscard]] bool signalled(QSignalSpy &spy, int milliseconds = 10000) {
    return !spy.isEmpty() || spy.wait(milliseconds);
}

// Sends one touch press and release with the same touch id at the same point, in the target's own
// coordinates. A null point means the centre, so a tap at exactly (0, 0) cannot be asked for.
void tap(QWidget *target, QPoint at = {}) {
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    if (at.isNull())
        at = target->rect().center();
    // The temporary sequence sends its events when it is destroyed at the end of the statement, so
    // the press is delivered before the release is built.
    QTest::touchEvent(target, touchScreen.get()).press(0, at, target);
    QTest::touchEvent(target, touchScreen.get()).release(0, at, target);
}

// Looks at the page when its progress dialog shows: translating, the translate button disabled, the
// hint hidden, and a dialog that neither Esc nor a press beside it closes.
class ProgressObserver : public QObject {
public:
    // The filter sits on the application, because the progress dialog does not exist yet when the
    // observer is made. The page is held by reference and must outlive the observer.
    explicit ProgressObserver(ArbEditorScreen &page)
        : _page(page) {
        qApp->installEventFilter(this);
    }
    ~ProgressObserver() override { qApp->removeEventFilter(this); }

    // Stays false when the dialog never shows, so one flag covers both a missing dialog and a page
    // in the wrong state.
    bool seenAsDue = false;

protected:
    // Judges the page at the moment the dialog receives its show event, so the page must have set
    // its translating state before it opens the dialog. Returning false lets the event travel on,
    // as the observer must not change what it watches.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->objectName() == u"arb_progress_dialog"_s) {
            // The cast is unchecked and rests on the object name: no other kind of object may be
            // called arb_progress_dialog.
            const auto *dialog = static_cast<AwaitableDialog *>(watched);
            seenAsDue = !dialog->isDismissible() && _page.isTranslating() &&
                        child(_page, u"arb_hint"_s)->isHidden() &&
                        !child(_page, u"arb_translate"_s)->isEnabled();
        }
        return false;
    }

private:
    ArbEditorScreen &_page;
};

} // namespace

// Each slot is one test, and a slot with a matching _data slot runs once for each row. The fixture
// members are rebuilt for each of these runs, except the certificates, which are made once and
// shared.
class TestArbEditorScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests. useModel() takes the server's configuration and the authority to
    // trust from these certificates.
    void initTestCase() { QVERIFY2(_certificates.generate(), qPrintable(_certificates.error())); }

    // The file must be in place before a test opens the page, since the page loads it on its own.
    // The console capture starts last, so it holds the test's own lines and not those of the
    // set-up.
    void init() {
        QVERIFY(_world.start());
        _folder = std::make_unique<TemporaryWorkingDirectory>();
        QVERIFY(_folder->isValid());
        _folder->writeFile(hebrewFile, hebrewItems.toUtf8());
        _environment = std::make_unique<ScopedTranslationEnvironment>();
        _console = std::make_unique<ConsoleCapture>();
    }

    // Takes things down from the user to the used: the page may still have work under way that
    // needs the model, the preferences or the folder. Resetting an empty pointer does nothing,
    // which matters for tests without a model and for those whose page is already gone.
    void cleanup() {
        _page.reset();
        _model.reset();
        _world.end();
        _console.reset();
        _environment.reset();
        _folder.reset();
    }

    // The page is neither shown nor given time to load, so this sees the state it is constructed
    // in: loading, on the first widget of the stack, with Hebrew as the language until the saved
    // one is read.
    void shouldHaveDefaultValue() {
        ArbEditorScreen page;
        QCOMPARE(page.objectName(), u"arb_editor_screen"_s);
        QCOMPARE(page.layoutDirection(), Qt::RightToLeft);
        QVERIFY(page.isLoading());
        QCOMPARE(child<QStackedWidget>(page, u"arb_body"_s)->currentIndex(), 0);
        QCOMPARE(page.currentLanguage().name(), u"he_IL"_s);
        QVERIFY(!page.hasUnsavedChanges() && !page.isTranslating());
        QCOMPARE(page.searchQuery(), QString());
        QCOMPARE(page.currentMatch(), -1);
        QVERIFY(!page.isCaseSensitive());
        QCOMPARE(child<QLabel>(page, u"arb_title"_s)->text(), u"עריכת תרגומים (ARB)"_s);
        auto *language = child<QToolButton>(page, u"arb_language"_s);
        QCOMPARE(language->text(), u"עברית"_s);
        QCOMPARE(language->toolTip(), u"בחר שפה"_s);
        auto *translate = child<QToolButton>(page, u"arb_translate"_s);
        // isHidden() tells whether the widget itself was hidden, so it works on a page that has
        // not been shown, where isVisible() would be false for every child.
        QVERIFY(!translate->isHidden() && !translate->isEnabled());
        QCOMPARE(translate->accessibleName(), u"תרגום AI - תרגום לאנגלית וערבית"_s);
        QVERIFY(child(page, u"arb_save"_s)->isHidden());
        QCOMPARE(child<QLineEdit>(page, u"arb_search"_s)->placeholderText(), u"חפש בטקסט..."_s);
        auto *editor = child<QPlainTextEdit>(page, u"arb_editor"_s);
        QCOMPARE(editor->placeholderText(), u"ערוך את קובץ ה-ARB כאן..."_s);
        QCOMPARE(editor->font().pixelSize(), 14);
        QCOMPARE(editor->inputMethodHints(), Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        QVERIFY(child(page, u"arb_back"_s)->height() >= 48);
        QVERIFY(page.translationService());
        QCOMPARE(page.translationService()->apiKey(), std::nullopt);
        // The back button makes the page ask to be closed; going away is left to whoever opened
        // it.
        QSignalSpy closes(&page, &ArbEditorScreen::closeRequested);
        QTest::mouseClick(child(page, u"arb_back"_s), Qt::LeftButton);
        QCOMPARE(closes.size(), 1);
    }

    // The missingFile column picks the branch: when it is empty the file is expected in the
    // editor, otherwise the error view with that path. Translation is offered for Hebrew alone,
    // the language it starts from. A language outside the menu shows its bare name, "fr".
    void opensOnTheSavedLanguage_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("menuText");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("missingFile");
        QTest::newRow("nothing saved: Hebrew")
            << QString() << u"עברית"_s << true << u"עורך: עברית (he)"_s << QString();
        QTest::newRow("English") << u"en_US"_s << u"English"_s << false << u"עורך: English (en)"_s
                                 << QString();
        QTest::newRow("Arabic") << u"ar_SA"_s << u"العربية"_s << false << u"עורך: العربية (ar)"_s
                                << QString();
        QTest::newRow("a language without a file")
            << u"fr"_s << u"fr"_s << false << QString() << u"lib/l10n/items/app_fr.arb"_s;
    }

    // Opens the page once per saved language and checks the menu, the translate button and hint,
    // and either the loaded file or the error view.
    void opensOnTheSavedLanguage() {
        QFETCH(QString, saved);
        QFETCH(QString, menuText);
        QFETCH(bool, translation);
        QFETCH(QString, info);
        QFETCH(QString, missingFile);
        _folder->writeFile(englishFile, R"({"item1": "Burger"})");
        _folder->writeFile(arabicFile, R"({"item1": "برجر"})");
        // The preference has to be stored before the page opens, because the page picks its
        // language while loading. The row without a saved value leaves the preference unset and
        // gets Hebrew.
        if (!saved.isEmpty())
            QVERIFY(awaitOrFail(PreferenceStore::instance().setString(u"app_locale"_s, saved)));
        openPage();
        QCOMPARE(child<QToolButton>(*_page, u"arb_language"_s)->text(), menuText);
        QCOMPARE(!child(*_page, u"arb_translate"_s)->isHidden(), translation);
        QCOMPARE(!child(*_page, u"arb_hint"_s)->isHidden(), translation);
        const auto *body = child<QStackedWidget>(*_page, u"arb_body"_s);
        if (missingFile.isEmpty()) {
            QCOMPARE(body->currentWidget()->objectName(), u"arb_editor_view"_s);
            QCOMPARE(child<QLabel>(*_page, u"arb_info"_s)->text(), info);
            // The first two letters of the locale name pick the file: en_US gives "en" and so
            // lib/l10n/items/app_en.arb.
            const QString file =
                u"lib/l10n/items/app_"_s + _page->currentLanguage().name().left(2) + u".arb"_s;
            QCOMPARE(_page->editorText(), QString::fromUtf8(_folder->readFile(file)));
        } else {
            QCOMPARE(body->currentWidget()->objectName(), u"arb_error"_s);
            const QString shown = u"קובץ ARB לא נמצא: "_s + _folder->path(missingFile);
            QCOMPARE(_page->loadError(), shown);
            // The accessible name carries the plain message, while the visible text has direction
            // marks around the path, which are removed below before comparing.
            QCOMPARE(child<QLabel>(*_page, u"arb_error_text"_s)->accessibleName(), shown);
            // Shown with the path isolated left to right.
            QCOMPARE(child<QLabel>(*_page, u"arb_error_text"_s)
                         ->text()
                         .remove(QChar(0x2066))
                         .remove(QChar(0x2069)),
                     shown);
            // Retrying finds the file once it is there.
            _folder->writeFile(missingFile, "{}");
            // Created after the first load has ended, so the signal it catches can only come from
            // the retry.
            QSignalSpy loads(_page.get(), &ArbEditorScreen::loadEnded);
            QTest::mouseClick(child(*_page, u"arb_retry"_s), Qt::LeftButton);
            QVERIFY(signalled(loads));
            QCOMPARE(_page->editorText(), u"{}"_s);
        }
        // The length is counted in UTF-16 units, as QString counts: the "{}" read by the retry
        // gives 2, and a character outside the basic plane would count as 2.
        QCOMPARE(child<QLabel>(*_page, u"arb_length"_s)->text(),
                 QString::number(_page->editorText().size()) + u" תווים"_s);
        const QList<QAction *> entries = child<QMenu>(*_page, u"arb_language_menu"_s)->actions();
        QCOMPARE(entries.size(), 3);
        QStringList checked;
        for (QAction *entry : entries)
            if (entry->isChecked())
                checked.append(entry->text());
        // Exactly one entry is checked for a language of the menu, and none for "fr", which has no
        // entry.
        QCOMPARE(checked, missingFile.isEmpty() ? QStringList{menuText} : QStringList());
    }

    // A file with bad bytes still opens: the byte 0xFF, which UTF-8 never uses, becomes U+FFFD and
    // a console line tells of it. The replacement counts as loaded text, so the page does not
    // claim an edit that the user never made.
    void decodesMalformedBytesLeniently() {
        // The literal is split after the escape because a hex escape takes in as many hex digits
        // as follow, and the "b" would be read as one of them.
        _folder->writeFile(hebrewFile, "{\"item1\": \"a\xff"
                                       "b\"}");
        openPage();
        QCOMPARE(_page->editorText(), u"{\"item1\": \"a\uFFFDb\"}"_s);
        QVERIFY(_console->contains(u"ArbEditorScreen: UTF-8 decode failed, trying with allowMalformed: "_s));
        QVERIFY(!_page->hasUnsavedChanges());
    }

    // A file larger than one slice of the editor's filling, with line ends of both kinds.
    void opensAFileExactlyAndCrlfAsSaved() {
        // arg() fills both places of %1, so every line differs and a lost, doubled or swapped
        // slice would show in the comparison. The Hebrew letters and the emoji, a surrogate pair,
        // would show a cut inside a character.
        QString text = u"{\r\n"_s;
        for (int i = 0; i < 3000; ++i)
            text += u"  \"item%1\": \"שם 🍔 %1\",\r\n"_s.arg(i);
        text += u"  \"last\": \"x\"\r\n}"_s;
        _folder->writeFile(hebrewFile, text.toUtf8());
        openPage();
        // The editor holds plain line feeds. The loaded text must be held in the same form, or a
        // CRLF file would count as edited as soon as it opened.
        QString expected = text;
        expected.replace(u"\r\n"_s, u"\n"_s);
        QCOMPARE(_page->editorText(), expected);
        QCOMPARE(_page->loadedText(), expected);
        QVERIFY(!_page->hasUnsavedChanges());
        QVERIFY(child(*_page, u"arb_unsaved_bar"_s)->isHidden());
        QVERIFY(child(*_page, u"arb_save"_s)->isHidden());
    }

    // The written column is the whole file after the save; the original bytes there mean that the
    // save was refused. Messages are given by their beginnings, because the parser's own words
    // follow the error prefix.
    void savesOnlyAJsonObject_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QStringList>("messages");
        const QByteArray unchanged = hebrewItems.toUtf8();
        QTest::newRow("not JSON") << u"{\"a\": "_s << unchanged
                                  << QStringList{u"שגיאה: הקובץ אינו JSON תקין: FormatException: "_s};
        QTest::newRow("an array") << u"[1, 2]"_s << unchanged
                                  << QStringList{u"שגיאה: הקובץ אינו JSON תקין: FormatException: "_s};
        // The blank space around the object is dropped and the object is written out again with an
        // indent of two spaces, its keys in the order typed.
        QTest::newRow("blank lines around")
            << u"\n\n  {\"@@locale\":\"he\",\"item2\":\"פלאפל\"}  \n\n"_s
            << QByteArray("{\n  \"@@locale\": \"he\",\n  \"item2\": \"פלאפל\"\n}")
            << QStringList{u"קובץ ARB נשמר בהצלחה"_s};
        // Four keys go in and three come out: 1bad becomes item1bad, a-b is gone and a_b keeps its
        // own value "4". The expected warning counts 1 and comes before the message of success.
        QTest::newRow("invalid keys")
            << u"{\"ok\": \"1\", \"1bad\": \"2\", \"a-b\": \"3\", \"a_b\": \"4\"}"_s
            << QByteArray("{\n  \"ok\": \"1\",\n  \"item1bad\": \"2\",\n  \"a_b\": \"4\"\n}")
            << QStringList{u"אזהרה: 1 מפתחות לא תקינים הוסרו או תוקנו בקובץ"_s, u"קובץ ARB נשמר בהצלחה"_s};
    }

    // Puts the text into the editor, saves it and checks file, messages and page together. A
    // refused save must leave the typed text and its unsaved state alone; an accepted one shows
    // the text as it was written.
    void savesOnlyAJsonObject() {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QFETCH(QStringList, messages);
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        child<QPlainTextEdit>(*_page, u"arb_editor"_s)->setPlainText(text);
        QVERIFY(_page->hasUnsavedChanges());
        QVERIFY(save());
        QCOMPARE(_folder->readFile(hebrewFile), written);
        const QStringList texts = messagesOf(shown);
        QCOMPARE(texts.size(), messages.size());
        for (qsizetype i = 0; i < texts.size(); ++i)
            QVERIFY2(texts.at(i).startsWith(messages.at(i)), qPrintable(texts.at(i)));
        // Told from the file's expected bytes, so a row that saves successfully must not write the
        // same bytes as the original file.
        const bool refused = written == hebrewItems.toUtf8();
        QCOMPARE(_page->hasUnsavedChanges(), refused);
        QCOMPARE(!child(*_page, u"arb_unsaved_bar"_s)->isHidden(), refused);
        QCOMPARE(_page->editorText(), refused ? text : QString::fromUtf8(written));
        QCOMPARE(shown.at(0).at(1).value<std::chrono::milliseconds>(), 4000ms);
    }

    // The folder is gone, so the atomic write cannot even begin: the edits stay unsaved.
    void reportsAFailedWrite() {
        // The folder is removed after the load and before the save, so loading succeeds and
        // writing alone fails. The page signals the end of a save that failed too, which is why
        // save() still returns true here.
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        child<QPlainTextEdit>(*_page, u"arb_editor"_s)->setPlainText(u"{\"a\": \"b\"}"_s);
        QVERIFY(QDir(_folder->path(u"lib/l10n/items"_s)).removeRecursively());
        QVERIFY(save());
        QCOMPARE(shown.size(), 1);
        QVERIFY(messagesOf(shown).at(0).startsWith(u"שגיאה בשמירת קובץ ARB: "_s));
        QVERIFY(_page->hasUnsavedChanges());
    }

    // Text that the widget's plain text would change: a no-break space, and a line break inside a JSON
    // string that Shift+Enter also types.
    void savesTheTextShown() {
        // QPlainTextEdit's toPlainText() gives U+00A0 as a space and U+2028 as a line feed. Saving
        // from that text would alter the value, and a raw line feed inside a string is not valid
        // JSON.
        const QString value = u"a\u00A0b\u2028c"_s;
        _folder->writeFile(hebrewFile, (u"{\n  \"x\": \""_s + value + u"\"\n}"_s).toUtf8());
        openPage();
        QCOMPARE(_page->editorText(), u"{\n  \"x\": \""_s + value + u"\"\n}"_s);
        auto *editor = child<QPlainTextEdit>(*_page, u"arb_editor"_s);
        // A space after the closing brace makes the text differ without touching the JSON. The
        // save drops it again, so the file must end up exactly as it began.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClick(editor, Qt::Key_Space);
        QVERIFY(_page->hasUnsavedChanges());
        QVERIFY(save());
        QCOMPARE(QString::fromUtf8(_folder->readFile(hebrewFile)), u"{\n  \"x\": \""_s + value + u"\"\n}"_s);
        QVERIFY(!_page->hasUnsavedChanges());
    }

    // Unsaved means that the text differs from the loaded one, not that a key was pressed. One
    // letter shows the bar and the save button and raises the length by one; deleting it hides
    // them again.
    void typingAndDeletingLeavesNothingUnsaved() {
        openPage();
        auto *editor = child<QPlainTextEdit>(*_page, u"arb_editor"_s);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A);
        QVERIFY(_page->hasUnsavedChanges());
        QVERIFY(!child(*_page, u"arb_unsaved_bar"_s)->isHidden());
        QVERIFY(!child(*_page, u"arb_save"_s)->isHidden());
        QCOMPARE(child<QLabel>(*_page, u"arb_length"_s)->text(),
                 QString::number(hebrewItems.size() + 1) + u" תווים"_s);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QVERIFY(!_page->hasUnsavedChanges());
        QVERIFY(child(*_page, u"arb_unsaved_bar"_s)->isHidden());
        QVERIFY(child(*_page, u"arb_save"_s)->isHidden());
    }

    // The query is plain text, not a pattern, and the search goes on after the end of each match:
    // "aa" in "aaaa" is found at 0 and 2 but not at 1. An empty query matches nothing.
    void countsLiteralMatches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QList<qsizetype>>("starts");
        QTest::newRow("no overlap") << u"aaaa"_s << u"aa"_s << false << QList<qsizetype>{0, 2};
        QTest::newRow("a dot is a dot") << u"a.b.c"_s << u"."_s << false << QList<qsizetype>{1, 3};
        QTest::newRow("brackets are brackets") << u"[a] (a)"_s << u"(a)"_s << false << QList<qsizetype>{4};
        QTest::newRow("any case") << u"Item item"_s << u"item"_s << false << QList<qsizetype>{0, 5};
        QTest::newRow("this case") << u"Item item"_s << u"item"_s << true << QList<qsizetype>{5};
        QTest::newRow("empty query") << u"abc"_s << QString() << false << QList<qsizetype>{};
    }

    // A match runs from start up to but not including end, so the difference is the query's
    // length. countMatches() has to agree with the number of matches that findMatches() lists.
    void countsLiteralMatches() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, caseSensitive);
        QFETCH(QList<qsizetype>, starts);
        QList<qsizetype> found;
        for (const ArbSearchMatch &match : ArbEditorSearch::findMatches(text, query, caseSensitive)) {
            QCOMPARE(match.end - match.start, query.size());
            found.append(match.start);
        }
        QCOMPARE(found, starts);
        QCOMPARE(ArbEditorSearch::countMatches(text, query, caseSensitive), starts.size());
    }

    // -1 means no current match and is the result when there are no matches. Otherwise the result
    // lies between 0 and count - 1: with 3 matches, 5 falls back to 2.
    void keepsTheCurrentMatchInRange_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("after");
        QTest::newRow("none current: the first") << -1 << 3 << 0;
        QTest::newRow("none current, no matches") << -1 << 0 << -1;
        QTest::newRow("in range: kept") << 1 << 3 << 1;
        QTest::newRow("beyond: the last") << 5 << 3 << 2;
        QTest::newRow("beyond, no matches") << 2 << 0 << -1;
    }

    void keepsTheCurrentMatchInRange() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, after);
        QCOMPARE(ArbEditorSearch::currentAfterSearch(current, count), after);
    }

    // A slice ends after the last line feed within its size: the first 7 units of "ab\ncd\nef"
    // have it at index 5, so the end is 6. Without one it ends at the size itself, moved on by one
    // where that would split a pair: 3 becomes 4 inside the emoji, and 4 becomes 5 between CR and
    // LF.
    void cutsSlicesBetweenCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("end");
        QTest::newRow("after the last line feed") << u"ab\ncd\nef"_s << 7 << 6;
        QTest::newRow("the rest") << u"ab\ncd"_s << 9 << 5;
        QTest::newRow("one long line") << u"abcdef"_s << 3 << 3;
        QTest::newRow("not inside a pair") << u"ab🍔cd"_s << 3 << 4;
        QTest::newRow("not inside a CRLF") << u"abc\r\nd"_s << 4 << 5;
    }

    void cutsSlicesBetweenCharacters() {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(int, end);
        QCOMPARE(ArbEditorText::sliceEnd(text, 0, size), end);
    }

    // The text has matches starting at 2, 11 and 19, of which the first is "Item" with a capital.
    // The steps build on one another, so each expected index depends on the clicks before it.
    void searchesAndWrapsBothWays() {
        _folder->writeFile(hebrewFile, R"({"Item1": "item", "item2": "x"})");
        openPage();
        auto *field = child<QLineEdit>(*_page, u"arb_search"_s);
        auto *editor = child<QPlainTextEdit>(*_page, u"arb_editor"_s);
        field->setFocus();
        // One change of the field: typed letter by letter, the first letter's match would stay selected.
        field->setText(u"item"_s);
        QCOMPARE(_page->searchQuery(), u"item"_s);
        QCOMPARE(child<QLabel>(*_page, u"arb_match_count"_s)->text(), u"3 תוצאות"_s);
        QCOMPARE(_page->currentMatch(), 0);
        QCOMPARE(editor->textCursor().selectedText(), u"Item"_s);
        auto *previous = child<QToolButton>(*_page, u"arb_previous"_s);
        auto *next = child<QToolButton>(*_page, u"arb_next"_s);
        // Going back from match 0 wraps to the last, index 2 at position 19; going on from there
        // wraps to 0 again.
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(_page->currentMatch(), 2);
        QCOMPARE(editor->textCursor().selectionStart(), 19);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(_page->currentMatch(), 0);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(_page->currentMatch(), 1);
        QCOMPARE(editor->textCursor().selectionStart(), 11);
        // Moving to a match selects it in the editor but leaves the focus in the field, so Return
        // can be pressed again for the next one.
        QVERIFY(field->hasFocus());

        auto *toggle = child<QToolButton>(*_page, u"arb_case"_s);
        QCOMPARE(toggle->toolTip(), u"התחשב ב-case"_s);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(_page->isCaseSensitive());
        QCOMPARE(toggle->toolTip(), u"התעלם מ-case"_s);
        QCOMPARE(child<QLabel>(*_page, u"arb_match_count"_s)->text(), u"2 תוצאות"_s);
        // With case respected, the matches at 11 and 19 remain. The current index 1 is still in
        // range and is kept, though it now means the match at 19 instead of the one at 11.
        QCOMPARE(_page->currentMatch(), 1);

        // Editing recounts the matches shown.
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(u" item"_s);
        QCOMPARE(child<QLabel>(*_page, u"arb_match_count"_s)->text(), u"3 תוצאות"_s);

        // Clearing empties the field and the query, drops the current match and hides the search
        // controls, which have no use without a query.
        QTest::mouseClick(child(*_page, u"arb_clear_search"_s), Qt::LeftButton);
        QCOMPARE(field->text(), QString());
        QCOMPARE(_page->searchQuery(), QString());
        QCOMPARE(_page->currentMatch(), -1);
        for (const QString &name :
             {u"arb_match_count"_s, u"arb_previous"_s, u"arb_next"_s, u"arb_case"_s, u"arb_clear_search"_s})
            QVERIFY2(child(*_page, name)->isHidden(), qPrintable(name));
    }

    // Both answers lead to the other language: rejecting drops the edits, and accepting tries a
    // save that is refused because the text is not JSON.
    void switchesLanguageWhateverTheAnswer_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("cancel") << false;
        QTest::newRow("save invalid JSON") << true;
    }

    // The Hebrew file must stay as it was in both cases, and the error message appears only where
    // a save was tried.
    void switchesLanguageWhateverTheAnswer() {
        QFETCH(bool, save);
        _folder->writeFile(englishFile, R"({"item1": "Burger"})");
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        // Set after openPage(), so the first load is not counted and the wait below ends with the
        // load of the English file.
        QSignalSpy loads(_page.get(), &ArbEditorScreen::loadEnded);
        child<QPlainTextEdit>(*_page, u"arb_editor"_s)->setPlainText(u"not json"_s);
        chooseLanguage(u"en_US"_s);
        AwaitableDialog *const dialog = shownDialog(*_page, u"arb_switch_dialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(u"dialog_text"_s)->text(),
                 u"האם לשמור את השינויים לפני מעבר לשפה אחרת?"_s);
        QCOMPARE(dialog->rejectButton()->text(), u"ביטול"_s);
        QTest::mouseClick(save ? dialog->acceptButton() : dialog->rejectButton(), Qt::LeftButton);
        QVERIFY(signalled(loads));
        QCOMPARE(_page->currentLanguage().name(), u"en_US"_s);
        QCOMPARE(_page->editorText(), u"{\"item1\": \"Burger\"}"_s);
        QVERIFY(!_page->hasUnsavedChanges());
        QCOMPARE(_folder->readFile(hebrewFile), hebrewItems.toUtf8());
        QCOMPARE(shown.size(), save ? 1 : 0);
        if (save)
            QVERIFY(messagesOf(shown).at(0).startsWith(u"שגיאה: הקובץ אינו JSON תקין: "_s));
        // Not stored: the next page starts from the saved UI language again.
        QCOMPARE(PreferenceStore::instance().getString(u"app_locale"_s), std::nullopt);
        QCOMPARE(child(*_page, u"arb_translate"_s)->isHidden(), true);
    }

    // The single value has no Hebrew letters and useModel() has emptied the catalogue, so the run
    // finds nothing to send. It must end with its message and without one connection to the model.
    void reportsNothingToTranslate() {
        useModel();
        _folder->writeFile(hebrewFile, R"({"@@locale": "he", "item1": "Latin only"})");
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, editorSecret)));
        openPage();
        QCOMPARE(_page->translationService()->apiKey(), editorSecret);
        const QStringList texts = translate();
        QCOMPARE(texts, QStringList{u"לא נמצאו פריטים בעברית לתרגום"_s});
        QCOMPARE(_model->connections(), 0);
        QVERIFY(!_page->isTranslating());
    }

    // The run's sync adds the catalogue's item to the Hebrew file; the editor, with nothing unsaved,
    // shows the file as the run left it.
    void translatesAndReloadsTheHebrewFile() {
        // Comes before the insert below, because useModel() deletes the catalogue's rows.
        useModel();
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, editorSecret)));
        ItemDatabaseService catalogue;
        QVERIFY(awaitOrFail(
            catalogue.batchInsertItems({parseJson(QByteArray(R"({"itemId": "A1", "itemName": "פלאפל"})"))})));
        openPage();
        const QStringList texts = translate();
        // Two items, item1 from the file and itemA1 from the catalogue, are missing in both
        // languages, which makes 2 + 2 = 4 translations.
        QCOMPARE(texts, QStringList{u"תרגום הושלם בהצלחה! נוספו 4 תרגומים (2 לאנגלית, 2 לערבית)"_s});
        QVERIFY(_folder->readFile(englishFile).contains("EN:itemA1"));
        QVERIFY(_folder->readFile(arabicFile).contains("itemA1"));
        // The run's end is signalled before the reload has to be finished, so the editor's text is
        // compared only once loading is over.
        QTRY_VERIFY_WITH_TIMEOUT(!_page->isLoading(), 10000);
        QVERIFY(_page->editorText().contains(u"itemA1"_s));
        QCOMPARE(_page->editorText(), QString::fromUtf8(_folder->readFile(hebrewFile)));
        QCOMPARE(_model->secretLeak(editorSecret, _console->lines()), QString());
    }

    // The run works on the file, not on the editor's text. With unsaved edits in the editor the
    // page must not reload afterwards, or the user's work would be lost. The run's own messages do
    // not matter here.
    void keepsUnsavedEditsAfterARun() {
        useModel();
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, editorSecret)));
        openPage();
        child<QPlainTextEdit>(*_page, u"arb_editor"_s)->setPlainText(u"{\"edited\": \"כן\"}"_s);
        translate();
        QCOMPARE(_page->editorText(), u"{\"edited\": \"כן\"}"_s);
        QVERIFY(_page->hasUnsavedChanges());
    }

    // The model repeats the key in every refusal, and the Hebrew file then breaks the run: no message,
    // console line or error text shows the key.
    void reportsAFailureWithoutTheKey_data() {
        // In the first row item1 is already in both files and item2 in neither, so one translation
        // per language is counted although the model refuses each request. In the second row the
        // Hebrew file is an array, which stops the run with an error.
        QTest::addColumn<QByteArray>("hebrew");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused batches") << QByteArray(R"({"item1": "המבורגר", "item2": "פלאפל"})")
                                         << u"תרגום הושלם בהצלחה! נוספו 2 תרגומים (1 לאנגלית, 1 לערבית)"_s;
        QTest::newRow("a Hebrew file that is no object") << QByteArray("[\"היי\"]") << u"שגיאה בתרגום: "_s;
    }

    void reportsAFailureWithoutTheKey() {
        QFETCH(QByteArray, hebrew);
        QFETCH(QString, shown);
        useModel();
        // With echoing on, the model would answer with made-up translations; it is turned off so
        // that the 401 answer, which carries the key, is what the page receives.
        _model->setEchoMode(false);
        _model->setDefaultAnswer(Answer::respond(
            401, ("{\"error\": \"Incorrect API key provided: " + editorSecret + "\"}").toUtf8()));
        _folder->writeFile(hebrewFile, hebrew);
        _folder->writeFile(englishFile, R"({"item1": "Burger"})");
        _folder->writeFile(arabicFile, R"({"item1": "برجر"})");
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, editorSecret)));
        openPage();
        const QStringList texts = translate();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(shown), qPrintable(texts.at(0)));
        // The console line must carry the same error text as the message, so the message's prefix
        // is cut off and the rest is looked for behind the console's own prefix.
        if (shown == u"שגיאה בתרגום: "_s)
            QVERIFY(_console->contains(u"AI Translation error: "_s + texts.at(0).mid(shown.size())));
        QCOMPARE(_model->secretLeak(editorSecret, _console->lines() + texts), QString());
        QVERIFY(!_page->isTranslating());
    }

    // The page goes while the model answers: the run ends without a message, a dialog or a file.
    void endsQuietlyWhenClosedMidRun() {
        useModel();
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, editorSecret)));
        _folder->writeFile(englishFile, R"({"item1": "Burger"})");
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        // A weak pointer watches the service without keeping it alive. It expires when both the
        // page and the run have let go, which is how the test learns that the run is over once the
        // page can no longer signal it.
        const std::weak_ptr<AiTranslationService> service = _page->translationService();
        // The page is destroyed inside the handling of a request, so the run is certain to be
        // waiting for the model then. The answer is sent all the same, to show that a late one
        // does no harm.
        _model->setResponder([this](const FakeSmsRequest &request) -> std::optional<Answer> {
            _page.reset();
            return FakeLanguageModel::echoAnswer(request);
        });
        QTest::mouseClick(child(*_page, u"arb_translate"_s), Qt::LeftButton);
        QVERIFY(answerDialog(*_page, u"arb_translate_dialog"_s, true));
        QTRY_VERIFY_WITH_TIMEOUT(service.expired(), 20000);
        // The spy outlives the page it watched and keeps what it recorded, so it can still be read
        // here.
        QCOMPARE(shown.size(), 0);
        QCOMPARE(_folder->readFile(englishFile), QByteArray(R"({"item1": "Burger"})"));
    }

    // Four ways to end up without a key: declining the question, cancelling the key dialog, and
    // saving it empty or with nothing but spaces.
    void asksForAMissingKey_data() {
        QTest::addColumn<bool>("enter");
        QTest::addColumn<bool>("saveKey");
        QTest::addColumn<QString>("typed");
        QTest::newRow("not now") << false << false << QString();
        QTest::newRow("key dialog cancelled") << true << false << u"sk-typed"_s;
        QTest::newRow("key dialog saved empty") << true << true << QString();
        QTest::newRow("key dialog saved blank") << true << true << u"   "_s;
    }

    // However the user backs out, nothing is stored, no message is shown, no run starts and the
    // model is not contacted.
    void asksForAMissingKey() {
        QFETCH(bool, enter);
        QFETCH(bool, saveKey);
        QFETCH(QString, typed);
        useModel();
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        QTest::mouseClick(child(*_page, u"arb_translate"_s), Qt::LeftButton);
        AwaitableDialog *const ask = shownDialog(*_page, u"arb_missing_key_dialog"_s);
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel *>(u"dialog_text"_s)->text(),
                 u"נדרש מפתח API של OpenAI. האם להזין כעת?"_s);
        QCOMPARE(ask->acceptButton()->text(), u"הזן מפתח"_s);
        QTest::mouseClick(enter ? ask->acceptButton() : ask->rejectButton(), Qt::LeftButton);
        if (enter) {
            AwaitableDialog *const dialog = shownDialog(*_page, u"arb_key_dialog"_s);
            QVERIFY(dialog);
            auto *field = dialog->findChild<QLineEdit *>(u"arb_key_field"_s);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QTest::keyClicks(field, typed);
            QTest::mouseClick(saveKey ? dialog->acceptButton() : dialog->rejectButton(), Qt::LeftButton);
        }
        // A dialog remains a child of the page until it is deleted, so the wait for none to be
        // left also shows that the whole exchange has ended.
        QTRY_VERIFY_WITH_TIMEOUT(_page->findChildren<AwaitableDialog *>().isEmpty(), 5000);
        QCOMPARE(PreferenceStore::instance().getCredential(ArbEditorScreen::apiKeyName), std::nullopt);
        QCOMPARE(shown.size(), 0);
        QVERIFY(!_page->isTranslating());
        QCOMPARE(_model->connections(), 0);
    }

    // Follows the path from a missing key to a stored one: the question, the key dialog, and then
    // the usual confirmation of the translation, which is declined here. The spaces typed around
    // the key must not be stored.
    void storesTheKeyFromItsDialog() {
        useModel();
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        QSignalSpy runs(_page.get(), &ArbEditorScreen::translationEnded);
        QTest::mouseClick(child(*_page, u"arb_translate"_s), Qt::LeftButton);
        QVERIFY(answerDialog(*_page, u"arb_missing_key_dialog"_s, true));
        AwaitableDialog *const dialog = shownDialog(*_page, u"arb_key_dialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->accessibleName(), u"הזן מפתח API של OpenAI"_s);
        auto *field = dialog->findChild<QLineEdit *>(u"arb_key_field"_s);
        // The mask keeps the two hints that matter, so other hints on the field do not disturb the
        // comparison; both must be set.
        QCOMPARE(field->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData),
                 Qt::ImhHiddenText | Qt::ImhSensitiveData);
        QVERIFY(field->styleSheet().contains(u"lineedit-password-character: 8226"_s));
        QTest::keyClicks(field, u"  "_s + editorSecret + u" "_s);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QVERIFY(answerDialog(*_page, u"arb_translate_dialog"_s, false));
        QTRY_VERIFY_WITH_TIMEOUT(_page->findChildren<AwaitableDialog *>().isEmpty(), 5000);
        QCOMPARE(PreferenceStore::instance().getCredential(ArbEditorScreen::apiKeyName), editorSecret);
        QCOMPARE(_page->translationService()->apiKey(), editorSecret);
        QCOMPARE(messagesOf(shown), QStringList{u"מפתח API נשמר"_s});
        // Declining the confirmation means that no run began, so none may be reported as ended.
        QCOMPARE(runs.size(), 0);
        QCOMPARE(_model->connections(), 0);
    }

    // The credential's key file cannot be read: the key is not stored, and the page says so in words
    // that do not show it.
    void reportsAFailedKeyWrite() {
        // Makes a folder where the store expects its key file, so opening it as a file fails. This
        // has to happen before the page tries to store the key.
        QVERIFY(QDir(PreferenceStore::instance().folder()).mkpath(u"credential.key"_s));
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        QTest::mouseClick(child(*_page, u"arb_translate"_s), Qt::LeftButton);
        QVERIFY(answerDialog(*_page, u"arb_missing_key_dialog"_s, true));
        AwaitableDialog *const dialog = shownDialog(*_page, u"arb_key_dialog"_s);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"arb_key_field"_s), editorSecret);
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);
        QVERIFY(messagesOf(shown).at(0).startsWith(u"שגיאה בשמירת מפתח API: "_s));
        QVERIFY(!messagesOf(shown).at(0).contains(editorSecret));
        QVERIFY(!_console->contains(editorSecret));
        // A key that could not be stored must not be used either: the service stays without one.
        QCOMPARE(_page->translationService()->apiKey(), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(_page->findChildren<AwaitableDialog *>().isEmpty(), 5000);
    }

    // Goes through the page's main actions by touch alone. A key is stored first so that the
    // translate button leads to the confirmation and not to the question about a missing key.
    void answersTouch() {
        useModel();
        QVERIFY(awaitOrFail(
            PreferenceStore::instance().setCredential(ArbEditorScreen::apiKeyName, editorSecret)));
        _folder->writeFile(arabicFile, R"({"item1": "برجر"})");
        openPage();
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        tap(child(*_page, u"arb_translate"_s));
        QVERIFY(answerDialog(*_page, u"arb_translate_dialog"_s, false));
        // A tap in the editor places the cursor there, on the third line.
        auto *editor = child<QPlainTextEdit>(*_page, u"arb_editor"_s);
        // Puts the cursor on the first line, so that finding it on the third can only be the tap's
        // doing. Block numbers start at 0, which makes the third line number 2.
        editor->moveCursor(QTextCursor::Start);
        const QRect third = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(2)));
        // The cursor's rectangle is in the viewport's coordinates, so the tap goes to the viewport
        // and not to the editor around it.
        tap(editor->viewport(), third.center() + QPoint(20, 0));
        QTRY_COMPARE_WITH_TIMEOUT(editor->textCursor().blockNumber(), 2, 5000);
        editor->setPlainText(u"{\"a\": \"b\"}"_s);
        QSignalSpy saves(_page.get(), &ArbEditorScreen::saveEnded);
        tap(child(*_page, u"arb_save"_s));
        QVERIFY(signalled(saves));
        QCOMPARE(messagesOf(shown), QStringList{u"קובץ ARB נשמר בהצלחה"_s});
        // The save before has left nothing unsaved, so choosing a language loads at once, without
        // the dialog that asks about changes.
        QSignalSpy loads(_page.get(), &ArbEditorScreen::loadEnded);
        auto *menu = child<QMenu>(*_page, u"arb_language_menu"_s);
        tap(child(*_page, u"arb_language"_s));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QAction *const arabic = menu->actions().at(2);
        QVERIFY(menu->actionGeometry(arabic).height() >= 48);
        // Menu entries are not widgets, so the tap goes to the menu itself at the centre of the
        // entry's rectangle.
        tap(menu, menu->actionGeometry(arabic).center());
        QVERIFY(signalled(loads));
        QCOMPARE(_page->currentLanguage().name(), u"ar_SA"_s);
        QCOMPARE(_page->editorText(), u"{\"item1\": \"برجر\"}"_s);
    }

private:
    // Files and preferences that the load should see must be prepared before this call. The spy is
    // set before the page shows, because waiting for the window turns the event loop and the load
    // may end during that wait.
    void openPage() {
        _page = std::make_unique<ArbEditorScreen>();
        _page->resize(1280, 800);
        QSignalSpy loads(_page.get(), &ArbEditorScreen::loadEnded);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
        QVERIFY(signalled(loads));
        QVERIFY(!_page->isLoading());
    }

    // Clicks the button in the bar for unsaved changes, so the text must differ from the loaded
    // one first. True means that the save ended, not that it succeeded; callers look at the file
    // and the messages for that.
    [[nodiscard]] bool save() {
        QSignalSpy saves(_page.get(), &ArbEditorScreen::saveEnded);
        QTest::mouseClick(child(*_page, u"arb_unsaved_save"_s), Qt::LeftButton);
        return signalled(saves);
    }

    // Triggers the menu's entry directly, without opening the menu. Entries are told apart by the
    // locale name in their data, and a name that none has does nothing.
    void chooseLanguage(const QString &name) {
        auto *menu = child<QMenu>(*_page, u"arb_language_menu"_s);
        for (QAction *entry : menu->actions())
            if (entry->data().toString() == name)
                entry->trigger();
    }

    // Starts a model that echoes, and points the translation at it. The tests call this before
    // openPage(). Emptying item_routings keeps a run's sync from adding items that a test did not
    // put there, which would change the counts in its messages.
    void useModel() {
        ItemDatabaseService catalogue;
        QVERIFY(awaitOrFail(queryRows(waitForConnection(catalogue), u"DELETE FROM item_routings"_s)));
        _model = std::make_unique<FakeLanguageModel>(_certificates.serverConfiguration());
        QVERIFY(_model->listen());
        _environment->useLanguageModel(_model->baseUrl());
        // The model serves with a test certificate, so its authority has to be trusted or the
        // connection would be refused.
        _environment->trust(_certificates.authorityA());
        _model->setEchoMode(true);
    }

    // Presses translate, confirms, checks the progress dialog and gives the messages of the run.
    QStringList translate() {
        // QVERIFY cannot be used in a function that returns a value, so each failed step returns a
        // text naming it, which then shows up in the caller's comparison.
        QSignalSpy shown(_page.get(), &ArbEditorScreen::transientMessageRequested);
        QSignalSpy runs(_page.get(), &ArbEditorScreen::translationEnded);
        QTest::mouseClick(child(*_page, u"arb_translate"_s), Qt::LeftButton);
        AwaitableDialog *const confirm = shownDialog(*_page, u"arb_translate_dialog"_s);
        if (!confirm)
            return {u"no confirmation"_s};
        const QString question = confirm->findChild<QLabel *>(u"dialog_text"_s)->text();
        // Splitting at blank lines gives one part more than there are separators, so a question of
        // five paragraphs has four of them.
        if (question.split(u"\n\n"_s).size() != 5)
            return {u"a question of other paragraphs"_s};
        // Must exist before the click, since the progress dialog may show and close again before
        // the run's end is seen.
        ProgressObserver observer(*_page);
        QTest::mouseClick(confirm->acceptButton(), Qt::LeftButton);
        if (!signalled(runs, 30000))
            return {u"the run never ended"_s};
        if (!observer.seenAsDue)
            return {u"no progress dialog over a translating page"_s};
        // A widget given to deleteLater() goes only when its deferred delete event is handled.
        // Sending those events now keeps a dialog that is already closed from being taken for one
        // that stayed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!_page->findChildren<AwaitableDialog *>(u"arb_progress_dialog"_s).isEmpty())
            return {u"the progress dialog stayed"_s};
        return messagesOf(shown);
    }

    // Members are destroyed in reverse order, so even without cleanup() the page would go before
    // the model, the console, the environment and the folder.
    MainScreenFixture::World _world;
    TestCertificates _certificates;
    std::unique_ptr<TemporaryWorkingDirectory> _folder;
    std::unique_ptr<ScopedTranslationEnvironment> _environment;
    std::unique_ptr<ConsoleCapture> _console;
    std::unique_ptr<FakeLanguageModel> _model;
    std::unique_ptr<ArbEditorScreen> _page;
};

KORDAL_TEST_MAIN(TestArbEditorScreen)
#include "tst_arb_editor_screen.moc"
