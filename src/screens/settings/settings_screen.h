#pragma once

#include "screens/page_navigator.h"
#include "screens/settings/models/arb_tool_result.h"
#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/models/printer_form.h"
#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"
#include "screens/settings/models/technician_lock.h"
#include "screens/settings/models/update_section_model.h"
#include "screens/settings/sections/printer_section.h"
#include "screens/settings/sections/sms_sub_tab.h"
#include "theme/app_theme.h"
#include "widgets/toast_host.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DatabaseService;
class DisplaySettingsService;
class LanguagesDataSubTab;
class LanguageFiltersTab;
class LegalSection;
class LogService;
class LogsTab;
class OrderRepository;
class OrdersHistoryWidget;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTabBar;
class QToolButton;
class ScreenSettingsService;
class SettingsTab;
class IntegrationsSubTab;
class SmsTemplateScreen;
class TechnicianTab;
class UpdateService;
struct IntegrationsSwitch;
struct IntegrationsTextField;

// The settings page, opened by the main screen as a full page: an app bar (back, the title, the tab's
// save or delete-logs action), six tabs switched by the tab bar or a fling on the body, and a progress
// indicator until every setting has been read. It holds a copy of every setting it edits and the texts
// of its fields, loads them all at once and saves them all at once. Its own database service (never
// closed here), settings services, order repository and update service are made as it opens.
//
// A save stores nothing until a load has succeeded, so the defaults shown before never overwrite what
// is stored. Each save writes the copies as they stood when it started, one write per settings service,
// so the save started last wins. Leaving (back or Esc) saves, then closes with no result; when that save
// fails the page stays, says so in red, and a second back within ten seconds leaves without saving.
//
// `onSettingsChanged` is run without waiting after every completed save; `onThemeChanged` at once when
// a theme is chosen and after every completed save. The page closes with a result: true after an order
// was restored from its history, none for every other way out.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    using SettingsChanged = std::function<QCoro::Task<>()>;
    using ThemeChanged = std::function<void(AppThemeKey)>;

    enum Tab { generalTab, legalTab, logsTab, historyTab, filtersTab, technicianTab, tabCount };
    static constexpr std::chrono::milliseconds leaveAgainWindow{std::chrono::seconds(10)};

    SettingsScreen(SettingsChanged onSettingsChanged, ThemeChanged onThemeChanged, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // Closes the page with that result; only the first close counts.
    void finish(std::optional<bool> result = std::nullopt);

    const SettingsChanged &onSettingsChanged() const { return _onSettingsChanged; }
    const ThemeChanged &onThemeChanged() const { return _onThemeChanged; }

    // What the page holds and shows.
    const SettingsCopies &copies() const { return _held.copies; }
    const SettingsFieldTexts &fieldTexts() const { return _fields; }
    // What the technician tab's fields edit.
    void setFieldTexts(const SettingsFieldTexts &fields) { _fields = fields; }
    bool isLoading() const { return _loading; }
    // Whether the last load succeeded, so that a save may store the copies.
    bool isLoaded() const { return _loaded; }
    const std::optional<QString> &localAddress() const { return _localAddress; }
    const std::optional<QString> &publicAddress() const { return _publicAddress; }
    const QString &currentVersion() const { return _currentVersion; }
    int currentTab() const;
    const TechnicianLock &technicianLock() const { return _technicianLock; }
    const UpdateSectionState &updateState() const { return _updates; }

    // The user asks to leave (back control, Esc, the platform's back).
    void requestBack();

    // Where the page puts the pages it opens (the SMS template page, the translation-file editor);
    // without one they do not open.
    void setNavigator(PageNavigator navigator) { _navigator = std::move(navigator); }
    bool isSendingTestSms() const { return _isSendingTestSms; }

signals:
    void finished(std::optional<bool> result);
    // A short message for the main window's toast host, shown for the given time.
    void transientMessageRequested(const QString &text, std::chrono::milliseconds duration,
                                   ToastHost::Variant variant = ToastHost::Variant::plain);
    // A short message that carries an action: a tap on it runs the action and takes the message away.
    void transientActionRequested(const QString &text, std::chrono::milliseconds duration,
                                  const ToastHost::Action &action);
    // After each load (true when it succeeded) and each save (true when it stored the copies).
    void loadEnded(bool loaded);
    void saveEnded(bool saved);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The maintenance tools work on the page's own services, reload its settings and show its messages.
    friend class MaintenanceSection;
    struct Services;

    QWidget *_buildAppBar();
    QWidget *_buildBody();
    void _refresh();
    void _refreshActions();
    void _showHistory();
    void _showMessage(const QString &text, std::chrono::milliseconds duration = ToastHost::defaultDuration,
                      ToastHost::Variant variant = ToastHost::Variant::plain);
    void _flingTo(int step);

    // The handlers of the tabs: keep the new copies for the next save, or keep them and save at once.
    void _keepForNextSave(const SettingsCopies &copies);
    void _keepAndSave(const SettingsCopies &copies);
    void _storeEdit(const SettingsCopies &copies, SettingsWrite write);
    void _pickTheme(AppThemeKey key);
    void _copyToClipboard(const QString &text, const QString &message);

    // The technician tab: its lock, its handlers and the update section's actions
    // (settings_screen_technician.cpp).
    TechnicianTab *_buildTechnicianTab();
    QWidget *_buildMaintenanceSubTab();
    void _connectIntegrations(IntegrationsSubTab *integrations);
    void _unlockTechnicianSettings();
    void _lockTechnicianSettings();
    void _toggleTechnicianSwitch(const IntegrationsSwitch &control, bool on);
    void _chooseStatusMode(const QString &mode);
    void _typeTechnicianText(const IntegrationsTextField &control, const QString &text);
    QCoro::Task<> _applyFullscreenBorderless(bool on);
    void _changeUpdateServerUrl(const QString &text);
    QCoro::Task<> _checkForUpdates();
    QCoro::Task<> _installUpdate();
    UpdateSectionView _updateSectionView() const;

    // Loading and saving (settings_screen_storage.cpp).
    QCoro::Task<> _initializeServices();
    QCoro::Task<> _loadSettings();
    QCoro::Task<> _loadIpAddresses();
    QCoro::Task<bool> _saveSettings();
    QCoro::Task<> _saveSettingsOnClose();
    QCoro::Task<> _saveFromButton();
    QCoro::Task<> _deleteLogs();

    // The printer section (settings_screen_printing.cpp).
    PrinterSectionView _printerSectionView() const;
    void _connectPrinterSection(PrinterSection *section);
    QCoro::Task<> _testPrint();
    QCoro::Task<> _diagnosisPrint();
    QCoro::Task<> _print(PrinterForm::PrintKind kind);
    void _setPrinting(PrinterForm::PrintKind kind, bool printing);

    // The SMS sub-tab and the template page it opens (settings_screen_sms.cpp).
    SmsSubTabView _smsSubTabView() const;
    void _connectSmsSubTab(SmsSubTab *subTab);
    QCoro::Task<> _sendTestSms();
    void _openSmsTemplate();
    QCoro::Task<> _afterSmsTemplateClosed();
    // The Languages & Data sub-tab (settings_screen_languages.cpp). Each handler shows its own dialogs
    // over the window and its outcome in one message; one whose page goes during a wait ends silently.
    void _connectLanguagesDataSubTab(LanguagesDataSubTab *subTab);
    void _openArbEditor();
    QCoro::Task<> _syncLanguagesFromCloud();
    QCoro::Task<> _fixArbFiles();
    QCoro::Task<> _fixArabicEncoding();
    using ArbTool = std::function<QCoro::Task<OrderedMap<QString>>()>;
    QCoro::Task<> _runArbTool(ArbToolResult::Texts texts, ArbTool tool);
    QCoro::Task<> _translateExistingArbKeys();
    QCoro::Task<> _exportArbFiles();
    QCoro::Task<> _showItemsTable();
    QCoro::Task<> _showPrintersTable();

    const SettingsChanged _onSettingsChanged;
    const ThemeChanged _onThemeChanged;
    const std::shared_ptr<Services> _services;
    bool _finished = false;
    bool _loading = true;
    bool _loaded = false;
    bool _leaving = false;
    // Set when a save on leaving failed: a second back before it leaves without saving.
    std::optional<QDeadlineTimer> _leaveAgainUntil;
    SettingsHeldValues _held;
    SettingsFieldTexts _fields;
    std::optional<QString> _localAddress;
    std::optional<QString> _publicAddress;
    QString _currentVersion = QStringLiteral("1.0.0");
    TechnicianLock _technicianLock;
    UpdateSectionState _updates;
    std::optional<QPoint> _flingStart;
    bool _isTestPrinting = false;
    bool _isDiagnosisPrinting = false;
    std::optional<QString> _printStatus;
    bool _isSendingTestSms = false;
    PageNavigator _navigator;
    QPointer<SmsTemplateScreen> _smsTemplatePage;

    QWidget *const _appBar;
    QToolButton *const _back;
    QLabel *const _title;
    QToolButton *const _save;
    QToolButton *const _deleteLogsButton;
    QTabBar *const _tabs;
    QStackedWidget *const _body;
    QProgressBar *const _progress;
    QStackedWidget *const _tabBodies;
    SettingsTab *const _generalTab;
    QStackedWidget *const _historyTab;
    TechnicianTab *_technicianTab = nullptr;
    LegalSection *const _legalTab;
    LogsTab *const _logsTab;
    LanguageFiltersTab *const _filtersTab;
    // Made each time the history tab is shown, once the repository stands; gone when another tab is.
    OrdersHistoryWidget *_history = nullptr;
};
