// The Languages & Data sub-tab's handlers: the translation-file editor, the translation-file tools, the
// translation of the existing Hebrew keys, the export of the translation files and the two database
// tables.

#include "settings_screen.h"

#include "database/item_database_service.h"
#include "database/printer_database_service.h"
#include "screens/arb_editor_screen.h"
#include "screens/settings/models/arb_export.h"
#include "screens/settings/models/data_table_model.h"
#include "screens/settings/sections/languages_data_dialogs.h"
#include "screens/settings/sections/languages_data_sub_tab.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen_services.h"
#include "translation/ai_translation_service.h"
#include "translation/arb_file_fixer.h"
#include "translation/arb_sync_service.h"
#include "translation/translation_file_store.h"
#include "translation/translation_paths.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

using RowsLoad = std::function<QCoro::Task<QList<Json>>()>;

// Each read on a service of its own; both give an empty list for their own failures.
QCoro::Task<QList<Json>> firstCatalogueItems() {
    ItemDatabaseService items;
    co_return co_await items.getItemsPaginated(30);
}

QCoro::Task<QList<Json>> allPrinters() {
    PrinterDatabaseService printers;
    co_return co_await printers.getAllPrinters();
}

// Loads the rows under the progress dialog and shows them in the table dialog. Gives the failure's
// message; none when the table was shown or the page has gone.
QCoro::Task<std::optional<QString>> showTableOf(QPointer<SettingsScreen> page,
                                                LanguagesDataDialogs::TableTexts texts,
                                                QList<DataTableModel::Column> columns, RowsLoad load) {
    LanguagesDataDialogs::Progress progress(texts.progress, page->window());
    std::optional<QList<Json>> rows;
    QString failure;
    try {
        rows = co_await load();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!page)
        co_return std::nullopt;
    progress.close();
    if (!rows)
        co_return texts.failurePrefix + failure;
    LanguagesDataDialogs::showTable(texts, columns, std::move(*rows), page->window());
    co_return std::nullopt;
}

} // namespace

void SettingsScreen::_connectLanguagesDataSubTab(LanguagesDataSubTab *subTab) {
    connect(subTab, &LanguagesDataSubTab::editTranslationsRequested, this, &SettingsScreen::_openArbEditor);
    connect(subTab, &LanguagesDataSubTab::syncLanguagesRequested, this, [this] {
        detach(_syncLanguagesFromCloud(), u"SettingsScreen: Error syncing the translation files: "_s);
    });
    connect(subTab, &LanguagesDataSubTab::fixArbFilesRequested, this,
            [this] { detach(_fixArbFiles(), u"SettingsScreen: Error repairing the translation files: "_s); });
    connect(subTab, &LanguagesDataSubTab::translateKeysRequested, this, [this] {
        detach(_translateExistingArbKeys(), u"SettingsScreen: Error translating the existing keys: "_s);
    });
    connect(subTab, &LanguagesDataSubTab::fixArabicEncodingRequested, this,
            [this] { detach(_fixArabicEncoding(), u"SettingsScreen: Error repairing the Arabic file: "_s); });
    connect(subTab, &LanguagesDataSubTab::exportRequested, this, [this] {
        detach(_exportArbFiles(), u"SettingsScreen: Error exporting the translation files: "_s);
    });
    connect(subTab, &LanguagesDataSubTab::itemsTableRequested, this,
            [this] { detach(_showItemsTable(), u"SettingsScreen: Error showing the items: "_s); });
    connect(subTab, &LanguagesDataSubTab::printersTableRequested, this,
            [this] { detach(_showPrintersTable(), u"SettingsScreen: Error showing the printers: "_s); });
}

// The editor over this page, its messages in the window's; it goes, and this page shows again, when it
// asks to leave. Nothing here is refreshed after it.
void SettingsScreen::_openArbEditor() {
    if (!_navigator.push || !_navigator.pop)
        return;
    auto *editor = new ArbEditorScreen;
    connect(editor, &ArbEditorScreen::transientMessageRequested, this,
            &SettingsScreen::transientMessageRequested);
    connect(editor, &ArbEditorScreen::closeRequested, editor,
            [pop = _navigator.pop, editor] { pop(editor); });
    _navigator.push(editor);
}

// Only a "yes" downloads.
QCoro::Task<> SettingsScreen::_syncLanguagesFromCloud() {
    const QPointer<SettingsScreen> self(this);
    const bool confirmed = co_await LanguagesDataDialogs::confirmDownload(window());
    if (!confirmed || !self)
        co_return;
    const ArbTool tool = &ArbSyncService::syncArbFilesFromCloud;
    co_await _runArbTool(ArbToolResult::download(), tool);
}

QCoro::Task<> SettingsScreen::_fixArbFiles() {
    const ArbTool tool = &ArbFileFixer::fixAllArbFiles;
    co_await _runArbTool(ArbToolResult::repair(), tool);
}

QCoro::Task<> SettingsScreen::_fixArabicEncoding() {
    const ArbTool tool = &ArbSyncService::fixArabicArbEncoding;
    co_await _runArbTool(ArbToolResult::arabicRepair(), tool);
}

// The tools report single files' failures as statuses (red rows); a failure of the tool itself is the
// page's message.
QCoro::Task<> SettingsScreen::_runArbTool(ArbToolResult::Texts texts, ArbTool tool) {
    const QPointer<SettingsScreen> self(this);
    LanguagesDataDialogs::Progress progress(texts.progress, window());
    std::optional<OrderedMap<QString>> statuses;
    QString failure;
    try {
        statuses = co_await tool();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    progress.close();
    if (statuses)
        LanguagesDataDialogs::showResult(ArbToolResult::summarize(*statuses, texts), window());
    else
        _showMessage(texts.failurePrefix + failure);
}

// The key lives in this run only: the dialog's field is emptied as it closes, the key goes to the
// service made for the run and to nothing else, and both go when the run ends. The service masks it
// wherever an answer repeats it, so no message or console line shows it.
QCoro::Task<> SettingsScreen::_translateExistingArbKeys() {
    const QPointer<SettingsScreen> self(this);
    const std::optional<QString> typed = co_await LanguagesDataDialogs::askForApiKey(window());
    if (!typed || !self)
        co_return;
    const QString key = typed->trimmed();
    if (key.isEmpty())
        co_return;
    LanguagesDataDialogs::Progress progress(u"מתרגם..."_s, window());
    std::optional<TranslatedArbEntries> translated;
    QString failure;
    try {
        const std::shared_ptr<AiTranslationService> service =
            AiTranslationService::create(std::make_shared<ItemDatabaseService>(), _services->database);
        const std::function<void(int, int)> onProgress = [](int step, int total) {
            console(u"Translation progress: "_s + QString::number(step) + u" / "_s + QString::number(total));
        };
        translated = co_await service->translateExistingHebrewArbKeys(key, onProgress);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    progress.close();
    if (translated)
        LanguagesDataDialogs::showTranslationResult(translated->en.size(), translated->ar.size(), window());
    else
        _showMessage(u"שגיאה בתרגום: "_s + failure);
}

// USERPROFILE is read here as it is, so that without one (or with an empty one) the copies go under the
// working directory, never to "/Downloads". The folder is listed at once; each copy runs on the
// translation-file store's thread, after what was handed to it before, so the event loop is not held
// and no copy takes a file half written. The message's action opens the export folder with the
// environment's opener.
QCoro::Task<> SettingsScreen::_exportArbFiles() {
    const QPointer<SettingsScreen> self(this);
    const QString source = TranslationPaths::rootFolder();
    if (!QFileInfo(source).isDir()) {
        _showMessage(ArbExport::missingFolderMessage());
        co_return;
    }
    ArbExport::Result result;
    QString failure;
    try {
        result.folder = ArbExport::exportFolder(
            ArbExport::baseFolder(qEnvironmentVariable("USERPROFILE"), QDir::currentPath()));
        ArbExport::makeFolder(result.folder);
        for (const ArbExport::Copy &copy : ArbExport::plan(source, result.folder)) {
            const auto job = [copy] { return ArbExport::copyReplacing(copy); };
            const bool copied = co_await TranslationFileStore::instance().run(job);
            if (!self)
                co_return;
            result.copied += copied ? 1 : 0;
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        _showMessage(ArbExport::failurePrefix() + failure);
        co_return;
    }
    const FolderOpener opener = SettingsPageEnvironment::current().folderOpener;
    const QString folder = result.folder;
    emit transientActionRequested(ArbExport::message(result), ArbExport::messageDuration,
                                  {.text = ArbExport::openFolderAction(), .run = [opener, folder] {
                                       if (opener)
                                           opener(folder);
                                   }});
}

QCoro::Task<> SettingsScreen::_showItemsTable() {
    const QPointer<SettingsScreen> self(this);
    const RowsLoad load = firstCatalogueItems;
    const std::optional<QString> failure =
        co_await showTableOf(self, LanguagesDataDialogs::itemsTable(), DataTableModel::itemColumns(), load);
    if (failure && self)
        _showMessage(*failure);
}

QCoro::Task<> SettingsScreen::_showPrintersTable() {
    const QPointer<SettingsScreen> self(this);
    const RowsLoad load = allPrinters;
    const std::optional<QString> failure = co_await showTableOf(self, LanguagesDataDialogs::printersTable(),
                                                                DataTableModel::printerColumns(), load);
    if (failure && self)
        _showMessage(*failure);
}
