#include "ruk_card.h"

#include "l10n/app_localizations.h"
#include "models/order_adapter.h"
#include "utils/detach.h"
#include "widgets/card/blink_clock.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/phone_number_dialog.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/motion.h"
#include "widgets/kit/tap_area.h"
#include "widgets/order_primary_action_button.h"
#include "widgets/toast_host.h"

#include <QAbstractButton>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The widest border; the content stands inside it, so a blink step repaints the ring alone.
constexpr int ringWidth = 3;
constexpr double cornerRadius = 8;
// With the ring, 12 pixels between the frame and the content.
constexpr int contentPadding = 9;
constexpr auto scrollDuration = 300ms;
constexpr std::chrono::milliseconds contentMaximumAge = 10s;
constexpr qint64 blinkPeriodMs = 2000;
// Qt's raster engine hands a fill of more than about 96 rows to its thread pool, whose wake-ups cost
// far more than a card's fills; bands of 32 rows stay on this thread, also under a clip of two
// rectangles a row (a blink step's ring).
constexpr int fillBand = 32;
// The wait before each kept image is made (see _keepContentLater).
constexpr auto keptContentSpacing = 4ms;

ReadyForPickupHandler::SaveOrder orNothing(ReadyForPickupHandler::SaveOrder save) {
    if (save)
        return save;
    return [](RukOrder) -> QCoro::Task<> { co_return; };
}

void fillInBands(QPainter &painter, const QRect &area, const QColor &colour) {
    for (int top = area.top(); top <= area.bottom(); top += fillBand)
        painter.fillRect(QRect(area.left(), top, area.width(), std::min(fillBand, area.bottom() + 1 - top)),
                         colour);
}

// The squares at a box's corners, where its rounding lies.
std::array<QRect, 4> cornerSquares(const QRect &box, int size) {
    const int right = box.right() + 1 - size;
    const int bottom = box.bottom() + 1 - size;
    return {QRect(box.left(), box.top(), size, size), QRect(right, box.top(), size, size),
            QRect(box.left(), bottom, size, size), QRect(right, bottom, size, size)};
}

// A box twice a corner square's size that shares that square's corner of the card: rounded with the
// card's radius, its corner is the card's, and it is small to rasterise.
QRectF cornerBox(const QRect &square, const QRect &card) {
    const double size = 2.0 * square.width();
    const double left = square.left() == card.left() ? card.left() : card.right() + 1 - size;
    const double top = square.top() == card.top() ? card.top() : card.bottom() + 1 - size;
    return {left, top, size, size};
}

// Every part of the content in sight, in widget order: place, size, enabled, hover and pressed state.
// A layout pass, a scroll, a part shown or hidden, or a finger on a button changes it. A part outside
// the sight (most of a tall card lies below it) is clipped away with all inside it, so it is skipped.
void appendContentLayout(const QWidget *widget, const QPoint &offset, const QRect &sight,
                         std::vector<int> &layout) {
    for (const QObject *child : widget->children()) {
        const auto *part = qobject_cast<const QWidget *>(child);
        if (!part || part->isHidden())
            continue;
        const QRect box = part->geometry().translated(offset);
        if (!box.intersects(sight))
            continue;
        const auto *button = qobject_cast<const QAbstractButton *>(part);
        layout.insert(layout.end(), {box.x(), box.y(), box.width(), box.height(), int(part->isEnabled()),
                                     int(part->underMouse()), int(button && button->isDown())});
        appendContentLayout(part, box.topLeft(), sight, layout);
    }
}

// The format of the device a painter paints on, so a kept image is painted exactly as that device
// would be.
QImage::Format targetFormat(QPainter &painter) {
    const QPaintDevice *device = painter.paintEngine()->paintDevice();
    if (device && device->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage *>(device)->format();
        if (format != QImage::Format_Invalid)
            return format;
    }
    return QImage::Format_ARGB32_Premultiplied;
}

std::deque<QPointer<RukCard>> &cardsAwaitingKeptContent() {
    static std::deque<QPointer<RukCard>> cards;
    return cards;
}

bool hasPulsingButton(const RukCardContentModel &model) {
    return std::any_of(model.items.cbegin(), model.items.cend(),
                       [](const ItemLineModel &item) { return item.header.sms && item.header.sms->pulses; });
}

// The blink runs 0 to 1 and back in two seconds; each half eases in and out.
double blinkAt(double progress) {
    static const QEasingCurve easing = displayEaseInOut();
    return easing.valueForProgress(progress <= 0.5 ? 2 * progress : 2 - 2 * progress);
}

QCoro::Task<> saveReportingFailure(std::function<QCoro::Task<>(RukOrder)> save, RukOrder order,
                                   std::function<void(const QString &)> onFailure) {
    const QString key = OrderAdapter::orderKey(order);
    try {
        co_await save(std::move(order));
    } catch (...) {
        onFailure(key);
        throw;
    }
}

} // namespace

void showChangeNotSaved(QWidget *context) {
    ToastHost::of(context->window())
        ->showMessage(LocalizationHelper().changeNotSaved(), ToastHost::Variant::failure);
}

RukCard::RukCard(RukCardInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _callbacks(std::move(inputs.callbacks))
    , _printSingleItemOnTap(inputs.printSingleItemOnTap)
    , _logic(std::move(inputs.order), std::move(inputs.settings), DateTime::currentLocal())
    , _translators(_translationService)
    , _scrollController(new QScrollArea(this))
    , _content(new RukCardContent)
    , _deliveryTimer(new QTimer(this)) {
    setObjectName(u"ruk_card"_s);
    _scrollController->setObjectName(u"card_scroll"_s);
    _scrollController->setFrameShape(QFrame::NoFrame);
    _scrollController->setWidgetResizable(true);
    _scrollController->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollController->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollController->viewport()->setAutoFillBackground(false);
    _scrollController->setAutoFillBackground(false);
    _content->setContentsMargins(contentPadding, contentPadding, contentPadding, contentPadding);
    _scrollController->setWidget(_content);
    // setWidget turns the content's background on; the card paints its own fill.
    _content->setAutoFillBackground(false);
    enableTouchScrolling(_scrollController);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ringWidth, ringWidth, ringWidth, ringWidth);
    column->addWidget(_scrollController);

    OrderPrimaryActionButton *primary = _content->primaryButton();
    primary->setButtonKey(u"card_delivered"_s);
    TapArea::install(primary);
    connect(_content, &RukCardContent::itemTapped, this, &RukCard::_handleItemTap);
    connect(_content, &RukCardContent::itemMessageRequested, this, [this](int index) {
        detach(_sendReadyItemCustomerNotification(index),
               u"RukCard: Error requesting the item's ready message: "_s);
    });
    connect(_content, &RukCardContent::primaryPressed, this, &RukCard::_handlePrimaryAction);
    connect(_content, &RukCardContent::editPhoneRequested, this, &RukCard::_editPhoneNumber);
    connect(_content, &RukCardContent::printAllRequested, this, &RukCard::_printOrderLabels);
    connect(_content, &RukCardContent::enlargeRequested, this, &RukCard::_showEnlarged);

    _redraw();
    _apply(_logic.creationEffects());
    _deliveryTimer->setObjectName(u"card_delivery_timer"_s);
    _deliveryTimer->setInterval(1s);
    connect(_deliveryTimer, &QTimer::timeout, this, &RukCard::_checkDeliveryTime);
    _deliveryTimer->start();
    detach(_translationService.initialize(), u"Error initializing translation service: "_s);
}

RukCard::~RukCard() {
    if (_blink == Blink::running)
        BlinkClock::instance().leave();
}

void RukCard::setInputs(RukCardInputs inputs) {
    _callbacks = std::move(inputs.callbacks);
    _printSingleItemOnTap = inputs.printSingleItemOnTap;
    if (OrderAdapter::orderKey(inputs.order) != _logic.currentOrderKey()) {
        _startOver(std::move(inputs.order), std::move(inputs.settings));
        return;
    }
    if (!(inputs.settings == _logic.settings()))
        _logic.setSettings(inputs.settings);
    _apply(_logic.setParentOrder(inputs.order));
}

bool RukCard::isBlinking() const {
    return _blink != Blink::still;
}

void RukCard::holdBlinkAt(double value) {
    if (_blink == Blink::running) {
        _stopBlink();
        _blink = Blink::held;
    }
    _showBlinkStep(value);
}

// The straight parts are plain rectangles (the fill, then the border's strips over it); only the four
// corner squares hold antialiased rounded shapes, each drawn from a small box of its own (a path of
// the whole card, even clipped to a corner, is rasterised and stroked whole). A look painted a second
// time copies its corners from images made then (a blink step's look is new at every step). Only what
// the event asks for is painted: a blink step asks for the ring.
//
// A repaint that only follows a move of the card copies its content from the image kept of it when
// that image still shows what the content would paint (see KeptContent); any other repaint of the
// content lets its parts paint themselves, and the image kept may then be old. A moved card without a
// usable image asks for one, made later in a turn of its own.
void RukCard::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect box = rect();
    const QColor fill = _fill();
    const std::array<QRect, 4> squares = cornerSquares(box, qCeil(cornerRadius));
    QRegion corners;
    for (const QRect &square : squares)
        corners += square;
    const QRegion content = (QRegion(_scrollController->geometry()) - corners) & event->region();
    // At a fractional pixel ratio a copy would not fall on the pixels the parts paint.
    const bool moved = std::exchange(_movedSincePaint, false) && !content.isEmpty() &&
                       devicePixelRatioF() == std::trunc(devicePixelRatioF());
    _keptContent.format = targetFormat(painter);
    const bool copy = moved && _keptContentUsable();
    ElidedLabel *const age = _shownActiveTime();
    const QRect ageBox = age ? QRect(age->mapTo(this, QPoint()), age->size()) : QRect();
    // The age is painted over the image at every copy, so its own repaint (every second) keeps it.
    if (!copy && !(content - ageBox).isEmpty())
        _keptContent.current = false;
    if (moved && !copy && !hasPulsingButton(_content->model()))
        _keepContentLater();
    // Qt paints no part of a widget whose updates are off, so the copy stands alone.
    _scrollController->setAttribute(Qt::WA_UpdatesDisabled, copy);
    for (const QRect &part : (QRegion(box) - corners - (copy ? content : QRegion())) & event->region())
        fillInBands(painter, part, fill);
    const int width = _look.borderWidth;
    if (width > 0) {
        const QRegion ring = QRegion(box) - QRegion(box.adjusted(width, width, -width, -width));
        for (const QRect &part : (ring - corners) & event->region())
            fillInBands(painter, part, _look.border);
    }
    const bool sameLook = _corners.fill == fill && _corners.border == _look.border &&
                          _corners.borderWidth == width && _corners.pixelRatio == devicePixelRatioF();
    if (!sameLook)
        _corners = {fill, _look.border, width, devicePixelRatioF(), {}};
    for (size_t corner = 0; corner < squares.size(); ++corner) {
        const QRect &square = squares[corner];
        if (!event->region().intersects(square))
            continue;
        if (!sameLook) {
            painter.save();
            painter.setClipRect(square);
            _paintCorner(painter, square, fill);
            painter.restore();
            continue;
        }
        QImage &image = _corners.images[corner];
        if (image.isNull()) {
            image = QImage(qCeil(square.width() * _corners.pixelRatio),
                           qCeil(square.height() * _corners.pixelRatio), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(_corners.pixelRatio);
            image.fill(Qt::transparent);
            QPainter onImage(&image);
            onImage.translate(-square.topLeft());
            _paintCorner(onImage, square, fill);
        }
        painter.drawImage(square.topLeft(), image);
    }
    if (!copy)
        return;
    _paintKeptContent(painter, content);
    if (age && content.intersects(ageBox)) {
        painter.save();
        painter.setClipRegion(content);
        painter.drawImage(ageBox.topLeft(), _keptAge(age, ageBox));
        painter.restore();
    }
}

// The age as it paints itself over the kept image, made again when its text, look or place change
// (once a second) or the kept image is made again.
const QImage &RukCard::_keptAge(ElidedLabel *age, const QRect &box) {
    const std::optional<OrderIdRowModel> &row = _content->model().header.orderIdRow;
    const std::optional<CardTextLine> line = row ? row->activeTime : std::nullopt;
    KeptContent &kept = _keptContent;
    if (kept.age.isNull() || kept.ageBox != box || kept.ageLine != line) {
        const qreal ratio = devicePixelRatioF();
        const QRect inImage = box.translated(-_scrollController->pos());
        kept.age = kept.image.copy(
            QRectF(QPointF(inImage.topLeft()) * ratio, QSizeF(inImage.size()) * ratio).toRect());
        kept.age.setDevicePixelRatio(ratio);
        // Painted straight, not rendered: a render first walks every widget of the window.
        QPainter onImage(&kept.age);
        age->paintText(onImage);
        kept.ageBox = box;
        kept.ageLine = line;
    }
    return kept.age;
}

// The order's age beside its number, the one part that changes every second: the kept image is
// made without it, and a copy paints it over the image from an image of its own.
ElidedLabel *RukCard::_shownActiveTime() {
    if (!_activeTime || !_activeTime->isVisible())
        _activeTime = _content->findChild<ElidedLabel *>(u"card_active_time"_s);
    return _activeTime && _activeTime->isVisible() ? _activeTime.data() : nullptr;
}

QColor RukCard::_fill() const {
    return _look.fill.value_or(palette().color(QPalette::Base));
}

QSize RukCard::_keptContentSize() const {
    const qreal ratio = devicePixelRatioF();
    return {qCeil(_scrollController->width() * ratio), qCeil(_scrollController->height() * ratio)};
}

// Made from the same fill, size, pixel ratio and format, with the content laid out as now and nothing
// shown differently since.
bool RukCard::_keptContentUsable() const {
    const QImage &image = _keptContent.image;
    if (!_keptContent.current || _keptContent.fill != _fill() || image.size() != _keptContentSize() ||
        image.devicePixelRatio() != devicePixelRatioF() || image.format() != _keptContent.format)
        return false;
    std::vector<int> layout;
    layout.reserve(_keptContent.layout.size());
    appendContentLayout(_scrollController, {}, _scrollController->rect(), layout);
    return layout == _keptContent.layout;
}

// One image a turn, each after the loop has waited a little: a reload changes a handful of cards, and
// making all their images at once, or right after the paint that asked for them, would be the long
// turn they save.
void RukCard::_keepContentLater() {
    std::deque<QPointer<RukCard>> &waiting = cardsAwaitingKeptContent();
    if (std::find(waiting.cbegin(), waiting.cend(), this) != waiting.cend())
        return;
    waiting.emplace_back(this);
    if (waiting.size() == 1)
        QTimer::singleShot(keptContentSpacing, &RukCard::_keepNextContent);
}

void RukCard::_keepNextContent() {
    std::deque<QPointer<RukCard>> &waiting = cardsAwaitingKeptContent();
    while (!waiting.empty()) {
        const QPointer<RukCard> card = waiting.front();
        waiting.pop_front();
        if (card && card->isVisible()) {
            card->_keepContent();
            break;
        }
    }
    if (!waiting.empty())
        QTimer::singleShot(keptContentSpacing, &RukCard::_keepNextContent);
}

// The content over the fill as its parts paint it now.
void RukCard::_keepContent() {
    if (_keptContentUsable())
        return;
    QImage &image = _keptContent.image;
    const qreal ratio = devicePixelRatioF();
    if (image.size() != _keptContentSize() || image.devicePixelRatio() != ratio ||
        image.format() != _keptContent.format) {
        image = QImage(_keptContentSize(), _keptContent.format);
        image.setDevicePixelRatio(ratio);
    }
    _keptContent.fill = _fill();
    image.fill(_keptContent.fill);
    // Qt paints no widget whose updates are off: the age is left out.
    ElidedLabel *const age = _shownActiveTime();
    if (age)
        age->setAttribute(Qt::WA_UpdatesDisabled, true);
    _scrollController->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    _keptContent.age = QImage();
    if (age) {
        age->setAttribute(Qt::WA_UpdatesDisabled, false);
        _keptAge(age, QRect(age->mapTo(this, QPoint()), age->size()));
    }
    _keptContent.layout.clear();
    appendContentLayout(_scrollController, {}, _scrollController->rect(), _keptContent.layout);
    _keptContent.current = true;
}

// In bands, as the fills: a taller copy goes to the raster engine's thread pool. The parts paint
// themselves again once the event loop goes on.
void RukCard::_paintKeptContent(QPainter &painter, const QRegion &region) {
    const qreal ratio = devicePixelRatioF();
    const QPoint origin = _scrollController->pos();
    for (const QRect &part : region) {
        for (int top = part.top(); top <= part.bottom(); top += fillBand) {
            const QRect band(part.left(), top, part.width(), std::min(fillBand, part.bottom() + 1 - top));
            painter.drawImage(band, _keptContent.image,
                              QRectF(QPointF(band.topLeft() - origin) * ratio, QSizeF(band.size()) * ratio));
        }
    }
    QMetaObject::invokeMethod(
        this, [this] { _scrollController->setAttribute(Qt::WA_UpdatesDisabled, false); },
        Qt::QueuedConnection);
}

void RukCard::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    _movedSincePaint = true;
}

// A change of palette, font, style, direction, language or activation reaches every part.
void RukCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    _keptContent.current = false;
}

// A corner square: its part of a small rounded box filled, then the border stroked. It depends on the
// look and which corner it is, never on the card's size.
void RukCard::_paintCorner(QPainter &painter, const QRect &square, const QColor &fill) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const int width = _look.borderWidth;
    const QRectF small = cornerBox(square, rect());
    QPainterPath shape;
    shape.addRoundedRect(small, cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    if (width <= 0)
        return;
    const double inset = width / 2.0;
    painter.setPen(QPen(_look.border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(small.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                            cornerRadius - inset);
}

void RukCard::_handleItemTap(int index) {
    const bool printOnTap = _printSingleItemOnTap && bool(_callbacks.onPrintItem);
    _apply(_logic.handleItemTap(index, printOnTap, DateTime::currentLocal()));
}

QCoro::Task<> RukCard::_printSingleItemOnce(RukCardPrintJob job) {
    QPointer<RukCard> self(this);
    const auto print = _callbacks.onPrintItem;
    const auto save = _callbacks.onOrderUpdated;
    bool printed = false;
    try {
        printed = co_await print(job.order, job.item);
    } catch (...) {
        if (self)
            self->_logic.failPrint(job);
        throw;
    }
    if (self) {
        self->_apply(self->_logic.finishPrint(job, printed));
    } else if (printed && save) {
        // The mark is saved on the copy that was printed, so that label is never printed again.
        detach(save(RukCardLogic::withItemPrinted(job.order, job.index)), u"RukCard: Error saving order: "_s);
    }
}

QCoro::Task<> RukCard::_sendReadyItemCustomerNotification(int index) {
    const auto request = _callbacks.onReadyItemCustomerNotification;
    if (!request)
        co_return;
    const std::optional<RukCardMessageJob> job = _logic.beginMessage(index);
    if (!job)
        co_return;
    _redraw();
    QPointer<RukCard> self(this);
    const auto finish = [&self, &job] {
        if (!self)
            return;
        self->_logic.finishMessage(*job);
        self->_redraw();
    };
    try {
        co_await request(job->order, job->itemNumber);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void RukCard::_handlePrimaryAction() {
    if (_callbacks.onDelivered)
        detach(_reportingFailure(_callbacks.onDelivered)(_logic.currentOrder()),
               u"RukCard: Error marking order delivered: "_s);
}

void RukCard::_editPhoneNumber() {
    QPointer<RukCard> self(this);
    auto onSave = [self, save = orNothing(_callbacks.onOrderUpdated)](const RukOrder &updated) {
        RukOrder toSave = updated;
        if (self) {
            toSave = self->_logic.applyPhoneNumber(updated);
            self->_redraw();
        }
        return save(toSave);
    };
    auto *dialog = new PhoneNumberDialog(_logic.currentOrder(), AppLocalizations::current(),
                                         std::move(onSave), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RukCard::_printOrderLabels() {
    if (_callbacks.onPrintOrderLabels)
        detach(_callbacks.onPrintOrderLabels(_logic.currentOrder()),
               u"RukCard: Error printing order labels: "_s);
}

void RukCard::_showEnlarged() {
    if (_callbacks.onShowEnlarged)
        _callbacks.onShowEnlarged(_logic.currentOrder());
}

// Nothing of the ticket shown before reaches this one: a scroll or a pickup still waiting for a frame
// finds another order key and does nothing, and print and message results go to the order they were for.
void RukCard::_startOver(RukOrder order, RukCardSettings settings) {
    _logic = RukCardLogic(std::move(order), std::move(settings), DateTime::currentLocal());
    _contentKey.reset();
    _stopBlink();
    _blinkValue = 0;
    _content->setBlinkValue(0);
    _redraw();
    setScrollOffset(_scrollController, 0);
    _apply(_logic.creationEffects());
}

void RukCard::_apply(const RukCardEffects &effects) {
    if (effects.pickup)
        _runPickup(*effects.pickup);
    if (effects.redraw)
        _redraw();
    if (effects.save && _callbacks.onOrderUpdated)
        detach(_reportingFailure(_callbacks.onOrderUpdated)(*effects.save),
               u"RukCard: Error saving order: "_s);
    if (effects.pickupAfterNextFrame)
        _schedulePickup();
    if (effects.scroll)
        _scheduleScroll(*effects.scroll);
    if (effects.print)
        detach(_printSingleItemOnce(*effects.print), u"RukCard: Error printing item label: "_s);
}

// The save, with its failure shown on the card: the local copy goes back to the stored order and the
// window says the change was not saved. The failure still reaches whoever awaits the save.
RukCard::SaveOrder RukCard::_reportingFailure(SaveOrder save) {
    const QPointer<RukCard> self(this);
    return [self, save = std::move(save)](RukOrder order) {
        return saveReportingFailure(save, std::move(order), [self](const QString &key) {
            if (self)
                self->_showSaveFailed(key);
        });
    };
}

void RukCard::_showSaveFailed(const QString &orderKey) {
    if (_logic.dropLocalCopy(orderKey))
        _redraw();
    showChangeNotSaved(this);
}

void RukCard::_runPickup(const RukOrder &order) {
    QPointer<RukCard> self(this);
    _readyForPickupHandler.handleReadyForPickup(
        order, _reportingFailure(orNothing(_callbacks.onOrderUpdated)),
        _reportingFailure(orNothing(_callbacks.onReadyForPickup)), [self](const RukOrder &marked) {
            if (self)
                self->_logic.replaceCurrentOrder(marked);
        });
}

void RukCard::_schedulePickup() {
    afterNextFrame(this, [this, key = _logic.currentOrderKey()] {
        if (const std::optional<RukOrder> order = _logic.takeScheduledPickup(key)) {
            _runPickup(*order);
            _redraw();
        }
    });
}

void RukCard::_scheduleScroll(const RukCardScroll &scroll) {
    afterNextFrame(this, [this, scroll, key = _logic.currentOrderKey()] {
        if (key != _logic.currentOrderKey())
            return;
        const std::optional<int> target = _logic.scrollTarget(scroll);
        if (!target)
            return;
        if (*target < 0)
            _scrollToDeliveredButton();
        else
            _scrollToItem(*target);
    });
}

void RukCard::_scrollToItem(int index) {
    ItemWidget *item = _content->itemWidget(index);
    if (item && item->isVisible())
        revealInScrollAreas(item, 0.2, scrollDuration);
}

void RukCard::_scrollToDeliveredButton() {
    OrderPrimaryActionButton *button = _content->primaryButton();
    if (button->isVisible())
        revealInScrollAreas(button, 0.5, scrollDuration);
}

// Redraws the card from its state. The content is built again, looking every text up, only when
// something it shows may have changed: the state, the frame values, the catalogue or the loaded
// translations, or when it is older than the main screen's ten-second rebuild, so a translation that
// changed in place still shows within that time. Otherwise only the active time moves on.
void RukCard::_redraw() {
    const DateTime now = DateTime::currentLocal();
    _frame = _logic.frame(now, _callbacks.resolvePrimaryAction);
    ContentKey key{
        _logic.revision(), _frame, bool(_callbacks.onPrintOrderLabels), AppLocalizations::current(), {}};
    for (const ArbEntries &entries : std::as_const(ItemTranslationService::sharedState().arbCache))
        key.translationSizes.append(entries.size());
    if (key == _contentKey && _contentAge.isValid() && _contentAge.elapsed() < contentMaximumAge.count()) {
        _refreshActiveTime(now);
    } else {
        const RukCardContentInputs inputs{.order = _logic.currentOrder(),
                                          .shownItems = _frame.shownItems,
                                          .allShownReady = _frame.allShownReady,
                                          .settings = _logic.settings(),
                                          .printOrderLabelsGiven = key.printOrderLabelsGiven,
                                          .primaryAction = _frame.primaryAction,
                                          .sendingSmsItemNumbers = _logic.sendingSmsItemNumbers(),
                                          .now = now};
        _content->apply(RukCardContentModel::build(inputs, _translators, LocalizationHelper()));
        _keptContent.current = false;
        // A screen reader announces the card by its order number.
        const std::optional<OrderIdRowModel> &idRow = _content->model().header.orderIdRow;
        setAccessibleName(idRow ? idRow->number.text : QString());
        _contentKey = std::move(key);
        _contentAge.start();
    }
    _updateBlink();
    const RukCardFrameLook look =
        RukCardLogic::frameLook(_frame, _logic.currentOrder().isRestored, _blinkValue);
    if (!(look == _look)) {
        _look = look;
        update();
    }
    emit redrawn();
}

void RukCard::_checkDeliveryTime() {
    if (_logic.updateDeliveryTimePassed(DateTime::currentLocal()))
        _redraw();
}

void RukCard::_updateBlink() {
    if (_frame.blink && !isBlinking()) {
        _startBlink();
    } else if (!_frame.blink && isBlinking()) {
        _stopBlink();
        _showBlinkStep(0);
    }
}

void RukCard::_startBlink() {
    _blink = Blink::running;
    _blinkStarted.start();
    connect(&BlinkClock::instance(), &BlinkClock::ticked, this, &RukCard::_blinkTick, Qt::UniqueConnection);
    BlinkClock::instance().join();
}

void RukCard::_stopBlink() {
    if (_blink == Blink::running) {
        disconnect(&BlinkClock::instance(), &BlinkClock::ticked, this, &RukCard::_blinkTick);
        BlinkClock::instance().leave();
    }
    _blink = Blink::still;
}

void RukCard::_blinkTick() {
    _showBlinkStep(blinkAt(double(_blinkStarted.elapsed() % blinkPeriodMs) / double(blinkPeriodMs)));
}

// A blink step draws the ring and the pulsing buttons from the values of the last redraw, and moves
// the active time on; it looks no text up.
void RukCard::_showBlinkStep(double value) {
    _blinkValue = value;
    _content->setBlinkValue(value);
    if (hasPulsingButton(_content->model()))
        _keptContent.current = false;
    _look = RukCardLogic::frameLook(_frame, _logic.currentOrder().isRestored, value);
    _repaintFrameRing();
    _refreshActiveTime(DateTime::currentLocal());
}

void RukCard::_refreshActiveTime(const DateTime &now) {
    const std::optional<OrderIdRowModel> &row = _content->model().header.orderIdRow;
    if (!row || !row->activeTime)
        return;
    const QString activeTime = RukCardContentModel::activeTimeText(_logic.currentOrder(), now);
    if (activeTime == row->activeTime->text)
        return;
    RukCardContentModel model = _content->model();
    model.header.orderIdRow->activeTime->text = activeTime;
    _content->apply(model);
}

// The ring and the corner squares, where the rounded border reaches further in.
void RukCard::_repaintFrameRing() {
    const QRect inner = rect().adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    QRegion ring = QRegion(rect()).subtracted(QRegion(inner));
    for (const QRect &square : cornerSquares(rect(), qCeil(cornerRadius)))
        ring += square;
    update(ring);
}
