/*
 * Shows the state of the app's update as a titled address field above a card, redrawn from a view
 * that the owner passes in. The constructor creates the widgets and wires their signals,
 * _buildCard() arranges the card, and apply() then sets texts, visibility and enabled state on
 * each call. Edits and clicks are only forwarded as signals; nothing changes on screen until the
 * owner calls apply() again. The one thing that runs between calls is the spinner timer, which
 * redraws the check button's icon.
 */
#include "update_section.h"

#include "screens/settings/models/integrations_model.h"
#include "screens/settings/sections/icon_text_button.h"
#include "screens/settings/sections/text_field_row.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"
#include "widgets/material_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int updateTextPixels = 15;
constexpr int updateButtonPixels = 16;
constexpr int updateIconPixels = 22;
constexpr int spinnerDegrees = 30;

// Starts empty, since apply() supplies the text; the object name lets the label be found from
// outside.
QLabel *plainLabel(const QString &name, int pixels, QWidget *parent, bool bold = false) {
    QLabel *label = settingsLabel({}, pixels, parent, bold);
    label->setObjectName(name);
    return label;
}

IconTextButton *wideButton(const QString &name, IconTextButton::Look look, QWidget *parent) {
    auto *button = new IconTextButton({}, look, parent);
    button->setObjectName(name);
    setSettingsFont(button, updateButtonPixels, true);
    return button;
}

// An endless bar with its note centred under it.
QWidget *progressWithNote(const QString &name, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *bar = new QProgressBar(box);
    bar->setObjectName(name + u"_bar"_s);
    // Equal limits of 0 put QProgressBar into its busy state, so no percentage has to be supplied.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    QLabel *note = plainLabel(name + u"_note"_s, updateTextPixels, box);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(bar);
    layout->addWidget(note);
    return box;
}

// A quarter of a ring, turned by the angle: the check button's icon while a check runs.
QIcon spinnerIcon(int angle, const QColor &color) {
    QPixmap pixmap(updateIconPixels, updateIconPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts in sixteenths of a degree and runs counter-clockwise, so the negated start
    // turns the arc clockwise as the angle grows: 30 degrees starts it at -480. The span is 270
    // degrees, or 4320 units. The inset of 3 leaves a 16 px square in the 22 px pixmap, with room
    // for the half of the 2.5 px pen that falls outside it.
    painter.drawArc(QRectF(3, 3, updateIconPixels - 6, updateIconPixels - 6), -angle * 16, 270 * 16);
    return QIcon(pixmap);
}

} // namespace

// The order of the members in the class matters here: _found has to exist before the labels that
// take it as parent, and the progress boxes before the notes looked up inside them. findChild()
// needs no name because progressWithNote() puts exactly one QLabel in its box.
UpdateSection::UpdateSection(QWidget *parent)
    : QWidget(parent)
    , _title(SettingsHelpers::buildSectionTitle({}, this))
    , _address(
          new TextFieldRow(IntegrationsControls::updateServerUrl(), this, u"כתובת שרת העדכונים (JSON)"_s))
    , _currentLabel(plainLabel(u"settings_update_current_label"_s, updateTextPixels, this))
    , _currentVersion(plainLabel(u"settings_update_current_version"_s, updateTextPixels, this, true))
    , _found(new QWidget(this))
    , _foundLabel(plainLabel(u"settings_update_found_label"_s, updateTextPixels, _found))
    , _foundVersion(plainLabel(u"settings_update_found_version"_s, updateTextPixels, _found, true))
    , _changesTitle(plainLabel(u"settings_update_changes_title"_s, updateTextPixels, _found, true))
    , _changelog(plainLabel(u"settings_update_changelog"_s, updateTextPixels, _found))
    , _check(wideButton(u"settings_update_check"_s, IconTextButton::Look::outlined, this))
    , _install(wideButton(u"settings_update_install"_s, IconTextButton::Look::filled, this))
    , _downloading(progressWithNote(u"settings_update_downloading"_s, this))
    , _downloadingNote(_downloading->findChild<QLabel *>())
    , _installing(progressWithNote(u"settings_update_installing"_s, this))
    , _installingNote(_installing->findChild<QLabel *>()) {
    setObjectName(u"settings_update_section"_s);
    _found->setObjectName(u"settings_update_found"_s);
    _title->setObjectName(u"settings_update_title"_s);
    // The two progress notes are left out because they are centred under their bars.
    for (QLabel *label : {_title, _currentLabel, _foundLabel, _changesTitle, _changelog})
        alignAtPageStart(label);
    connect(_address, &TextFieldRow::textTyped, this, &UpdateSection::addressTyped);
    connect(_check, &IconTextButton::clicked, this, &UpdateSection::checkRequested);
    connect(_install, &IconTextButton::clicked, this, &UpdateSection::installRequested);
    _install->setIcon(Icons::icon(Icons::fileDownload, Qt::white, updateIconPixels));
    _install->setFill(MaterialColors::green);
    // At 30 degrees a tick, a full turn takes 12 ticks, or 960 ms.
    _spinner.setInterval(80ms);
    connect(&_spinner, &QTimer::timeout, this, &UpdateSection::_turnSpinner);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_title);
    layout->addWidget(_address);
    layout->addWidget(_buildCard());
}

// Places widgets that the constructor has already created, so it must run after the member
// initialisers. Adding them to layouts under the card makes them the card's descendants, and
// hiding a part closes its gap in the column.
QWidget *UpdateSection::_buildCard() {
    auto *box = new QWidget(this);
    box->setObjectName(u"settings_update_card"_s);
    box->setProperty("kordalRole", u"card"_s);
    // A plain QWidget draws a style sheet's background only with this attribute set.
    box->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *current = new QHBoxLayout;
    current->addWidget(_currentLabel, 1);
    current->addWidget(_currentVersion);
    layout->addLayout(current);

    // The divider belongs to _found as well, so hiding that one widget removes the line, the
    // version row and the changes together.
    auto *foundLayout = new QVBoxLayout(_found);
    foundLayout->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame(_found);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    foundLayout->addWidget(divider);
    auto *foundRow = new QHBoxLayout;
    foundRow->addWidget(_foundLabel, 1);
    foundRow->addWidget(_foundVersion);
    QPalette green = _foundVersion->palette();
    green.setColor(QPalette::WindowText, MaterialColors::green);
    _foundVersion->setPalette(green);
    foundLayout->addLayout(foundRow);
    foundLayout->addWidget(_changesTitle);
    foundLayout->addWidget(_changelog);
    layout->addWidget(_found);

    // A braced list in a range-for needs a single element type, so the two buttons are cast to
    // match the plain QWidget pointers.
    for (QWidget *part :
         {static_cast<QWidget *>(_check), static_cast<QWidget *>(_install), _downloading, _installing}) {
        part->setParent(box);
        layout->addWidget(part);
    }
    return box;
}

// Can be called as often as the view changes. Optional values that are absent clear their label as
// well as hide it, so no text of an earlier view lingers.
void UpdateSection::apply(const UpdateSectionView &view, const QString &address) {
    const UpdateSectionTexts &texts = view.texts;
    _title->setText(texts.title);
    _address->setLabel(texts.title);
    _address->showText(address);
    _currentLabel->setText(texts.currentVersion);
    _currentVersion->setText(view.currentVersion);
    _found->setVisible(view.foundVersion.has_value());
    _foundLabel->setText(texts.latestVersion);
    _foundVersion->setText(view.foundVersion.value_or(QString()));
    _changesTitle->setText(texts.versionChanges);
    // Separate from the version row: a found version without a changelog shows the row but neither
    // this heading nor the text under it.
    _changesTitle->setVisible(view.changelog.has_value());
    _changelog->setText(view.changelog.value_or(QString()));
    _changelog->setVisible(view.changelog.has_value());
    _check->setText(view.checkText());
    _check->setAccessibleName(view.checkText());
    _check->setEnabled(view.checkEnabled);
    // A spinner that already runs is left alone, because restarting the timer would begin its 80
    // ms anew and frequent calls could hold the icon still. Drawing the first frame here replaces
    // the static icon without waiting for a tick.
    if (view.checkSpins && !_spinner.isActive()) {
        _spinner.start();
        _turnSpinner();
    } else if (!view.checkSpins) {
        // Stopping comes with restoring the static icon; otherwise the last spinner frame would
        // stay on the button. The colour is read from the palette anew each time.
        _spinner.stop();
        _check->setIcon(Icons::icon(Icons::update, palette().color(QPalette::ButtonText), updateIconPixels));
    }
    _install->setText(texts.install);
    _install->setAccessibleName(texts.install);
    _install->setVisible(view.installShown);
    _downloadingNote->setText(texts.downloading);
    // The bar shows no text of its own, so it takes the note's wording as its accessible name.
    _downloading->findChild<QProgressBar *>()->setAccessibleName(texts.downloading);
    _downloading->setVisible(view.downloadingShown);
    _installingNote->setText(texts.installing);
    _installing->findChild<QProgressBar *>()->setAccessibleName(texts.installing);
    _installing->setVisible(view.installingShown);
}

void UpdateSection::_turnSpinner() {
    // Wraps at a full turn: 330 + 30 gives 0. The angle is not reset when the spinner stops, so
    // the next check goes on from where the last one ended.
    _spinnerAngle = (_spinnerAngle + spinnerDegrees) % 360;
    _check->setIcon(spinnerIcon(_spinnerAngle, palette().color(QPalette::ButtonText)));
}
