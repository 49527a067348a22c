/*
 * Lays out a page with a fixed-height bar, holding a back button and a title, above a centred note
 * that takes the remaining space. Pressing back goes through finish, which emits finished at most
 * once. The page neither hides nor deletes itself there, so whoever listens has to take it away.
 * The back arrow follows the layout direction, set once during construction and again at each
 * direction change.
 */
#include "settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int titlePixels = 20;
constexpr int notePixels = 18;
constexpr int barHeight = 56;
constexpr int backSize = 44;

void setSettingsFont(QWidget *widget, int pixels, bool bold = false) {
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

SettingsScreen::SettingsScreen(SettingsChanged onSettingsChanged, ThemeChanged onThemeChanged,
                               QWidget *parent)
    : QWidget(parent)
    , _onSettingsChanged(std::move(onSettingsChanged))
    , _onThemeChanged(std::move(onThemeChanged))
    , _back(new QToolButton(this))
    , _title(new QLabel(u"הגדרות"_s, this))
    , _note(new QLabel(u"מסך ההגדרות בבנייה"_s, this)) {
    setObjectName(u"settings_screen"_s);
    _back->setObjectName(u"settings_back"_s);
    _back->setToolTip(u"חזרה"_s);
    _back->setAccessibleName(_back->toolTip());
    _back->setAutoRaise(true);
    _back->setFixedSize(backSize, backSize);
    _pointBackArrow();
    // The lambda drops the checked flag that clicked carries; connected directly, finish would
    // receive that flag as its result.
    connect(_back, &QToolButton::clicked, this, [this] { finish(); });
    _title->setObjectName(u"settings_title"_s);
    setSettingsFont(_title, titlePixels, true);
    _note->setObjectName(u"settings_note"_s);
    _note->setAlignment(Qt::AlignCenter);
    setSettingsFont(_note, notePixels);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"settings_app_bar"_s);
    bar->setProperty("kordalRole", u"app_bar"_s);
    // A plain QWidget paints a style sheet background only with this attribute set.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(barHeight);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 16, 0);
    barLayout->addWidget(_back);
    barLayout->addWidget(_title, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(_note, 1);
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::finish(std::optional<bool> result) {
    if (_finished)
        return;
    // Set before the signal, so a listener that calls finish again returns at the check above.
    _finished = true;
    emit finished(result);
}

void SettingsScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        _pointBackArrow();
}

// Back points against the reading direction.
void SettingsScreen::_pointBackArrow() {
    _back->setArrowType(layoutDirection() == Qt::RightToLeft ? Qt::RightArrow : Qt::LeftArrow);
}
