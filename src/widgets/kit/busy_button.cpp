#include "busy_button.h"

#include "widgets/kit/loading_spinner.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int touchTarget = 48;
constexpr int iconPixels = 20;
constexpr int textPixels = 15;

const QString filledSheet =
    u"QPushButton { background: palette(highlight); border: none; border-radius: 10px; }"
    "QPushButton:disabled { background: palette(midlight); }"
    "QLabel { color: palette(highlighted-text); background: transparent; }"
    "QLabel:disabled { color: palette(mid); }"_s;
const QString outlinedSheet =
    u"QPushButton { background: transparent; border: 1px solid palette(highlight); border-radius: 10px; }"
    "QPushButton:disabled { border-color: palette(mid); }"
    "QLabel { color: palette(highlight); background: transparent; }"
    "QLabel:disabled { color: palette(mid); }"_s;

} // namespace

BusyButton::BusyButton(const IconGlyph &icon, const QString &text, const QString &busyText, Look look,
                       QWidget *parent)
    : QPushButton(parent)
    , _idleText(text)
    , _busyText(busyText)
    , _icon(new QLabel(icon.text(), this))
    , _spinner(new LoadingSpinner(this))
    , _text(new QLabel(this)) {
    setStyleSheet(look == Look::filled ? filledSheet : outlinedSheet);
    _icon->setFont(Icons::font(iconPixels));
    QFont font = _text->font();
    font.setPixelSize(textPixels);
    _text->setFont(font);
    _text->setTextFormat(Qt::PlainText);
    for (QWidget *part : std::initializer_list<QWidget *>{_icon, _spinner, _text})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(_icon);
    layout->addWidget(_spinner);
    layout->addWidget(_text);
    layout->addStretch(1);
    _refresh();
}

void BusyButton::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    _refresh();
}

QString BusyButton::shownText() const {
    return _busy ? _busyText : _idleText;
}

QSize BusyButton::sizeHint() const {
    const QSize content = layout()->sizeHint();
    return {content.width(), std::max(content.height(), touchTarget)};
}

QSize BusyButton::minimumSizeHint() const {
    return sizeHint();
}

void BusyButton::_refresh() {
    _icon->setVisible(!_busy);
    _spinner->setVisible(_busy);
    _text->setText(shownText());
    setAccessibleName(shownText());
    updateGeometry();
}
