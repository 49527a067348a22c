#include "kordal_main_app.h"

#include "app/running_system.h"

#include "l10n/app_localizations.h"
#include "settings/locale_service.h"
#include "settings/screen_settings_service.h"
#include "theme/themed_host.h"
#include "utils/detach.h"
#include "widgets/toast_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QStackedWidget>
#include <QTranslator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString applicationTitle = u"Kordal"_s;

// The first of the supported locales (he_IL, en_US, ar_SA); it stands in for any other language.
const QLocale firstSupportedLocale(QLocale::Hebrew, QLocale::Israel);

} // namespace

KordalMainApp::KordalMainApp(RunningSystem &system, QWidget *parent)
    : QWidget(parent)
    , _settingsService(std::make_shared<ScreenSettingsService>())
    , _pages(new QStackedWidget(this))
    , _mainScreen(
          new MainScreen(system,
                         {
                             .onLocaleChanged = [this](const QLocale &locale) { onLocaleChanged(locale); },
                             .onThemeChanged = [this](AppThemeKey themeKey) { onThemeChanged(themeKey); },
                             .navigator = {.push = [this](QWidget *page) { _pushPage(page); },
                                           .pop = [this](QWidget *page) { _popPage(page); }},
                         },
                         _pages))
    , _themedHost(new ThemedHost(_pages, this))
    , _toastHost(new ToastHost(this)) {
    _pages->setObjectName(u"page_stack"_s);
    _mainScreen->setObjectName(u"main_screen"_s);
    _pages->addWidget(_mainScreen);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_themedHost);
    connect(_mainScreen, &MainScreen::transientMessageRequested, _toastHost,
            [this](const QString &text, std::chrono::milliseconds duration, ToastHost::Variant variant) {
                _toastHost->showMessage(text, variant, duration);
            });
    connect(_mainScreen, &MainScreen::transientActionRequested, _toastHost,
            [this](const QString &text, std::chrono::milliseconds duration, const ToastHost::Action &action) {
                _toastHost->showMessage(text, ToastHost::Variant::plain, duration, action);
            });
    connect(&system, &RunningSystem::appThemeLoaded, this, [this](const QString &stored) {
        _themeFromSystem = true;
        onThemeChanged(AppTheme::fromStorage(stored));
    });
    system.setMainWindow(this);
    _rebuild();
    _loadLocale();
    detach(_loadTheme(), u"KordalMainApp: Error loading theme: "_s);
}

KordalMainApp::~KordalMainApp() = default;

void KordalMainApp::onLocaleChanged(const QLocale &locale) {
    _locale = locale;
    _rebuild();
}

void KordalMainApp::onThemeChanged(AppThemeKey themeKey) {
    _themeKey = themeKey;
    _rebuild();
}

void KordalMainApp::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    emit closed();
}

void KordalMainApp::_loadLocale() {
    onLocaleChanged(LocaleService().getLocale());
}

QCoro::Task<> KordalMainApp::_loadTheme() {
    const QPointer<KordalMainApp> self(this);
    const std::shared_ptr<const ScreenSettingsService> settings = _settingsService;
    const QString stored = co_await settings->getAppTheme();
    if (self && !self->_themeFromSystem)
        self->onThemeChanged(AppTheme::fromStorage(stored));
}

// Direction follows the chosen language; texts fall back to the first supported locale. Setting the
// window's locale sends every page a locale change, on which each re-applies its texts. The theme goes
// to the whole application (palette, style sheet) and puts its background under the page stack.
void KordalMainApp::_rebuild() {
    const QLocale shown = AppLocalizations::isSupported(_locale) ? _locale : firstSupportedLocale;
    AppLocalizations::install(shown);
    _installQtTranslations(shown);
    QApplication::setLayoutDirection(LocaleService::isRTL(_locale) ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(applicationTitle);
    setLocale(shown);
    _themedHost->applyTheme(_themeKey);
}

void KordalMainApp::_pushPage(QWidget *page) {
    _pages->addWidget(page);
    _pages->setCurrentWidget(page);
}

// The page may be inside its own signal, so it goes later; the page under it shows again.
void KordalMainApp::_popPage(QWidget *page) {
    _pages->removeWidget(page);
    page->hide();
    page->deleteLater();
    _pages->setCurrentIndex(_pages->count() - 1);
}

// Qt's catalogue of the language (it brings the catalogues of the modules with it), where the system
// has one.
void KordalMainApp::_installQtTranslations(const QLocale &locale) {
    if (locale.language() == _translatedLanguage)
        return;
    _translatedLanguage = locale.language();
    for (const std::unique_ptr<QTranslator> &translator : _qtTranslators)
        QCoreApplication::removeTranslator(translator.get());
    _qtTranslators.clear();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &catalogue : {u"qt"_s, u"qtbase"_s}) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(locale, catalogue, u"_"_s, folder) && !translator->isEmpty()) {
            QCoreApplication::installTranslator(translator.get());
            _qtTranslators.push_back(std::move(translator));
            return;
        }
    }
}
