/*
 * Provides the shared rows and small builders of the settings tabs. The switch row paints itself
 * from its checked state, focus and layout direction, while the slider row joins two labels and a
 * QSlider and converts between real values and whole slider positions. The builders create widgets
 * with common fonts, margins and touch heights under the parent passed in, and that parent owns
 * them.
 */
#include "settings_helpers.h"

#include "screens/settings/models/general_tab_model.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/motion.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int tileHeight = 56;
constexpr int tileTitlePixels = 16;
constexpr int sectionTitlePixels = 22;
constexpr QSize trackSize{44, 26};
constexpr int thumbMargin = 3;
// A range with a fractional maximum moves in this many steps.
constexpr int freeSteps = 100;

} // namespace

SettingsSwitchTile::SettingsSwitchTile(const QString &title, QWidget *parent)
    : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setMinimumHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setSettingsFont(this, tileTitlePixels);
}

QSize SettingsSwitchTile::sizeHint() const {
    // The 48 covers the two 16 px side margins and the 12 px gap that paintEvent() leaves between
    // title and switch, with 4 px to spare.
    return {fontMetrics().horizontalAdvance(text()) + trackSize.width() + 48, tileHeight};
}

// The title at the start, the switch at the end, both mirrored with the layout direction.
void SettingsSwitchTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The painter starts in the application's direction; the title reads in the page's.
    painter.setLayoutDirection(layoutDirection());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(16, 0, -16, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect track(QPoint(), trackSize);
    // Centring settles the vertical place; the horizontal one is then overridden by the side the
    // switch belongs to.
    track.moveCenter(area.center());
    if (rtl)
        track.moveLeft(area.left());
    else
        track.moveRight(area.right());
    QRect textArea = area;
    if (rtl)
        textArea.setLeft(track.right() + 12);
    else
        textArea.setRight(track.left() - 12);
    painter.setPen(palette().color(QPalette::WindowText));
    // Absolute: the painter would mirror the side once more for a right-to-left widget.
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                     text());

    const bool on = isChecked();
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? palette().color(QPalette::Highlight) : palette().color(QPalette::Midlight));
    painter.drawRoundedRect(track, track.height() / 2.0, track.height() / 2.0);
    // 26 less two margins of 3 leaves a thumb of 20 px.
    const int thumb = track.height() - 2 * thumbMargin;
    // On means the thumb is at the reading direction's end: right for left-to-right, left for
    // right-to-left. Off in a right-to-left page therefore puts it at the right.
    const bool thumbAtRight = on != rtl;
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. With
    // a track over 0 to 43 the thumb starts at 43 - 3 - 20 + 1 = 21 and ends at 40, leaving 3 px
    // as on the other side.
    const int thumbX = thumbAtRight ? track.right() - thumbMargin - thumb + 1 : track.left() + thumbMargin;
    painter.setBrush(on ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Dark));
    painter.drawEllipse(QRect(thumbX, track.top() + thumbMargin, thumb, thumb));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 8, 8);
    }
}

// The step count falls back to 100 when sliderDivisions() gives nothing positive, so _valueAt()
// has no zero to divide by.
SettingsSliderTile::SettingsSliderTile(const QString &label, double minimum, double maximum, QWidget *parent)
    : QWidget(parent)
    , _minimum(minimum)
    , _maximum(maximum)
    , _steps(sliderDivisions(minimum, maximum) > 0 ? sliderDivisions(minimum, maximum) : freeSteps)
    , _label(new QLabel(label, this))
    , _value(new QLabel(this))
    , _slider(new QSlider(Qt::Horizontal, this)) {
    _label->setTextFormat(Qt::PlainText);
    _value->setTextFormat(Qt::PlainText);
    setSettingsFont(_label, tileTitlePixels);
    setSettingsFont(_value, tileTitlePixels, true);
    _slider->setRange(0, _steps);
    _slider->setMinimumHeight(settingsTouchTarget);
    _slider->setAccessibleName(label);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(_label, 0, 0);
    layout->addWidget(_value, 0, 1, Qt::AlignTrailing);
    layout->addWidget(_slider, 1, 0, 1, 2);
    // Only reports the move. The value label is written in setValue(), so the receiver has to pass
    // the new value back for the text to follow the slider.
    connect(_slider, &QSlider::valueChanged, this,
            [this](int position) { emit valueEdited(_valueAt(position)); });
}

void SettingsSliderTile::setValue(double value) {
    // Without the blocker, showing a value would come out as valueEdited, and a value between two
    // steps would be reported back rounded as if the user had chosen it.
    const QSignalBlocker blocker(_slider);
    _slider->setValue(_positionOf(value));
    _value->setText(sliderValueText(value));
    _value->setAccessibleName(_value->text());
}

double SettingsSliderTile::_valueAt(int position) const {
    // The product is a double before the division, so nothing is cut off: over 0 to 0.5 in 100
    // steps, position 50 gives 0.25.
    return _minimum + (_maximum - _minimum) * position / _steps;
}

int SettingsSliderTile::_positionOf(double value) const {
    // An empty or reversed range has no positions to tell apart, and an empty one would divide by
    // zero below.
    if (!(_maximum > _minimum))
        return 0;
    const double position = std::round((value - _minimum) / (_maximum - _minimum) * _steps);
    // Clamped while still a double, so a far-off value cannot overflow the int. Over 1 to 5 in 4
    // steps, the value 7 gives position 6, which becomes 4.
    return int(std::clamp(position, 0.0, double(_steps)));
}

SettingsSwitchTile *SettingsHelpers::buildSwitchTile(const QString &title, QWidget *parent) {
    return new SettingsSwitchTile(title, parent);
}

QLabel *SettingsHelpers::buildSectionTitle(const QString &text, QWidget *parent) {
    auto *title = new QLabel(text, parent);
    // Plain text shows characters such as < as they are, where QLabel could otherwise take them
    // for markup.
    title->setTextFormat(Qt::PlainText);
    setSettingsFont(title, sectionTitlePixels, true);
    title->setContentsMargins(16, 16, 16, 4);
    return title;
}

SettingsSliderTile *SettingsHelpers::buildSliderTile(const QString &label, double minimum, double maximum,
                                                     QWidget *parent) {
    return new SettingsSliderTile(label, minimum, maximum, parent);
}

QLineEdit *SettingsHelpers::buildTextField(const QString &name, const QString &hint,
                                           Qt::InputMethodHints hints, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setInputMethodHints(hints);
    field->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(field, settingsTextPixels);
    return field;
}

// Adding the field to the layout reparents it to the returned box, which from then on owns it
// together with the caption.
QWidget *SettingsHelpers::buildLabelledField(const QString &label, QWidget *field, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QLabel *caption = settingsLabel(label, settingsSmallPixels, box);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    field->setAccessibleName(label);
    return box;
}

void SettingsHelpers::showFieldText(QLineEdit *field, const QString &text) {
    if (field->text() != text)
        field->setText(text);
}

// The caller fills the returned layout.
QVBoxLayout *SettingsHelpers::buildScrollingColumn(QScrollArea *area, QWidget *content) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    enableTouchScrolling(area);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);
    // The area takes ownership of the content here. The layout is installed first because Qt may
    // leave content invisible when its layout comes after setWidget().
    area->setWidget(content);
    return layout;
}

QProgressBar *SettingsHelpers::buildBusyIndicator(const QString &name, QWidget *parent) {
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("טוען"));
    bar->setFixedWidth(240);
    return bar;
}
