#pragma once

#include "printer/network_scanner.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class BusyButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SettingsSwitchTile;

// What the page gives the printer section to show: its copies of the six label-printer settings (the
// address, port and copies as the fields' texts), its two print busy flags and the last print's status.
struct PrinterSectionView {
    bool enabled = false;
    QString ipText{};
    QString portText{};
    QString copiesText{};
    int codepage = 13;
    QString profileId{};
    bool isTestPrinting = false;
    bool isDiagnosisPrinting = false;
    std::optional<QString> printStatus{};
};

// The label-printer block of the technician area: the switch, the address with the network scan, the
// port and copies, the profile and code-page dropdowns, the test and diagnosis prints and their status.
// It holds no setting: apply() shows the page's, and every edit is reported by a signal. It owns only its
// scan, which starts over each time the section is shown anew; a scan's progress and result reach the
// view only while that scan is the latest and the section lives.
//
// The page places one in the technician area's Integrations sub-tab, applies its view at every refresh
// and connects each signal to its handler (SettingsScreen::_connectPrinterSection).
class PrinterSection : public QWidget {
    Q_OBJECT

public:
    explicit PrinterSection(QWidget *parent = nullptr);
    ~PrinterSection() override;

    void apply(const PrinterSectionView &view);

    bool isScanning() const { return _scanning; }

signals:
    void enabledChanged(bool enabled);
    // Each edit of a field, with the field's text (the port and copies with all but digits dropped); the
    // address also when a found host is chosen.
    void ipChanged(const QString &text);
    void portChanged(const QString &text);
    void copiesChanged(const QString &text);
    void codepageChanged(int codepage);
    void profileChanged(const QString &profileId);
    void testPrintRequested();
    void diagnosisPrintRequested();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *_buildAddressRow();
    QWidget *_buildResults();
    QWidget *_buildNumberFields();
    QWidget *_buildDropdown(const QString &name, const QString &label, const QString &note,
                            QComboBox *dropdown);
    QWidget *_buildPrintButtons();
    QLineEdit *_numberField(const QString &name, const QString &hint);

    void _startScan();
    QCoro::Task<> _runScan(int scan, QString portText);
    void _cancelScan();
    void _selectIp(const QString &ip);
    // Back to the state of a section never scanned; a scan still running is stopped and forgotten.
    void _resetScan();
    void _refreshScan();
    void _refreshProgressLater();
    void _refreshResults();

    PrinterSectionView _view;
    // The scan state: the number of the latest scan, so an older one's progress and result are dropped.
    int _scanNumber = 0;
    bool _scanning = false;
    int _scanned = 0;
    bool _progressRefreshPending = false;
    int _total = NetworkScanner::hostCount;
    QList<ScanResult> _results;
    std::optional<QString> _scanMessage;
    std::unique_ptr<NetworkScanner> _scanner;

    SettingsSwitchTile *const _switch;
    QLineEdit *const _ip;
    BusyButton *const _scan;
    QWidget *const _progressBox;
    QProgressBar *const _progress;
    QLabel *const _progressText;
    QWidget *const _resultsBox;
    QLabel *const _resultsHeading;
    QWidget *const _resultRows;
    QList<QPushButton *> _rowButtons;
    // What the rows show.
    QList<ScanResult> _shownResults;
    QString _shownPortName;
    QWidget *const _messageBox;
    QLabel *const _message;
    QLineEdit *const _port;
    QLineEdit *const _copies;
    QComboBox *const _profiles;
    QComboBox *const _codepages;
    BusyButton *const _testPrint;
    BusyButton *const _diagnosisPrint;
    QLabel *const _status;
};
