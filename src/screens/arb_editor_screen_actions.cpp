// Loading, saving and translating of the translation-file editor.

#include "arb_editor_screen.h"

#include "arb/arb_document.h"
#include "preferences/preference_store.h"
#include "screens/arb_editor_text.h"
#include "translation/ai_translation_service.h"
#include "translation/arb_key_validator.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "widgets/awaitable_dialog.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTextCursor>

#include <QCoroTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One turn of filling the editor inserts slices of this many units until this much time has gone.
constexpr qsizetype sliceUnits = 4096;
// The clock is read before each slice, so a turn can overrun the budget by the time of one insert.
constexpr qint64 turnBudgetMs = 4;
const QString vendorKeyPage = u"https://platform.openai.com/api-keys"_s;

// A file that is not there is a result of its own, not an exception, so the page can tell it from
// a failed read. The text is then empty.
struct LoadedFile {
    bool missing = false;
    QString text;
};

// What a save's job did: a refusal of the text, or the written text and how many entries the key
// filter dropped or merged.
struct SavedFile {
    // When set, nothing was written and the other two fields keep their defaults.
    std::optional<QString> formatError;
    qsizetype droppedKeys = 0;
    QString written;
};

// The part of the locale's name before the underscore: "he_IL" gives "he", which picks the file to
// load or save.
QString languageCode(const QLocale &locale) {
    return locale.name().section(u'_', 0, 0);
}

// An error text as the page shows it: the key never, should any layer below have let it through.
QString withoutSecret(QString text, const QString &secret) {
    // Replacing an empty string would put the mask around every character of the text, so a
    // missing key leaves it alone.
    if (!secret.isEmpty())
        text.replace(secret, u"***"_s);
    return text;
}

// Plain text keeps QLabel from reading markup into a line. The parent owns the label, so callers
// need not delete it.
QLabel *dialogLine(const QString &text, int pixels, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

} // namespace

// Each call takes a new generation number and so overtakes the loads before it. After every wait
// the page must still exist and the number must still be the latest: if load 5 resumes once load 6
// has begun, it leaves without touching _loading or emitting loadEnded, since both now belong to
// load 6.
QCoro::Task<> ArbEditorScreen::_loadArbFile() {
    const QPointer<ArbEditorScreen> self(this);
    const int generation = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _refresh();
    const QString path = TranslationPaths::itemFile(languageCode(_currentLanguage));
    // The job holds a copy of the path and nothing of the page, which may be gone before the job
    // ends.
    auto read = [path] {
        LoadedFile file;
        file.missing = !TranslationFileStore::fileExists(path);
        if (!file.missing)
            file.text = QString::fromUtf8(ArbDocumentCodec::decodeUtf8(
                TranslationFileStore::readBytes(path),
                u"ArbEditorScreen: UTF-8 decode failed, trying with allowMalformed: "_s));
        return file;
    };
    // Stays empty when the read throws, so neither branch below runs and the error text set in the
    // handler stands.
    std::optional<LoadedFile> file;
    try {
        file = co_await TranslationFileStore::instance().run(read);
    } catch (const std::exception &error) {
        // The handler also runs after a wait: an overtaken load must not put its error over the
        // newer load's page.
        if (self && generation == _loadGeneration)
            _errorText = u"שגיאה בטעינת קובץ ARB: "_s + ::errorText(error);
    }
    if (!self || generation != _loadGeneration)
        co_return;
    if (file && file->missing)
        _errorText = u"קובץ ARB לא נמצא: "_s + path;
    // A missing or unreadable file skips this block, so the editor keeps its earlier text and
    // _loadedText still matches it.
    if (file && !file->missing) {
        const bool filled = co_await _fillEditor(std::move(file->text));
        if (!filled || !self || generation != _loadGeneration)
            co_return;
        _loadedText = editorText();
        // Cleared after the fill, because the fill's closing _onEditorChanged ran while
        // _loadedText still held the earlier reference.
        _unsavedChanges = false;
    }
    _loading = false;
    _refresh();
    emit loadEnded();
}

// Undo stays off while filling: the history of a whole file would be the first edit to undo. The text
// read back from the widget becomes the reference, so line ends the widget unifies ("\r\n") do not count
// as edits.
QCoro::Task<bool> ArbEditorScreen::_fillEditor(QString text) {
    // Gives false when the page went away or a newer fill began. The caller must then leave the
    // page's state alone, as the editor holds another fill's text or none.
    const QPointer<ArbEditorScreen> self(this);
    // Counted apart from loads, because a save refills the editor too without starting a load.
    const int fill = ++_fillGeneration;
    // Stays set across the waits between turns. An overtaken fill does not reset it, since the
    // newer one still needs it.
    _fillingEditor = true;
    _editor->setUndoRedoEnabled(false);
    _editor->clear();
    // A cursor of its own keeps the insert position at the end of what was filled, wherever the
    // widget's visible cursor is moved between turns.
    QTextCursor cursor(_editor->document());
    for (qsizetype from = 0; from < text.size();) {
        QElapsedTimer turn;
        turn.start();
        while (from < text.size() && turn.elapsed() < turnBudgetMs) {
            // With 10000 units and no line feed the slices end at 4096, 8192 and 10000. Each end
            // lies beyond its start, so the loop ends.
            const qsizetype end = ArbEditorText::sliceEnd(text, from, sliceUnits);
            cursor.insertText(text.sliced(from, end - from));
            from = end;
        }
        if (from < text.size()) {
            // Gives the event loop a turn, so painting and input go on during a large file. A text
            // that fits into one turn never waits here.
            co_await QCoro::sleepFor(0ms);
            if (!self || fill != _fillGeneration)
                co_return false;
        }
    }
    _editor->setUndoRedoEnabled(true);
    // Brings the view to the top of the file.
    _editor->moveCursor(QTextCursor::Start);
    _fillingEditor = false;
    // Called once for the whole text, after _fillingEditor is off again.
    _onEditorChanged();
    co_return true;
}

// Works on the text and language of the moment it is called. Parsing, filtering and writing form
// one job of the file store; the page is touched again after that job ends, and the editor only if
// no load began meanwhile.
QCoro::Task<> ArbEditorScreen::_saveArbFile() {
    const QPointer<ArbEditorScreen> self(this);
    // Read without being advanced: a save does not overtake a load, but it can tell that one has
    // begun.
    const int generation = _loadGeneration;
    const QString shown = editorText();
    const QString path = TranslationPaths::itemFile(languageCode(_currentLanguage));
    auto save = [path, text = shown.trimmed().toUtf8()] {
        SavedFile saved;
        ArbDocument document;
        // Caught inside the job so that broken JSON comes back as a refusal with its own message.
        // Returning here, before the write, leaves the file on disk as it was. Other exceptions
        // pass on to the handler around the wait.
        try {
            document = ArbDocumentCodec::parse(text);
        } catch (const FormatError &error) {
            saved.formatError = error.text();
            return saved;
        }
        const ArbDocument filtered = ArbKeyValidator::filterAndNormalizeKeys(document);
        // Compares entry counts: 10 entries parsed and 8 kept give 2.
        saved.droppedKeys = document.size() - filtered.size();
        const QByteArray bytes = ArbDocumentCodec::writeIndented(filtered);
        TranslationFileStore::writeBytes(path, bytes);
        saved.written = QString::fromUtf8(bytes);
        return saved;
    };
    std::optional<SavedFile> saved;
    try {
        saved = co_await TranslationFileStore::instance().run(save);
    } catch (const std::exception &error) {
        if (self)
            _showMessage(u"שגיאה בשמירת קובץ ARB: "_s + ::errorText(error));
    }
    // The failure's message is already shown; saveEnded is still emitted so that listeners are not
    // left waiting.
    if (!self || !saved) {
        if (self)
            emit saveEnded();
        co_return;
    }
    if (saved->formatError) {
        _showMessage(u"שגיאה: הקובץ אינו JSON תקין: "_s + *saved->formatError);
        emit saveEnded();
        co_return;
    }
    if (saved->droppedKeys > 0)
        _showMessage(u"אזהרה: "_s + QString::number(saved->droppedKeys) +
                     u" מפתחות לא תקינים הוסרו או תוקנו בקובץ"_s);
    // A load begun meanwhile shows another file (or this one anew): the written text is not this editor's.
    if (generation == _loadGeneration) {
        bool current = true;
        // Filtering and indenting can change the text, so the editor is refilled with what is on
        // disk. Equal text skips the refill and keeps the undo history.
        if (saved->written != editorText()) {
            _loading = true;
            _refresh();
            // False when another fill took over; _loading is then left to that one.
            current = co_await _fillEditor(saved->written);
            if (!self)
                co_return;
        }
        if (current && generation == _loadGeneration) {
            _loading = false;
            _loadedText = editorText();
            _unsavedChanges = false;
            _refresh();
        }
    }
    _showMessage(u"קובץ ARB נשמר בהצלחה"_s);
    emit saveEnded();
}

// Whatever the answer and the save's outcome, the chosen language's file is loaded next.
QCoro::Task<> ArbEditorScreen::_changeLanguage(QLocale language) {
    const QPointer<ArbEditorScreen> self(this);
    if (_unsavedChanges) {
        const AwaitableDialog::Texts question{.title = u"יש שינויים לא שמורים"_s,
                                              .text = u"האם לשמור את השינויים לפני מעבר לשפה אחרת?"_s,
                                              .rejectText = u"ביטול"_s,
                                              .acceptText = u"שמור"_s};
        const bool save = co_await _ask(question, u"arb_switch_dialog"_s);
        if (!self)
            co_return;
        if (save) {
            co_await _saveArbFile();
            if (!self)
                co_return;
        }
    }
    // Set after the save, which takes its path from _currentLanguage: set earlier, the old
    // language's text would go into the new language's file.
    _currentLanguage = language;
    _unsavedChanges = false;
    co_await _loadArbFile();
}

// Touches nothing of the page after the answer, which may come after the page has gone.
QCoro::Task<bool> ArbEditorScreen::_ask(AwaitableDialog::Texts texts, QString name) {
    // The dialog is a child of the page and goes with it, possibly during the wait, hence the
    // guarded pointer.
    const QPointer<AwaitableDialog> dialog(new AwaitableDialog(texts, this));
    dialog->setObjectName(name);
    const bool accepted = co_await dialog->ask();
    // Deletion is left to the event loop, as this coroutine may have been resumed from within the
    // dialog's own code.
    if (dialog)
        dialog->deleteLater();
    co_return accepted;
}

// Passes three gates before a run starts: a service, a stored key and the user's consent.
// Declining a question ends it without a message.
QCoro::Task<> ArbEditorScreen::_translateWithAi() {
    const QPointer<ArbEditorScreen> self(this);
    if (!_translationService) {
        _showMessage(u"שירות תרגום AI לא זמין"_s);
        co_return;
    }
    QString key = _storedApiKey();
    if (key.isEmpty()) {
        const AwaitableDialog::Texts missingKey{.title = u"מפתח API חסר"_s,
                                                .text = u"נדרש מפתח API של OpenAI. האם להזין כעת?"_s,
                                                .rejectText = u"ביטול"_s,
                                                .acceptText = u"הזן מפתח"_s};
        const bool enter = co_await _ask(missingKey, u"arb_missing_key_dialog"_s);
        if (!self || !enter)
            co_return;
        co_await _showApiKeyDialog();
        if (!self)
            co_return;
        // The key dialog returns no result, so the store is asked again: still empty means it was
        // cancelled or the key could not be saved.
        key = _storedApiKey();
        if (key.isEmpty())
            co_return;
    }
    _translationService->setApiKey(key);
    const AwaitableDialog::Texts question{
        .title = u"תרגום AI"_s,
        .text = u"האם לתרגם את כל המפתחות מקובץ העברית לאנגלית ולערבית?\n\n"
                u"המערכת תבדוק תחילה אם יש פריטים חסרים במסד הנתונים ותוסיף אותם אוטומטית לקובץ העברית.\n\n"
                u"לאחר מכן תתרגם את כל הפריטים לאנגלית ולערבית.\n\n"
                u"פעולה זו תיצור/תעדכן את קבצי app_en.arb ו-app_ar.arb.\n\n"
                u"פעולה זו עשויה לקחת כמה דקות."_s,
        .rejectText = u"ביטול"_s,
        .acceptText = u"תרגם"_s};
    const bool go = co_await _ask(question, u"arb_translate_dialog"_s);
    if (!self || !go)
        co_return;
    co_await _runTranslation();
}

// One run with its progress dialog, which neither a press beside it nor Esc closes. The service is held
// here, so a page closed meanwhile lets the run end, without more.
QCoro::Task<> ArbEditorScreen::_runTranslation() {
    const QPointer<ArbEditorScreen> self(this);
    const std::shared_ptr<AiTranslationService> service = _translationService;
    // Copied before the run, so an error can be masked even when the page has gone by then.
    const QString secret = service->apiKey().value_or(QString());
    _translating = true;
    _refresh();
    const QPointer<AwaitableDialog> progress(new AwaitableDialog({}, this, false));
    progress->setObjectName(u"arb_progress_dialog"_s);
    progress->setAccessibleName(u"מתרגם באמצעות AI..."_s);
    auto *indicator = new QProgressBar(progress);
    // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator, as the run
    // reports no progress.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setAccessibleName(u"מתרגם"_s);
    progress->addContent(indicator);
    for (const QString &line :
         {u"בודק פריטים חסרים..."_s, u"מתרגם באמצעות AI..."_s, u"זה עשוי לקחת כמה דקות"_s})
        progress->addContent(dialogLine(line, 16, progress));
    progress->addContent(dialogLine(u"התרגום מתבצע בחלקים קטנים כדי למנוע timeout"_s, 12, progress));
    progress->open();
    // Captures the guarded pointer and not the page, and does nothing once the dialog is gone.
    auto closeProgress = [progress] {
        if (progress)
            progress->deleteLater();
    };
    std::optional<QString> failure;
    try {
        // If the page closes during this wait, the results are dropped before the files are
        // updated.
        const TranslatedArbEntries result = co_await service->translateHebrewArbToAllLanguages();
        if (!self)
            co_return;
        closeProgress();
        if (result.en.isEmpty() && result.ar.isEmpty()) {
            _showMessage(u"לא נמצאו פריטים בעברית לתרגום"_s);
        } else {
            // Arabic comes first in this call.
            co_await service->updateArbFilesFromHebrew(result.ar, result.en);
            if (!self)
                co_return;
            // With 12 English and 10 Arabic entries the message reports 22, then each count.
            const qsizetype english = result.en.size();
            const qsizetype arabic = result.ar.size();
            _showMessage(u"תרגום הושלם בהצלחה! נוספו "_s + QString::number(english + arabic) +
                         u" תרגומים ("_s + QString::number(english) + u" לאנגלית, "_s +
                         QString::number(arabic) + u" לערבית)"_s);
        }
    } catch (const std::exception &error) {
        failure = withoutSecret(::errorText(error), secret);
    }
    if (failure) {
        // Logged before the page is checked, so a failure leaves a trace even after the page has
        // closed. The text is already masked.
        console(u"AI Translation error: "_s + *failure);
        if (!self)
            co_return;
        closeProgress();
        _showMessage(u"שגיאה בתרגום: "_s + *failure);
    }
    // Reached after success, an empty result and failure alike, so the page does not stay in its
    // translating state.
    _translating = false;
    _refresh();
    // The run's sync may have added Hebrew entries to the file; edits in the editor stay as they are.
    if (!_unsavedChanges && _currentLanguage.language() == QLocale::Hebrew)
        _startLoad();
    emit translationEnded();
}

// Hands its outcome on through the preference store and the service. It needs a service to be set,
// which _translateWithAi checks before calling.
QCoro::Task<> ArbEditorScreen::_showApiKeyDialog() {
    const QPointer<ArbEditorScreen> self(this);
    const QPointer<AwaitableDialog> dialog(new AwaitableDialog(
        {.title = u"הזן מפתח API של OpenAI"_s, .text = {}, .rejectText = u"ביטול"_s, .acceptText = u"שמור"_s},
        this));
    dialog->setObjectName(u"arb_key_dialog"_s);
    auto *help =
        dialogLine(u"נדרש מפתח API מ-OpenAI לתרגום. ניתן לקבל מפתח ב-"_s + vendorKeyPage, 12, dialog);
    // Replaces the centring of dialogLine; leading alignment follows the layout direction, so
    // right-to-left text starts at the right.
    help->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto *label = dialogLine(u"מפתח API"_s, 14, dialog);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto *field = new QLineEdit(_storedApiKey(), dialog);
    field->setObjectName(u"arb_key_field"_s);
    field->setAccessibleName(u"מפתח API"_s);
    field->setPlaceholderText(u"sk-..."_s);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->setMinimumHeight(48);
    field->setStyleSheet(u"QLineEdit { lineedit-password-character: 8226; border: 1px solid #9e9e9e; "
                         u"border-radius: 4px; padding: 0 12px; }"_s);
    label->setBuddy(field);
    dialog->addContent(help);
    dialog->addContent(label);
    dialog->addContent(field);
    dialog->setMinimumWidth(600);
    const bool accepted = co_await dialog->ask();
    // The field belongs to the dialog, so it is read only while the dialog exists, and before its
    // deletion is scheduled.
    const QString key = dialog ? field->text().trimmed() : QString();
    if (dialog)
        dialog->deleteLater();
    // Confirming an empty field counts as cancelling: the stored key stays.
    if (!self || !accepted || key.isEmpty())
        co_return;
    try {
        // Stored first: if this throws, the service keeps the key it had.
        co_await PreferenceStore::instance().setCredential(apiKeyName, key);
    } catch (const std::exception &error) {
        if (self)
            _showMessage(u"שגיאה בשמירת מפתח API: "_s + withoutSecret(::errorText(error), key));
        co_return;
    }
    if (!self)
        co_return;
    _translationService->setApiKey(key);
    _showMessage(u"מפתח API נשמר"_s);
}
