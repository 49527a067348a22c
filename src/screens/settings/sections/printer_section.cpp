/*
 * Builds the printer settings block and runs its search for printers on the network. Values go one
 * way at a time: apply() copies the page's view into the controls, while a user's edit leaves as a
 * signal and is not stored here. A scan runs as a coroutine that writes the scan fields and then
 * has _refreshScan redraw from them, which ends in _refreshResults building a row per host. A scan
 * number, raised at each start and reset, lets a coroutine see that it is outdated before it
 * touches the section. Choosing a row fills the address field, reports it and empties the list.
 */
#include "printer_section.h"

#include "printer/printer_config.h"
#include "printer/printer_profile.h"
#include "screens/settings/models/printer_form.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_style.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/kit/busy_button.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int printerIconPixels = 22;
// Timeout and batch size go to NetworkScanner as neighbouring plain ints, so swapping them would
// still compile.
constexpr int scanTimeoutMs = 300;
constexpr int scanBatchSize = 50;
const QColor successColour(0x1B, 0x5E, 0x20);
const QColor failureColour(0xB7, 0x1C, 0x1C);

// The icon is a character of the icon font, so the label needs that font to draw it, and the
// accessible name so that a screen reader has words for it.
QLabel *printerIcon(const IconGlyph &icon, const QString &name, QWidget *parent) {
    auto *label = new QLabel(icon.text(), parent);
    label->setFont(Icons::font(printerIconPixels));
    label->setAccessibleName(name);
    return label;
}

} // namespace

// The initialisers run in the header's order of declaration, not in the order written here. Each
// box must therefore stay declared before the widgets that take it as parent, such as _progressBox
// before _progress.
PrinterSection::PrinterSection(QWidget *parent)
    : QWidget(parent)
    , _switch(SettingsHelpers::buildSwitchTile(u"הפעל מדפסת קוזים"_s, this))
    , _ip(SettingsHelpers::buildTextField(u"printer_ip"_s, u"192.168.1.100"_s, Qt::ImhFormattedNumbersOnly,
                                          this))
    , _scan(new BusyButton(Icons::wifiFind, u"סרוק"_s, u"עצור"_s, BusyButton::Look::outlined, this))
    , _progressBox(new QWidget(this))
    , _progress(new QProgressBar(_progressBox))
    , _progressText(settingsLabel({}, settingsSmallPixels, _progressBox))
    , _resultsBox(new QWidget(this))
    , _resultsHeading(settingsLabel({}, settingsTextPixels, _resultsBox, true))
    , _resultRows(new QWidget(_resultsBox))
    , _messageBox(new QWidget(this))
    , _message(settingsLabel({}, settingsSmallPixels, _messageBox))
    , _port(_numberField(u"printer_port"_s, u"9100"_s))
    , _copies(_numberField(u"printer_copies"_s, u"1"_s))
    , _profiles(new QComboBox(this))
    , _codepages(new QComboBox(this))
    , _testPrint(
          new BusyButton(Icons::print, u"בדיקת הדפסה"_s, u"מדפיס..."_s, BusyButton::Look::filled, this))
    , _diagnosisPrint(
          new BusyButton(Icons::science, u"אבחון קידוד"_s, u"שולח..."_s, BusyButton::Look::outlined, this))
    , _status(settingsLabel({}, settingsTextPixels, this, true)) {
    setObjectName(u"printer_section"_s);
    _switch->setObjectName(u"printer_enabled"_s);
    connect(_switch, &SettingsSwitchTile::clicked, this, &PrinterSection::enabledChanged);
    // textEdited fires for the user's typing but not for setText, so text put in by code is not
    // reported back to the page as an edit.
    connect(_ip, &QLineEdit::textEdited, this, &PrinterSection::ipChanged);
    _status->setObjectName(u"printer_status"_s);
    _status->setAlignment(Qt::AlignCenter);

    // The order of adding is the order on screen. _buildAddressRow and _buildResults also fill the
    // progress and message boxes, which are placed here as rows of their own; a hidden box takes
    // no room.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(SettingsHelpers::buildSectionTitle(u"מדפסת קוזים (SEWOO)"_s, this));
    layout->addWidget(_switch);
    layout->addWidget(_buildAddressRow());
    layout->addWidget(_progressBox);
    layout->addWidget(_buildResults());
    layout->addWidget(_messageBox);
    layout->addWidget(_buildNumberFields());
    layout->addWidget(_buildDropdown(u"printer_profile"_s, u"סוג מדפסת"_s,
                                     u"בחר את יצרן המדפסת — קובע את פקודת החיתוך וברירת מחדל לקידוד"_s,
                                     _profiles));
    layout->addWidget(_buildDropdown(
        u"printer_codepage"_s, u"קידוד עברית"_s,
        u"אם מדפיס קירילי — לחץ \"אבחון קידוד\", מצא את ה-index שמדפיס עברית ובחר אותו כאן"_s, _codepages));
    layout->addWidget(_buildPrintButtons());
    layout->addWidget(_status);

    // Both dropdowns are filled in the order of all(), because apply() uses a position in that
    // list as the dropdown's index. Sorting or filtering the entries here would make it select the
    // wrong one.
    for (const PrinterProfile &profile : PrinterProfile::all())
        _profiles->addItem(profile.displayName, profile.id);
    for (const HebrewCodepage &codepage : HebrewCodepage::all())
        _codepages->addItem(codepage.label, codepage.value);
    // Only a user's choice counts: showing the page's value must not report one.
    connect(_profiles, &QComboBox::activated, this,
            [this](int index) { emit profileChanged(_profiles->itemData(index).toString()); });
    connect(_codepages, &QComboBox::activated, this,
            [this](int index) { emit codepageChanged(_codepages->itemData(index).toInt()); });
    // Comes after the dropdowns are filled, as an index can't be selected in an empty one. It
    // shows the default view until the page applies its own.
    apply(_view);
    _refreshScan();
}

// A section that goes stops its scan after the batch in progress.
PrinterSection::~PrinterSection() {
    if (_scanner)
        _scanner->cancel();
}

QWidget *PrinterSection::_buildAddressRow() {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsHelpers::buildLabelledField(u"כתובת IP של המדפסת"_s, _ip, row), 1);
    _scan->setObjectName(u"printer_scan"_s);
    _scan->setToolTip(u"סרוק רשת לאיתור מדפסות"_s);
    // One button both starts and stops: the click is read by _scanning, the same flag that
    // _refreshScan passes to setBusy, so the button's look and its effect change together.
    connect(_scan, &QPushButton::clicked, this, [this] {
        if (_scanning)
            _cancelScan();
        else
            _startScan();
    });
    layout->addWidget(_scan, 0, Qt::AlignBottom);

    _progressBox->setObjectName(u"printer_scan_progress"_s);
    auto *progressLayout = new QVBoxLayout(_progressBox);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    _progress->setTextVisible(false);
    _progress->setAccessibleName(u"סריקה"_s);
    _progress->setMaximumHeight(6);
    progressLayout->addWidget(_progress);
    progressLayout->addWidget(_progressText);
    return row;
}

QWidget *PrinterSection::_buildResults() {
    _resultsBox->setObjectName(u"printer_scan_results"_s);
    _resultsBox->setProperty("kordalRole", u"card"_s);
    // Lets a plain QWidget paint the background that a style sheet gives it.
    _resultsBox->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(_resultsBox);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(printerIcon(Icons::print, u"מדפסת"_s, _resultsBox));
    heading->addWidget(_resultsHeading, 1);
    layout->addLayout(heading);
    // Starts empty; _refreshResults adds and removes the rows through this layout, so it has to
    // exist before the first result is shown.
    auto *rows = new QVBoxLayout(_resultRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    layout->addWidget(_resultRows);

    _messageBox->setObjectName(u"printer_scan_message"_s);
    auto *messageLayout = new QHBoxLayout(_messageBox);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->addWidget(printerIcon(Icons::info, u"מידע"_s, _messageBox));
    messageLayout->addWidget(_message, 1);
    _message->setObjectName(u"printer_scan_message_text"_s);
    return _resultsBox;
}

// Runs in the constructor's initialiser list, once each for the port and the copies. The handler
// compares the field with _port only when an edit comes, by which time both members are set.
QLineEdit *PrinterSection::_numberField(const QString &name, const QString &hint) {
    QLineEdit *field = SettingsHelpers::buildTextField(name, hint, Qt::ImhDigitsOnly, this);
    // Digits only, whether typed or pasted: the rest is dropped before the edit is reported.
    connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        const QString digits = PrinterForm::digitsOnly(text);
        if (digits != text) {
            // Moves the cursor back by the number of characters dropped. Typing "a" into "9100"
            // after the 1 gives "91a00" with the cursor at 3; one character goes, so it returns to
            // 2. setText would otherwise leave it at the end. It emits no textEdited, so this
            // handler isn't entered again.
            const int cursor = field->cursorPosition() - int(text.size() - digits.size());
            field->setText(digits);
            field->setCursorPosition(std::max(0, cursor));
        }
        if (field == _port)
            emit portChanged(digits);
        else
            emit copiesChanged(digits);
    });
    return field;
}

QWidget *PrinterSection::_buildNumberFields() {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsHelpers::buildLabelledField(u"פורט"_s, _port, row), 1);
    layout->addWidget(SettingsHelpers::buildLabelledField(u"כמות עותקים"_s, _copies, row), 1);
    return row;
}

QWidget *PrinterSection::_buildDropdown(const QString &name, const QString &label, const QString &note,
                                        QComboBox *dropdown) {
    dropdown->setObjectName(name);
    dropdown->setMinimumHeight(settingsTouchTarget);
    // Each entry of the open list is a finger's tap target too; the list's own delegate would ignore the
    // style sheet.
    dropdown->setItemDelegate(new QStyledItemDelegate(dropdown));
    dropdown->view()->setStyleSheet(
        u"QAbstractItemView::item { min-height: 48px; padding: 0 12px; }"
        "QAbstractItemView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"_s);
    setSettingsFont(dropdown, settingsTextPixels);
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(SettingsHelpers::buildLabelledField(label, dropdown, box));
    QLabel *explanation = settingsLabel(note, settingsSmallPixels, box);
    // Caps the note at two lines of its own font plus 2 pixels: a line spacing of 16 gives 34.
    explanation->setMaximumHeight(2 * explanation->fontMetrics().lineSpacing() + 2);
    layout->addWidget(explanation);
    return box;
}

QWidget *PrinterSection::_buildPrintButtons() {
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    _testPrint->setObjectName(u"printer_test_print"_s);
    _diagnosisPrint->setObjectName(u"printer_diagnosis_print"_s);
    connect(_testPrint, &QPushButton::clicked, this, &PrinterSection::testPrintRequested);
    connect(_diagnosisPrint, &QPushButton::clicked, this, &PrinterSection::diagnosisPrintRequested);
    layout->addWidget(_testPrint, 1);
    layout->addWidget(_diagnosisPrint, 1);
    return row;
}

// Shows the whole view each time, so it can be called at any refresh. It leaves the scan's state
// alone and only redraws the result rows.
void PrinterSection::apply(const PrinterSectionView &view) {
    _view = view;
    {
        // Keeps the switch silent while the page's value is shown; the inner block ends the
        // silence right after.
        const QSignalBlocker blocker(_switch);
        _switch->setChecked(view.enabled);
    }
    SettingsHelpers::showFieldText(_ip, view.ipText);
    SettingsHelpers::showFieldText(_port, view.portText);
    SettingsHelpers::showFieldText(_copies, view.copiesText);
    // fromId and fromValue turn the stored value into a list entry, and its position is the
    // dropdown's index. An entry not in the list would give -1, which leaves nothing selected.
    _profiles->setCurrentIndex(int(PrinterProfile::all().indexOf(PrinterProfile::fromId(view.profileId))));
    _codepages->setCurrentIndex(int(HebrewCodepage::all().indexOf(HebrewCodepage::fromValue(view.codepage))));
    for (QWidget *control :
         std::initializer_list<QWidget *>{_ip, _port, _copies, _profiles, _codepages, _scan})
        control->setEnabled(view.enabled);
    // Either print disables both buttons, so a second one can't be started from here meanwhile;
    // only the one that runs shows its busy text.
    const bool printing = view.isTestPrinting || view.isDiagnosisPrinting;
    _testPrint->setBusy(view.isTestPrinting);
    _diagnosisPrint->setBusy(view.isDiagnosisPrinting);
    _testPrint->setEnabled(view.enabled && !printing);
    _diagnosisPrint->setEnabled(view.enabled && !printing);
    _status->setVisible(view.printStatus.has_value());
    // Without a status the label is hidden, so the colour picked for the empty text is not seen.
    const QString status = view.printStatus.value_or(QString());
    _status->setText(status);
    QPalette palette = _status->palette();
    palette.setColor(QPalette::WindowText,
                     PrinterForm::isSuccessStatus(status) ? successColour : failureColour);
    _status->setPalette(palette);
    // The rows name the port field's text.
    _refreshResults();
}

void PrinterSection::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and keeps
    // the scan and its results. Only a hide made by the application, such as leaving the tab,
    // resets them.
    if (!event->spontaneous())
        _resetScan();
}

void PrinterSection::_resetScan() {
    if (_scanner)
        _scanner->cancel();
    // Outdates the running coroutine: its isLatest() turns false, so late progress or results
    // can't fill the fields cleared below.
    ++_scanNumber;
    _scanner.reset();
    _scanning = false;
    _scanned = 0;
    _total = NetworkScanner::hostCount;
    _results.clear();
    _scanMessage.reset();
    _refreshScan();
}

void PrinterSection::_startScan() {
    // The new number outdates the scan before it, and the old results and message go at once, so
    // they aren't taken for this scan's.
    const int scan = ++_scanNumber;
    _scanning = true;
    _scanned = 0;
    _total = NetworkScanner::hostCount;
    _results.clear();
    _scanMessage.reset();
    _refreshScan();
    // A QCoro task starts running inside the call itself, up to its first suspension. The state is
    // therefore set and shown before it; setting _scanning afterwards could overwrite the end of a
    // scan that finished at once.
    detach(_runScan(scan, _port->text()), u"PrinterSection: Error scanning: "_s);
}

// The port text is taken by value because the coroutine outlives the call. The "not found" message
// thus names the port that was scanned, even if the field was edited meanwhile.
QCoro::Task<> PrinterSection::_runScan(int scan, QString portText) {
    const QPointer<PrinterSection> self(this);
    const SettingsPageEnvironment &environment = SettingsPageEnvironment::current();
    _scanner = std::make_unique<NetworkScanner>(PrinterForm::scanPort(portText), scanTimeoutMs, scanBatchSize,
                                                environment.localAddress, environment.printerProber);
    NetworkScanner &scanner = *_scanner;
    // The QPointer turns null when the section is deleted, so it is tested before the number is
    // read through it. The lambda captures no `this`, and may be called after the section is gone.
    const auto isLatest = [self, scan] { return self && self->_scanNumber == scan; };
    const auto onProgress = [self, isLatest](int probed, int total) {
        if (!isLatest())
            return;
        self->_scanned = probed;
        self->_total = total;
        self->_refreshScan();
    };
    // Kept outside the try so that success and both kinds of failure meet at the one isLatest()
    // check below. Nothing in the handlers touches the section.
    QList<ScanResult> results;
    std::optional<QString> failure;
    try {
        results = co_await scanner.scanSubnet(onProgress);
    } catch (const NetworkScannerException &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = u"שגיאה: "_s + errorText(error);
    }
    // The section may have been deleted or reset during the wait, so no member may be used before
    // this check.
    if (!isLatest())
        co_return;
    _scanning = false;
    _results = results;
    // A failure leaves the results empty too, so it is tested first; otherwise it would be shown
    // as "not found". With hosts found no message is set, and the one from before was cleared at
    // the start.
    if (failure)
        _scanMessage = failure;
    else if (results.isEmpty())
        _scanMessage = PrinterForm::notFoundMessage(portText);
    _refreshScan();
}

// Shows the scan as stopped at once, without waiting for the coroutine to end. Unlike _resetScan
// it keeps the scan number, so what the stopped scan still returns passes isLatest() and is shown.
void PrinterSection::_cancelScan() {
    if (_scanner)
        _scanner->cancel();
    _scanning = false;
    _refreshScan();
}

void PrinterSection::_selectIp(const QString &ip) {
    _ip->setText(ip);
    // setText emits no textEdited, so the chosen address has to be reported by hand for the page
    // to learn of it.
    emit ipChanged(ip);
    _results.clear();
    _refreshScan();
}

void PrinterSection::_refreshScan() {
    _scan->setBusy(_scanning);
    _progressBox->setVisible(_scanning);
    // A range of 0 to 0 makes QProgressBar show an endless busy bar, so it serves here for an
    // unknown total.
    if (_total < 1) {
        _progress->setRange(0, 0);
    } else {
        _progress->setRange(0, _total);
        // QProgressBar ignores a value outside its range, so the count is capped: 210 probed of
        // 200 sets the bar to 200. The range has to be set first for the same reason.
        _progress->setValue(std::min(_scanned, _total));
    }
    _progressText->setText(u"סורק... "_s + QString::number(_scanned) + u" / "_s + QString::number(_total));
    // A message is held back while a scan runs and appears only once it has stopped.
    _messageBox->setVisible(_scanMessage.has_value() && !_scanning);
    _message->setText(_scanMessage.value_or(QString()));
    _refreshResults();
}

// Called from apply() and from each scan refresh, so mostly with nothing new to show. The box's
// visibility is set before the early return; the rows are rebuilt only past it.
void PrinterSection::_refreshResults() {
    _resultsBox->setVisible(!_results.isEmpty());
    // The rows stay while neither the results nor the port they name changed, so a tap finds its row.
    const QString portName = PrinterForm::scanPortName(_port->text());
    if (_results == _shownResults && portName == _shownPortName)
        return;
    _shownResults = _results;
    _shownPortName = portName;
    _resultsHeading->setText(u"נמצאו "_s + QString::number(_results.size()) + u" התקנים — לחץ לבחור"_s);
    // A row may be the sender of the tap that empties the list, so it goes later.
    for (QPushButton *row : std::as_const(_rowButtons)) {
        // Taken out of the layout and hidden right away, so the old rows take no room beside the
        // new ones until they are deleted.
        _resultRows->layout()->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    _rowButtons.clear();
    for (const ScanResult &result : std::as_const(_results)) {
        auto *row = new QPushButton(_resultRows);
        row->setObjectName(u"printer_scan_result"_s);
        row->setFlat(true);
        row->setMinimumHeight(56);
        TapArea::install(row);
        const QString responseTime = QString::number(result.responseMs) + u" ms"_s;
        const QString detail = u"פורט "_s + portName + u" · "_s;
        // Gives a screen reader the row as one phrase: the address, the port, then the response
        // time. The button has no text of its own, only child labels.
        row->setAccessibleName(result.ip + u", "_s + detail + responseTime);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(printerIcon(Icons::print, u"מדפסת"_s, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        QLabel *address = settingsLabel(result.ip, settingsTextPixels, row);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(settingsTextPixels);
        mono.setWeight(QFont::DemiBold);
        address->setFont(mono);
        // In a right-to-left layout AlignRight alone would be mirrored to the left; AlignAbsolute
        // keeps the address on the right.
        address->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
        texts->addWidget(address);
        // The time reads left to right inside the Hebrew line ("12 ms", not "ms 12").
        texts->addWidget(
            settingsLabel(detail + u"\u2066"_s + responseTime + u"\u2069"_s, settingsSmallPixels, row));
        layout->addLayout(texts, 1);
        layout->addWidget(printerIcon(Icons::chevronLeft, u"בחר"_s, row));
        // Lets taps on the labels fall through to the button beneath. It runs after the last label
        // is added, since findChildren sees only those already there.
        for (QLabel *label : row->findChildren<QLabel *>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The address is captured by value: `result` refers into _results, which _selectIp empties
        // while the handler is still running.
        connect(row, &QPushButton::clicked, this, [this, ip = result.ip] { _selectIp(ip); });
        _resultRows->layout()->addWidget(row);
        // Shown now, not when the layout gets round to it, so the row takes the next tap.
        row->show();
        _rowButtons.append(row);
    }
}
