#pragma once

#include "screens/settings/models/update_section_model.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class IconTextButton;
class QLabel;
class QProgressBar;
class TextFieldRow;

// The update part of the Integrations sub-tab: the manifest address, the running and the found
// version with its changes, the check and install buttons and the progress of a download and an
// install. It holds nothing: apply() shows the page's view and address, and the user's edits and taps
// come out as signals.
class UpdateSection : public QWidget {
    Q_OBJECT

public:
    explicit UpdateSection(QWidget *parent);

    void apply(const UpdateSectionView &view, const QString &address);

signals:
    void addressTyped(const QString &text);
    void checkRequested();
    void installRequested();

private:
    QWidget *_buildCard();
    void _turnSpinner();

    QLabel *const _title;
    TextFieldRow *const _address;
    QLabel *const _currentLabel;
    QLabel *const _currentVersion;
    QWidget *const _found;
    QLabel *const _foundLabel;
    QLabel *const _foundVersion;
    QLabel *const _changesTitle;
    QLabel *const _changelog;
    IconTextButton *const _check;
    IconTextButton *const _install;
    QWidget *const _downloading;
    QLabel *const _downloadingNote;
    QWidget *const _installing;
    QLabel *const _installingNote;
    QTimer _spinner;
    int _spinnerAngle = 0;
};
