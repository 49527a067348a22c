#include "header_widget.h"

#include "widgets/kit/icons.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int headerTitlePixels = 20;
constexpr int badgePixels = 13;
constexpr int dotSize = 12;
constexpr int glowRadius = 10;
constexpr int partGap = 8;

const QColor readyOrange(0xFF9800);
const QColor openBlue(0x2196F3);

QString pill(const QColor &background) {
    return u"background: %1; color: white; border-radius: 6px; padding: 2px 8px;"_s.arg(background.name());
}

QLabel *boldWhiteLabel(QWidget *parent, const QString &name) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(badgePixels);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

HeaderWidget::HeaderWidget(QWidget *parent)
    : QWidget(parent)
    , _text(new QLabel(this))
    , _dbIndicator(new QLabel(this))
    , _glow(new QGraphicsDropShadowEffect(_dbIndicator))
    , _statusBadge(new QFrame(this))
    , _readyCount(boldWhiteLabel(this, u"header_ready_count"_s))
    , _openCount(boldWhiteLabel(this, u"header_open_count"_s)) {
    setObjectName(u"header_widget"_s);
    _text->setObjectName(u"header_title"_s);
    _text->setTextFormat(Qt::PlainText);
    QFont titleFont = _text->font();
    titleFont.setPixelSize(headerTitlePixels);
    titleFont.setBold(true);
    _text->setFont(titleFont);
    _dbIndicator->setObjectName(u"header_db_indicator"_s);
    _dbIndicator->setFixedSize(dotSize, dotSize);
    _glow->setBlurRadius(glowRadius);
    _glow->setOffset(0, 0);
    _dbIndicator->setGraphicsEffect(_glow);
    _statusBadge->setObjectName(u"header_status_badge"_s);
    _readyCount->setStyleSheet(pill(readyOrange));
    _openCount->setStyleSheet(pill(openBlue));

    auto *badgeLayout = new QHBoxLayout(_statusBadge);
    badgeLayout->setContentsMargins(6, 2, 8, 2);
    badgeLayout->setSpacing(4);
    auto *badgeIcon = new QLabel(Icons::info.text(), _statusBadge);
    badgeIcon->setFont(Icons::font(badgePixels + 1));
    auto *badgeWord = boldWhiteLabel(_statusBadge, u"header_status_word"_s);
    badgeWord->setText(u"סטטוס"_s);
    for (QLabel *part : {badgeIcon, badgeWord}) {
        part->setStyleSheet(u"color: white; background: transparent;"_s);
        badgeLayout->addWidget(part);
    }
    _statusBadge->setStyleSheet(
        u"#header_status_badge { background: %1; border-radius: 6px; }"_s.arg(readyOrange.name()));
    _statusBadge->setToolTip(u"מסך סטטוס פעיל"_s);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(partGap);
    for (QWidget *part :
         std::initializer_list<QWidget *>{_text, _dbIndicator, _statusBadge, _readyCount, _openCount})
        layout->addWidget(part, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    _showModel();
}

QString HeaderWidget::formatTime(const QDateTime &time) {
    const QTime clock = time.time();
    const auto twoDigits = [](int value) { return u"%1"_s.arg(value, 2, 10, QLatin1Char('0')); };
    return twoDigits(clock.hour()) + u':' + twoDigits(clock.minute()) + u':' + twoDigits(clock.second());
}

QColor HeaderWidget::healthColour(bool healthy) {
    return healthy ? QColor(0x4CAF50) : QColor(0xF44336);
}

void HeaderWidget::apply(const HeaderModel &model) {
    if (model == _model)
        return;
    _model = model;
    _showModel();
}

void HeaderWidget::_showModel() {
    _showText();
    _buildDbIndicator();
    _buildStatusScreenIndicator();
    _buildOrdersCountIndicator();
}

void HeaderWidget::setCurrentTime(const QDateTime &time) {
    _time = time;
    _showText();
}

void HeaderWidget::_showText() {
    _text->setText(_model.title + u" - "_s + formatTime(_time));
}

void HeaderWidget::_buildDbIndicator() {
    const QColor colour = healthColour(_model.isDbHealthy);
    _dbIndicator->setStyleSheet(
        u"background: %1; border-radius: %2px;"_s.arg(colour.name()).arg(dotSize / 2));
    _dbIndicator->setToolTip(_model.isDbHealthy ? u"SQLite תקין"_s : u"SQLite לא תקין"_s);
    QColor glowColour = colour;
    glowColour.setAlphaF(0.6);
    _glow->setColor(glowColour);
}

void HeaderWidget::_buildStatusScreenIndicator() {
    _statusBadge->setVisible(_model.isStatusScreenActive);
}

void HeaderWidget::_buildOrdersCountIndicator() {
    _readyCount->setVisible(_model.readyCount.has_value());
    if (_model.readyCount)
        _readyCount->setText(u"מוכן למסירה: "_s + QString::number(*_model.readyCount));
    _openCount->setVisible(_model.openCount.has_value());
    if (_model.openCount)
        _openCount->setText(u"פתוחות: "_s + QString::number(*_model.openCount));
}
