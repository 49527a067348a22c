#pragma once

#include "settings/locale_service.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/toast_host.h"

#include <QCoroTask>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AiTranslationService;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The page on which a technician edits one item translation file ("lib/l10n/items/app_<code>.arb") as
// raw JSON text: Hebrew, English or Arabic, starting from the saved UI language. It searches in the
// text, saves it back after checking that it is a JSON object with valid keys, and on the Hebrew file
// starts the language model's translation of every Hebrew entry into English and Arabic. Its texts are
// Hebrew and it reads right to left whatever file it shows.
//
// The page saves exactly the text shown (no-break spaces and line breaks inside a line included), and
// fills its editor in slices of a few milliseconds behind the progress indicator, so a file of
// thousands of keys never holds the event loop. Leaving asks nothing: unsaved edits are dropped. Its
// opener deletes it at closeRequested() and shows its messages.
class ArbEditorScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds messageDuration = ToastHost::defaultDuration;
    // The name of the stored language-model key.
    static const QString apiKeyName;

    explicit ArbEditorScreen(QWidget *parent = nullptr);
    ~ArbEditorScreen() override;

    const QLocale &currentLanguage() const { return _currentLanguage; }
    bool isLoading() const { return _loading; }
    bool hasUnsavedChanges() const { return _unsavedChanges; }
    bool isTranslating() const { return _translating; }
    const std::optional<QString> &loadError() const { return _errorText; }
    // The text as last loaded or saved, and the text the editor shows, in the same form.
    const QString &loadedText() const { return _loadedText; }
    // Read from the widget once per change.
    const QString &editorText() const;
    const QString &searchQuery() const { return _searchQuery; }
    int currentMatch() const { return _currentMatch; }
    bool isCaseSensitive() const { return _caseSensitive; }
    const std::shared_ptr<AiTranslationService> &translationService() const { return _translationService; }

signals:
    // The user asks to leave (the back control).
    void closeRequested();
    // A short message for the opener's toast host, shown for the given time.
    void transientMessageRequested(const QString &text, std::chrono::milliseconds duration,
                                   ToastHost::Variant variant = ToastHost::Variant::plain);
    // After each load (the error view or the filled editor) and after each save's end.
    void loadEnded();
    void saveEnded();
    void translationEnded();

private:
    QWidget *_buildAppBar();
    QWidget *_buildErrorView();
    QWidget *_buildEditorView();
    QWidget *_buildSearchBar(QWidget *parent);
    QWidget *_buildUnsavedBar(QWidget *parent);
    void _refresh();
    void _refreshSearchBar(qsizetype matchCount);
    void _refreshUnsaved();
    void _onEditorChanged();
    void _showMessage(const QString &text);

    void _loadLocale();
    void _initAiTranslationService();
    void _performSearch();
    void _navigateSearch(bool forward);
    qsizetype _getSearchMatchesCount(const QString &text) const;
    void _clearSearch();
    void _toggleCase();
    void _selectMatch(qsizetype start, qsizetype end);

    // Loading, saving and translating (arb_editor_screen_actions.cpp).
    QCoro::Task<> _loadArbFile();
    // Puts the text into the editor a slice per turn; false when the page went or a newer fill began.
    QCoro::Task<bool> _fillEditor(QString text);
    QCoro::Task<> _saveArbFile();
    QCoro::Task<> _changeLanguage(QLocale language);
    QCoro::Task<> _translateWithAi();
    QCoro::Task<> _runTranslation();
    QCoro::Task<> _showApiKeyDialog();
    // Asks the question in a dialog of that name, which goes once answered.
    QCoro::Task<bool> _ask(AwaitableDialog::Texts texts, QString name);
    void _startSave();
    void _startLoad();
    QString _storedApiKey() const;

    QLocale _currentLanguage;
    LocaleService _localeService;
    QString _loadedText;
    bool _loading = true;
    bool _unsavedChanges = false;
    bool _translating = false;
    bool _fillingEditor = false;
    mutable QString _shownText;
    mutable bool _shownTextCurrent = false;
    std::optional<QString> _errorText;
    std::shared_ptr<AiTranslationService> _translationService;
    QString _searchQuery;
    int _currentMatch = -1;
    bool _caseSensitive = false;
    // Count loads and fills: a load or a save that a newer load replaced leaves the editor alone, and a
    // fill that a newer one replaced stops.
    int _loadGeneration = 0;
    int _fillGeneration = 0;

    QToolButton *const _back;
    QToolButton *const _languageButton;
    QMenu *const _languageMenu;
    QToolButton *const _translateButton;
    QToolButton *const _saveButton;
    QStackedWidget *const _body;
    QProgressBar *const _progress;
    QLabel *const _errorLabel;
    QLabel *const _infoLabel;
    QLabel *const _lengthLabel;
    QLineEdit *const _searchField;
    QLabel *const _matchCountLabel;
    QToolButton *const _previousButton;
    QToolButton *const _nextButton;
    QToolButton *const _caseButton;
    QToolButton *const _clearButton;
    QLabel *const _hintBar;
    QPlainTextEdit *const _editor;
    QWidget *const _unsavedBar;
};
