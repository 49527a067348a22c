// The printer section's handlers: its edits into the copies, saved at once, and the two prints.

#include "settings_screen.h"

#include "printer/label_printer_service.h"
#include "printer/tcp_printer_transport.h"
#include "screens/settings/sections/printer_section.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

PrinterSectionView SettingsScreen::_printerSectionView() const {
    const SettingsCopies &copies = _held.copies;
    return {.enabled = copies.labelPrinterEnabled,
            .ipText = _fields.labelPrinterIp,
            .portText = _fields.labelPrinterPort,
            .copiesText = _fields.labelPrinterCopies,
            .codepage = copies.labelPrinterCodepage,
            .profileId = copies.labelPrinterProfile,
            .isTestPrinting = _isTestPrinting,
            .isDiagnosisPrinting = _isDiagnosisPrinting,
            .printStatus = _printStatus};
}

void SettingsScreen::_connectPrinterSection(PrinterSection *section) {
    connect(section, &PrinterSection::enabledChanged, this, [this](bool enabled) {
        SettingsCopies copies = _held.copies;
        copies.labelPrinterEnabled = enabled;
        _keepAndSave(copies);
    });
    connect(section, &PrinterSection::ipChanged, this, [this](const QString &text) {
        _fields.labelPrinterIp = text;
        _keepAndSave(PrinterForm::withIp(_held.copies, text));
    });
    connect(section, &PrinterSection::portChanged, this, [this](const QString &text) {
        _fields.labelPrinterPort = text;
        _keepAndSave(PrinterForm::withPort(_held.copies, text));
    });
    connect(section, &PrinterSection::copiesChanged, this, [this](const QString &text) {
        _fields.labelPrinterCopies = text;
        _keepAndSave(PrinterForm::withCopies(_held.copies, text));
    });
    connect(section, &PrinterSection::codepageChanged, this, [this](int codepage) {
        SettingsCopies copies = _held.copies;
        copies.labelPrinterCodepage = codepage;
        _keepAndSave(copies);
    });
    connect(section, &PrinterSection::profileChanged, this, [this](const QString &profileId) {
        _keepAndSave(PrinterForm::withProfile(_held.copies, profileId));
    });
    connect(section, &PrinterSection::testPrintRequested, this,
            [this] { detach(_testPrint(), u"SettingsScreen: Error printing: "_s); });
    connect(section, &PrinterSection::diagnosisPrintRequested, this,
            [this] { detach(_diagnosisPrint(), u"SettingsScreen: Error printing: "_s); });
}

QCoro::Task<> SettingsScreen::_testPrint() {
    co_await _print(PrinterForm::PrintKind::test);
}

QCoro::Task<> SettingsScreen::_diagnosisPrint() {
    co_await _print(PrinterForm::PrintKind::diagnosis);
}

void SettingsScreen::_setPrinting(PrinterForm::PrintKind kind, bool printing) {
    (kind == PrinterForm::PrintKind::test ? _isTestPrinting : _isDiagnosisPrinting) = printing;
}

// With what the form holds now; the status says how it went, also when the page could not even build
// the job. Nothing is shown once the page has gone.
QCoro::Task<> SettingsScreen::_print(PrinterForm::PrintKind kind) {
    const QPointer<SettingsScreen> self(this);
    _setPrinting(kind, true);
    _printStatus.reset();
    _refresh();
    const PrinterConfig config = PrinterForm::configFor(kind, _fields, _held.copies);
    if (!config.isValid()) {
        _setPrinting(kind, false);
        _printStatus = PrinterForm::invalidConfigStatus();
        _refresh();
        co_return;
    }
    QString status;
    try {
        const LabelPrinterService service(config, TcpPrinterTransport::standard());
        PrintResult result;
        if (kind == PrinterForm::PrintKind::test)
            result = co_await service.testPrint();
        else
            result = co_await service.diagnosisPrint();
        status = isPrintSuccess(result) ? PrinterForm::successStatus(kind)
                                        : PrinterForm::failureStatus(std::get<PrintFailure>(result).message);
    } catch (const std::exception &error) {
        status = PrinterForm::errorStatus(errorText(error));
    }
    if (!self)
        co_return;
    _setPrinting(kind, false);
    _printStatus = status;
    _refresh();
}
