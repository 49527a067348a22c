/*
 * Builds the translation editor page, wires its controls and keeps them in step with a handful of
 * state fields. The constructor creates the widgets, reads the saved language, prepares the
 * translation service and then starts the first load; saving, loading and translating run as
 * detached coroutines. _refresh() redraws everything around the editor from the state, while an
 * edit takes the shorter way through _onEditorChanged(). Searching and the unsaved check both read
 * the text through editorText(), a cache that each change of the document marks stale.
 */
#include "arb_editor_screen.h"

#include "database/item_database_service.h"
#include "preferences/preference_store.h"
#include "screens/arb_editor_search.h"
#include "screens/arb_editor_text.h"
#include "translation/ai_translation_service.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/motion.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString ArbEditorScreen::apiKeyName = u"openai_api_key"_s;

namespace {

constexpr int touchTarget = 48;
constexpr int barHeight = 64;
constexpr int iconPixels = 24;
constexpr int editorPixels = 14;
// The values are the page indices in _body: the constructor inserts the pages in this order and
// _refresh() selects by the same numbers.
enum BodyPage { loadingPage, errorPage, editorPage };

void setPixelFont(QWidget *widget, int pixels, bool bold = false) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

QLabel *plainLabel(const QString &text, const QString &name, QWidget *parent, int pixels = 14) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Without this QLabel guesses the format, and an error text or path that looks like markup
    // would be rendered instead of shown as it is.
    label->setTextFormat(Qt::PlainText);
    setPixelFont(label, pixels);
    return label;
}

QLabel *glyphLabel(const IconGlyph &glyph, int pixels, QWidget *parent) {
    auto *label = new QLabel(glyph.text(), parent);
    label->setFont(Icons::font(pixels));
    // The label's text is a character of the icon font, which means nothing when read aloud, so
    // the glyph's name stands in for it.
    label->setAccessibleName(glyph.name);
    return label;
}

// The tooltip doubles as the accessible name, since the button's own text is only a glyph. The
// case button is created with an empty one, which _refreshSearchBar() fills according to the
// current mode.
QToolButton *iconButton(const IconGlyph &icon, const QString &tooltip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(icon.text());
    button->setFont(Icons::font(iconPixels));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setMinimumSize(touchTarget, touchTarget);
    return button;
}

// The part after the first ": " (a path, an English error) isolated left to right, so the right-to-left
// line does not carry its leading "/" to the other end.
QString isolatedDetail(const QString &text) {
    // For "Error: /a/b" the index is 5, so "Error: " stays outside and "/a/b" goes between the
    // isolate marks U+2066 and U+2069. Only the first ": " counts; a text without one comes back
    // unchanged.
    const qsizetype detail = text.indexOf(u": "_s);
    if (detail < 0)
        return text;
    return text.left(detail + 2) + QChar(0x2066) + text.mid(detail + 2) + QChar(0x2069);
}

const QList<QLocale> &editableLanguages() {
    static const QList<QLocale> languages{QLocale(QLocale::Hebrew, QLocale::Israel),
                                          QLocale(QLocale::English, QLocale::UnitedStates),
                                          QLocale(QLocale::Arabic, QLocale::SaudiArabia)};
    return languages;
}

} // namespace

// Members are initialised in the order the header declares them. _body must stay declared before
// _progress and _errorLabel, which take it as their parent.
ArbEditorScreen::ArbEditorScreen(QWidget *parent)
    : QWidget(parent)
    , _currentLanguage(QLocale::Hebrew, QLocale::Israel)
    , _back(new QToolButton(this))
    , _languageButton(new QToolButton(this))
    , _languageMenu(new QMenu(this))
    , _translateButton(
          iconButton(Icons::translate, u"תרגום AI - תרגום לאנגלית וערבית"_s, u"arb_translate"_s, this))
    , _saveButton(iconButton(Icons::save, u"שמור שינויים"_s, u"arb_save"_s, this))
    , _body(new QStackedWidget(this))
    , _progress(new QProgressBar(_body))
    , _errorLabel(plainLabel({}, u"arb_error_text"_s, _body, 16))
    , _infoLabel(plainLabel({}, u"arb_info"_s, this))
    , _lengthLabel(plainLabel({}, u"arb_length"_s, this))
    , _searchField(new QLineEdit(this))
    , _matchCountLabel(plainLabel({}, u"arb_match_count"_s, this))
    , _previousButton(iconButton(Icons::keyboardArrowUp, u"הקודם"_s, u"arb_previous"_s, this))
    , _nextButton(iconButton(Icons::keyboardArrowDown, u"הבא"_s, u"arb_next"_s, this))
    , _caseButton(iconButton(Icons::textFields, {}, u"arb_case"_s, this))
    , _clearButton(iconButton(Icons::close, u"נקה חיפוש"_s, u"arb_clear_search"_s, this))
    , _hintBar(plainLabel(u"לחץ על כפתור התרגום AI בסרגל הכלים לתרגום אוטומטי לאנגלית ולערבית"_s,
                          u"arb_hint"_s, this))
    , _editor(new QPlainTextEdit(this))
    , _unsavedBar(new QWidget(this)) {
    setObjectName(u"arb_editor_screen"_s);
    setAccessibleName(u"עריכת תרגומים (ARB)"_s);
    // The page reads right to left whatever file it shows.
    setLayoutDirection(Qt::RightToLeft);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildAppBar());
    _body->setObjectName(u"arb_body"_s);
    auto *loading = new QWidget(_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    _progress->setObjectName(u"arb_progress"_s);
    // An empty range turns the bar into a busy indicator, as no percentage is known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setAccessibleName(u"טוען"_s);
    _progress->setFixedWidth(240);
    loadingLayout->addWidget(_progress, 0, Qt::AlignCenter);
    _body->insertWidget(loadingPage, loading);
    _body->insertWidget(errorPage, _buildErrorView());
    _body->insertWidget(editorPage, _buildEditorView());
    layout->addWidget(_body, 1);

    // The load comes last, when all widgets exist and the saved language has replaced the Hebrew
    // default.
    _loadLocale();
    _initAiTranslationService();
    _startLoad();
}

ArbEditorScreen::~ArbEditorScreen() = default;

QWidget *ArbEditorScreen::_buildAppBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(u"arb_app_bar"_s);
    bar->setProperty("kordalRole", u"app_bar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(barHeight);
    _back->setObjectName(u"arb_back"_s);
    _back->setToolTip(u"חזרה"_s);
    _back->setAccessibleName(u"חזרה"_s);
    _back->setAutoRaise(true);
    _back->setFixedSize(touchTarget, touchTarget);
    // Back points against the reading direction, which is always right to left here.
    _back->setArrowType(Qt::RightArrow);
    connect(_back, &QToolButton::clicked, this, &ArbEditorScreen::closeRequested);
    auto *title = plainLabel(u"עריכת תרגומים (ARB)"_s, u"arb_title"_s, bar, 20);
    setPixelFont(title, 20, true);

    _languageButton->setObjectName(u"arb_language"_s);
    _languageButton->setToolTip(u"בחר שפה"_s);
    _languageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _languageButton->setAutoRaise(true);
    _languageButton->setMinimumSize(touchTarget, touchTarget);
    setPixelFont(_languageButton, 16);
    // popup(), not the button's own menu mode, which runs a nested event loop.
    connect(_languageButton, &QToolButton::clicked, this, [this] {
        // popup() places the menu's left edge at the given point. Reading right to left, the point
        // is moved left by the menu's width so the right edges meet: a corner at 500 and a menu
        // 180 wide give 320.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        const QPoint corner =
            rightToLeft ? _languageButton->rect().bottomRight() : _languageButton->rect().bottomLeft();
        QPoint at = _languageButton->mapToGlobal(corner);
        if (rightToLeft)
            at.rx() -= _languageMenu->sizeHint().width();
        _languageMenu->popup(at);
    });
    _languageMenu->setObjectName(u"arb_language_menu"_s);
    _languageMenu->setStyleSheet(u"QMenu::item { min-height: %1px; padding: 0 24px; }"_s.arg(touchTarget));
    setPixelFont(_languageMenu, 16);
    // The group is exclusive, so a click moves the check mark at once, before the language has
    // changed; _refresh() sets it again from _currentLanguage.
    auto *group = new QActionGroup(_languageMenu);
    for (const QLocale &language : editableLanguages()) {
        QAction *const entry = _languageMenu->addAction(LocaleService::getLocaleDisplayName(language));
        entry->setObjectName(u"arb_language_"_s + language.name());
        entry->setCheckable(true);
        // The locale name, such as "he_IL", is what _refresh() compares to find the entry to
        // check.
        entry->setData(language.name());
        group->addAction(entry);
        // The lambda holds its own copy of the language, so each entry keeps asking for its own
        // one after the loop has ended.
        connect(entry, &QAction::triggered, this, [this, language] {
            detach(_changeLanguage(language), u"ArbEditorScreen: Error changing language: "_s);
        });
    }
    connect(_translateButton, &QToolButton::clicked, this,
            [this] { detach(_translateWithAi(), u"ArbEditorScreen: Error translating: "_s); });
    connect(_saveButton, &QToolButton::clicked, this, &ArbEditorScreen::_startSave);

    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->addWidget(_back);
    row->addWidget(title, 1);
    row->addWidget(_languageButton);
    row->addWidget(_translateButton);
    row->addWidget(_saveButton);
    return bar;
}

QWidget *ArbEditorScreen::_buildErrorView() {
    auto *view = new QWidget(_body);
    view->setObjectName(u"arb_error"_s);
    auto *icon = glyphLabel(Icons::error, 64, view);
    icon->setStyleSheet(u"color: #d32f2f;"_s);
    _errorLabel->setWordWrap(true);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *retry = new QPushButton(u"נסה שוב"_s, view);
    retry->setObjectName(u"arb_retry"_s);
    retry->setAccessibleName(retry->text());
    retry->setMinimumHeight(touchTarget);
    // Retrying takes the same path as the first load, for whatever language is current.
    connect(retry, &QPushButton::clicked, this, &ArbEditorScreen::_startLoad);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addWidget(_errorLabel);
    layout->addWidget(retry, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

QWidget *ArbEditorScreen::_buildEditorView() {
    auto *view = new QWidget(_body);
    view->setObjectName(u"arb_editor_view"_s);
    auto *info = new QWidget(view);
    info->setObjectName(u"arb_info_bar"_s);
    info->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the tint on the bar itself; a bare background rule would also apply to
    // the labels inside it.
    info->setStyleSheet(u"#arb_info_bar { background: rgba(33, 150, 243, 0.12); }"_s);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 8, 16, 8);
    infoRow->addWidget(_infoLabel, 1);
    infoRow->addWidget(_lengthLabel);
    setPixelFont(_infoLabel, 14, true);

    _hintBar->setWordWrap(true);
    _hintBar->setContentsMargins(16, 8, 16, 8);
    _hintBar->setStyleSheet(u"background: rgba(76, 175, 80, 0.14);"_s);

    _editor->setObjectName(u"arb_editor"_s);
    _editor->setAccessibleName(u"ערוך את קובץ ה-ARB כאן..."_s);
    _editor->setPlaceholderText(u"ערוך את קובץ ה-ARB כאן..."_s);
    QFont mono(u"monospace"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(editorPixels);
    _editor->setFont(mono);
    // Each line of the file stays one line on screen and long entries scroll sideways, so wrapping
    // cannot be mistaken for line breaks in the JSON.
    _editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Keeps an on-screen keyboard from completing words or capitalising them, which would alter
    // case-sensitive keys.
    _editor->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    enableTouchScrolling(_editor);
    // Must be connected before _onEditorChanged: Qt calls slots in connection order, and that
    // method reads editorText(). The other way round it would compare and search the text from
    // before the edit.
    connect(_editor, &QPlainTextEdit::textChanged, this, [this] { _shownTextCurrent = false; });
    connect(_editor, &QPlainTextEdit::textChanged, this, &ArbEditorScreen::_onEditorChanged);

    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(info);
    layout->addWidget(_buildSearchBar(view));
    layout->addWidget(_hintBar);
    auto *editorHolder = new QVBoxLayout;
    editorHolder->setContentsMargins(16, 8, 16, 8);
    editorHolder->addWidget(_editor);
    layout->addLayout(editorHolder, 1);
    layout->addWidget(_buildUnsavedBar(view));
    return view;
}

QWidget *ArbEditorScreen::_buildSearchBar(QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(u"arb_search_bar"_s);
    _searchField->setObjectName(u"arb_search"_s);
    _searchField->setPlaceholderText(u"חפש בטקסט..."_s);
    _searchField->setAccessibleName(u"חפש בטקסט..."_s);
    _searchField->setMinimumHeight(touchTarget);
    setPixelFont(_searchField, 15);
    // Also fires when the code clears the field, so _clearSearch() passes through _performSearch()
    // as well.
    connect(_searchField, &QLineEdit::textChanged, this, &ArbEditorScreen::_performSearch);
    connect(_searchField, &QLineEdit::returnPressed, this, [this] { _navigateSearch(true); });
    connect(_previousButton, &QToolButton::clicked, this, [this] { _navigateSearch(false); });
    connect(_nextButton, &QToolButton::clicked, this, [this] { _navigateSearch(true); });
    connect(_caseButton, &QToolButton::clicked, this, &ArbEditorScreen::_toggleCase);
    connect(_clearButton, &QToolButton::clicked, this, &ArbEditorScreen::_clearSearch);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 4, 16, 4);
    row->addWidget(glyphLabel(Icons::search, iconPixels, bar));
    row->addWidget(_searchField, 1);
    row->addWidget(_matchCountLabel);
    row->addWidget(_previousButton);
    row->addWidget(_nextButton);
    row->addWidget(_caseButton);
    row->addWidget(_clearButton);
    return bar;
}

QWidget *ArbEditorScreen::_buildUnsavedBar(QWidget *parent) {
    // The bar was created as a child of the page; it moves here so that it belongs to the editor
    // view and disappears with it on the loading and error pages.
    _unsavedBar->setParent(parent);
    _unsavedBar->setObjectName(u"arb_unsaved_bar"_s);
    _unsavedBar->setAttribute(Qt::WA_StyledBackground);
    _unsavedBar->setStyleSheet(u"#arb_unsaved_bar { background: rgba(255, 152, 0, 0.16); }"_s);
    auto *icon = glyphLabel(Icons::warning, iconPixels, _unsavedBar);
    icon->setStyleSheet(u"color: #ef6c00;"_s);
    auto *text = plainLabel(u"יש שינויים לא שמורים"_s, u"arb_unsaved_text"_s, _unsavedBar, 15);
    auto *save = new QPushButton(u"שמור"_s, _unsavedBar);
    save->setObjectName(u"arb_unsaved_save"_s);
    save->setAccessibleName(save->text());
    save->setMinimumHeight(touchTarget);
    save->setStyleSheet(u"QPushButton { background: #ff9800; color: white; border: none; border-radius: 4px; "
                        u"padding: 0 24px; }"_s);
    connect(save, &QPushButton::clicked, this, &ArbEditorScreen::_startSave);
    auto *row = new QHBoxLayout(_unsavedBar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(save);
    return _unsavedBar;
}

const QString &ArbEditorScreen::editorText() const {
    // Reading a large document on every call would be costly, so the text is rebuilt only after a
    // change. The returned reference points into the cache and its content is replaced by the
    // first call after the next edit; a caller that needs the text longer has to copy it.
    if (!_shownTextCurrent) {
        // toRawText() keeps no-break spaces, which toPlainText() would turn into ordinary ones.
        // The result must have the same form as _loadedText, or an untouched file would count as
        // changed.
        _shownText = ArbEditorText::shownText(_editor->document()->toRawText());
        _shownTextCurrent = true;
    }
    return _shownText;
}

// The whole view from the state; the editor's text is the widget's own.
void ArbEditorScreen::_refresh() {
    const bool hebrew = _currentLanguage.language() == QLocale::Hebrew;
    const QString name = LocaleService::getLocaleDisplayName(_currentLanguage);
    _languageButton->setText(name);
    _languageButton->setAccessibleName(u"בחר שפה: "_s + name);
    // setChecked() emits toggled but not triggered, so marking the current language here does not
    // start another language change.
    for (QAction *entry : _languageMenu->actions())
        entry->setChecked(entry->data().toString() == _currentLanguage.name());
    // Translation starts from the Hebrew file, so its button and the hint about it appear only for
    // that language.
    _translateButton->setVisible(hebrew);
    _translateButton->setEnabled(!_loading && !_translating);
    _saveButton->setEnabled(!_loading);
    // Loading takes precedence, so an error left from an earlier attempt stays hidden during a
    // retry. The test is whether an error is present, so even an empty message would show the
    // error page.
    _body->setCurrentIndex(_loading ? loadingPage : _errorText ? errorPage : editorPage);
    _errorLabel->setText(isolatedDetail(_errorText.value_or(QString())));
    // The accessible name gets the text without the invisible isolate marks.
    _errorLabel->setAccessibleName(_errorText.value_or(QString()));
    // The part before the first underscore is the language code: "he_IL" gives "he".
    _infoLabel->setText(u"עורך: "_s + name + u" ("_s + _currentLanguage.name().section(u'_', 0, 0) + u')');
    _hintBar->setVisible(hebrew && !_translating);
    _refreshUnsaved();
    _refreshSearchBar(_getSearchMatchesCount(editorText()));
}

void ArbEditorScreen::_refreshUnsaved() {
    _saveButton->setVisible(_unsavedChanges);
    _unsavedBar->setVisible(_unsavedChanges);
}

// The caller passes the count, so _performSearch(), which already has the matches, does not have
// to search a second time.
void ArbEditorScreen::_refreshSearchBar(qsizetype matchCount) {
    const bool searching = !_searchQuery.isEmpty();
    _matchCountLabel->setVisible(searching);
    _matchCountLabel->setText(QString::number(matchCount) + u" תוצאות"_s);
    _matchCountLabel->setAccessibleName(_matchCountLabel->text());
    for (QToolButton *button : {_previousButton, _nextButton, _caseButton, _clearButton})
        button->setVisible(searching);
    // The tooltip names what a click will do, while the icon below shows the mode now in force:
    // with case sensitivity on, the tip offers to ignore case.
    const QString caseTip = _caseSensitive ? u"התעלם מ-case"_s : u"התחשב ב-case"_s;
    _caseButton->setText((_caseSensitive ? Icons::textFormat : Icons::textFields).text());
    _caseButton->setToolTip(caseTip);
    _caseButton->setAccessibleName(caseTip);
}

// Unsaved exactly while the text differs from the loaded one, so undoing every edit clears it again.
void ArbEditorScreen::_onEditorChanged() {
    // While the file is being put in slice by slice the editor holds only part of it, which would
    // differ from _loadedText and raise the unsaved bar. The cache is still marked stale by the
    // other handler.
    if (_fillingEditor)
        return;
    const QString &text = editorText();
    _unsavedChanges = text != _loadedText;
    // The size counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // adds two.
    _lengthLabel->setText(QString::number(text.size()) + u" תווים"_s);
    _refreshUnsaved();
    // Only the count follows an edit. Selecting a match here would move the cursor away while the
    // user types.
    _refreshSearchBar(_getSearchMatchesCount(text));
}

void ArbEditorScreen::_showMessage(const QString &text) {
    emit transientMessageRequested(text, messageDuration);
}

// The saved UI language, Hebrew (Israel) when none is saved.
void ArbEditorScreen::_loadLocale() {
    _currentLanguage = _localeService.getLocale();
}

void ArbEditorScreen::_initAiTranslationService() {
    _translationService = AiTranslationService::create(std::make_shared<ItemDatabaseService>(), nullptr);
    // A failure to read the stored key is logged and the page opens all the same, with a service
    // that has been given no key.
    try {
        const QString key = _storedApiKey();
        if (!key.isEmpty())
            _translationService->setApiKey(key);
    } catch (const std::exception &error) {
        console(u"Error initializing AI translation service: "_s + ::errorText(error));
    }
}

QString ArbEditorScreen::_storedApiKey() const {
    // Read from the store on each call, so a key saved later is picked up; a missing one becomes
    // an empty string.
    return PreferenceStore::instance().getCredential(apiKeyName).value_or(QString());
}

void ArbEditorScreen::_startLoad() {
    detach(_loadArbFile(), u"ArbEditorScreen: Error loading: "_s);
}

void ArbEditorScreen::_startSave() {
    detach(_saveArbFile(), u"ArbEditorScreen: Error saving: "_s);
}

void ArbEditorScreen::_performSearch() {
    const QString query = _searchField->text();
    QList<ArbSearchMatch> matches;
    if (query.isEmpty()) {
        _searchQuery.clear();
        // Back to -1, so the next query selects its first match again.
        _currentMatch = -1;
    } else {
        _searchQuery = query;
        matches = ArbEditorSearch::findMatches(editorText(), query, _caseSensitive);
        // Has to be worked out before _currentMatch is overwritten on the next line. Only a search
        // starting from -1 selects the first match; typing on or switching the case mode later
        // leaves the editor's selection alone.
        const bool selectFirst = !matches.isEmpty() && _currentMatch == -1;
        _currentMatch = ArbEditorSearch::currentAfterSearch(_currentMatch, matches.size());
        if (selectFirst)
            _selectMatch(matches.first().start, matches.first().end);
    }
    _refreshSearchBar(matches.size());
}

void ArbEditorScreen::_navigateSearch(bool forward) {
    if (_searchQuery.isEmpty())
        return;
    // Searched afresh, because edits since the last search may have shifted the positions or
    // removed matches.
    const QList<ArbSearchMatch> matches =
        ArbEditorSearch::findMatches(editorText(), _searchQuery, _caseSensitive);
    if (matches.isEmpty())
        return;
    _currentMatch = ArbEditorSearch::step(_currentMatch, matches.size(), forward);
    // at() requires an index within the list, so step() must return a value from 0 to size - 1;
    // the empty list has been ruled out above.
    const ArbSearchMatch &match = matches.at(_currentMatch);
    _selectMatch(match.start, match.end);
    // Updates the count. _currentMatch is no longer -1 here, so this pass does not jump back to
    // the first match.
    _performSearch();
}

qsizetype ArbEditorScreen::_getSearchMatchesCount(const QString &text) const {
    return ArbEditorSearch::countMatches(text, _searchQuery, _caseSensitive);
}

void ArbEditorScreen::_clearSearch() {
    // Clearing a filled field emits textChanged, which already resets the search; on an empty
    // field nothing is emitted, so the state is reset here in either case.
    _searchField->clear();
    _searchQuery.clear();
    _currentMatch = -1;
    _refreshSearchBar(0);
}

void ArbEditorScreen::_toggleCase() {
    _caseSensitive = !_caseSensitive;
    // The query is unchanged, but the matches and their count depend on the mode, so both are
    // worked out again.
    _performSearch();
}

// Selects the text in the editor and scrolls it into view; the keyboard focus stays where it was.
void ArbEditorScreen::_selectMatch(qsizetype start, qsizetype end) {
    QTextCursor cursor(_editor->document());
    // The offsets come from editorText() but are used as document positions, so shownText() must
    // keep one character for each character of the document, line ends included.
    cursor.setPosition(int(start));
    // The end is exclusive: 10 and 14 select four characters and leave the cursor at 14.
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    // Moving the cursor does not emit textChanged, so the cached text and the unsaved state stay
    // as they are.
    _editor->setTextCursor(cursor);
}
