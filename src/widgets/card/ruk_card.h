#pragma once

#include "models/order_primary_action_state.h" // OrderPrimaryActionState
#include "models/ruk_order.h"
#include "translation/item_translation_service.h"
#include "widgets/card/ready_for_pickup_handler.h"
#include "widgets/card/ruk_card_content_model.h"
#include "widgets/card/ruk_card_logic.h"
#include "widgets/card/ruk_card_settings.h"
#include "widgets/card/ruk_card_translators.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class ElidedLabel;
class QPainter;
class QScrollArea;
class QTimer;
class RukCardContent;

class QWidget;

// Tells, in the window of the context, that a change of an order was not saved: a red transient
// message in the UI language.
void showChangeNotSaved(QWidget *context);

// The operations a card hands its order to; the grid fills them from the main screen. The two print
// callbacks are empty when their condition fails.
struct RukCardCallbacks {
    std::function<QCoro::Task<>(RukOrder)> onOrderUpdated{};
    std::function<QCoro::Task<>(RukOrder, qint64 itemNumber)> onReadyItemCustomerNotification{};
    std::function<QCoro::Task<>(RukOrder)> onDelivered{};
    std::function<void(const RukOrder &)> onShowEnlarged{};
    std::function<QCoro::Task<>(RukOrder)> onReadyForPickup{};
    std::function<OrderPrimaryActionState(const RukOrder &)> resolvePrimaryAction{};
    std::function<QCoro::Task<>(RukOrder)> onPrintOrderLabels{};
    std::function<QCoro::Task<bool>(RukOrder, RukItem)> onPrintItem{};
};

// Everything the grid gives a card, in one value.
struct RukCardInputs {
    RukOrder order{};
    RukCardCallbacks callbacks{};
    RukCardSettings settings{};
    bool printSingleItemOnTap = false;
};

// One active order as a ticket card: a rounded frame (red border when late, pulsing when a ready order
// waits too long for pickup) around a scroll area holding the card's content. The card works on a
// local copy of its order, so every tap shows at once, and hands each change to its callbacks. The
// grid reuses a card by position through setInputs; the card sizes itself to the geometry it is given.
// What the card shows of a ticket (its scroll offset, blink phase, pending scroll and pickup, local
// copy) belongs to that ticket: a card given another ticket starts over as a new card would.
class RukCard : public QWidget {
    Q_OBJECT

public:
    explicit RukCard(RukCardInputs inputs, QWidget *parent = nullptr);
    ~RukCard() override;
    // The grid's refresh: a new order from the parent (compared with the previous parent order), fresh
    // callbacks and settings; redraws. Cheap when nothing changed. Another ticket (another order key)
    // is shown from its top.
    void setInputs(RukCardInputs inputs);

    // What tests and the screenshots read.
    const RukCardLogic &logic() const { return _logic; }
    const RukOrder &currentOrder() const { return _logic.currentOrder(); }
    const RukCardFrame &frame() const { return _frame; }
    RukCardContent *content() const { return _content; }
    QScrollArea *scrollArea() const { return _scrollController; }
    bool isBlinking() const;
    double blinkValue() const { return _blinkValue; }
    // Stops a running blink where it stands and shows the value (0 to 1): for pixel checks and
    // screenshots of one blink step.
    void holdBlinkAt(double value);

signals:
    // After every redraw of the card from its state.
    void redrawn();

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _handleItemTap(int index);
    QCoro::Task<> _printSingleItemOnce(RukCardPrintJob job);
    QCoro::Task<> _sendReadyItemCustomerNotification(int index);
    void _handlePrimaryAction();
    void _editPhoneNumber();
    void _printOrderLabels();
    void _showEnlarged();

    void _startOver(RukOrder order, RukCardSettings settings);
    using SaveOrder = std::function<QCoro::Task<>(RukOrder)>;
    SaveOrder _reportingFailure(SaveOrder save);
    void _showSaveFailed(const QString &orderKey);
    void _apply(const RukCardEffects &effects);
    void _runPickup(const RukOrder &order);
    void _schedulePickup();
    void _scheduleScroll(const RukCardScroll &scroll);
    void _scrollToItem(int index);
    void _scrollToDeliveredButton();

    void _redraw();
    void _refreshActiveTime(const DateTime &now);
    void _checkDeliveryTime();
    void _updateBlink();
    void _startBlink();
    void _stopBlink();
    void _blinkTick();
    void _showBlinkStep(double value);
    void _repaintFrameRing();
    void _paintCorner(QPainter &painter, const QRect &square, const QColor &fill) const;
    QColor _fill() const;
    QSize _keptContentSize() const;
    bool _keptContentUsable() const;
    void _keepContentLater();
    static void _keepNextContent();
    void _keepContent();
    void _paintKeptContent(QPainter &painter, const QRegion &region);
    ElidedLabel *_shownActiveTime();
    const QImage &_keptAge(ElidedLabel *age, const QRect &box);

    RukCardCallbacks _callbacks;
    bool _printSingleItemOnTap = false;
    RukCardLogic _logic;
    RukCardFrame _frame;
    ItemTranslationService _translationService;
    RukCardTranslators _translators;
    ReadyForPickupHandler _readyForPickupHandler;
    QScrollArea *const _scrollController;
    RukCardContent *const _content;
    QTimer *const _deliveryTimer;
    RukCardFrameLook _look;
    // The last painted look and, once it is painted again, its four rounded corners as images:
    // rasterising them at every paint was a tenth of a full grid's repaint (every card repaints when
    // the grid shifts).
    struct CornerImages {
        QColor fill;
        QColor border;
        int borderWidth = 0;
        qreal pixelRatio = 0;
        std::array<QImage, 4> images;
    };
    CornerImages _corners;
    // The content as it was last painted over the card's fill, kept for the repaints that only move
    // the card: the grid shifts by a ticket twenty times a second and every card then repaints, each
    // of its texts shaped and drawn again. A moved card copies this image and its content is not
    // painted; the copy is made again when anything the content shows may differ (see paintEvent).
    struct KeptContent {
        // In the format of the device last painted on.
        QImage image;
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        // False once the content may show something else: a new model, a pulse of its message
        // buttons, a change of look, or any part but the age painting itself.
        bool current = false;
        QColor fill;
        // Every part in sight: place, size, enabled, hover and pressed state, in widget order.
        std::vector<int> layout;
        // The age over the image where it stands, and what it showed.
        QImage age;
        QRect ageBox;
        std::optional<CardTextLine> ageLine;
    };
    KeptContent _keptContent;
    QPointer<ElidedLabel> _activeTime;
    bool _movedSincePaint = false;
    // What the shown content was built from; an equal key, within its age, reuses it.
    struct ContentKey {
        quint64 revision = 0;
        RukCardFrame frame{};
        bool printOrderLabelsGiven = false;
        const void *catalogue = nullptr;
        QList<qsizetype> translationSizes{};

        friend bool operator==(const ContentKey &, const ContentKey &) = default;
    };
    std::optional<ContentKey> _contentKey;
    QElapsedTimer _contentAge;
    // The blink: still, stepped by the BlinkClock from its start, or held at a value.
    enum class Blink { still, running, held };
    Blink _blink = Blink::still;
    QElapsedTimer _blinkStarted;
    double _blinkValue = 0;
};
