#pragma once

#include "models/order_primary_action_state.h"
#include "models/ruk_order.h"
#include "utils/date_time.h"
#include "widgets/card/ruk_card_settings.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// A label print the card starts for one item, with the order it was started for.
struct RukCardPrintJob {
    QString orderKey{};
    int index = 0;
    QString key{};
    RukOrder order{};
    RukItem item{};
};

// A per-item ready message the card asks for, with the order it was asked for.
struct RukCardMessageJob {
    QString orderKey{};
    RukOrder order{};
    qint64 itemNumber = 0;
};

// Where the card scrolls once the next frame is drawn.
struct RukCardScroll {
    enum class Kind { nextUnreadyItem, deliveredButton };
    Kind kind = Kind::nextUnreadyItem;
    // The tapped item, for nextUnreadyItem.
    int fromIndex = 0;

    friend bool operator==(const RukCardScroll &, const RukCardScroll &) = default;
};

// What the card must do after one operation of its logic.
struct RukCardEffects {
    bool redraw = false;
    // Hand this order to onOrderUpdated without waiting.
    std::optional<RukOrder> save{};
    // Run the ready-for-pickup handler with this order now.
    std::optional<RukOrder> pickup{};
    // Run the manual-mode pickup once the next frame is drawn (takeScheduledPickup).
    bool pickupAfterNextFrame = false;
    std::optional<RukCardScroll> scroll{};
    // Start this label print without waiting; its key is marked tapped and printing already.
    std::optional<RukCardPrintJob> print{};
};

// The five values a card's frame and content are drawn from, computed once per redraw.
struct RukCardFrame {
    QList<int> shownItems{};
    bool allShownReady = false;
    OrderPrimaryActionState primaryAction{};
    bool blink = false;
    bool late = false;

    friend bool operator==(const RukCardFrame &, const RukCardFrame &) = default;
};

// The frame's border and fill; no fill means the theme's card colour.
struct RukCardFrameLook {
    QColor border{};
    int borderWidth = 0;
    std::optional<QColor> fill{};

    friend bool operator==(const RukCardFrameLook &, const RukCardFrameLook &) = default;
};

// The state of one ticket card and every rule it follows, without widgets: its local copy of the
// order, the order the grid gave last, the all-ready latch, the late flag and the three guards against
// doing one thing twice at once. Each operation says what the card must do next. Times come in as
// arguments, so every rule is a pure function of its inputs.
//
// The guards follow the order: when another order comes to the card's place, they start empty, and a
// print or message result for an order the card no longer shows changes nothing of the card.
class RukCardLogic {
public:
    // Creation: the local copy is the order, the latch and the late flag are computed, and, in manual
    // mode with every item ready and no pickup yet, the pickup waits for the first frame.
    RukCardLogic(RukOrder order, RukCardSettings settings, const DateTime &now);

    RukCardEffects creationEffects() const;
    void setSettings(const RukCardSettings &settings) {
        _settings = settings;
        ++_revision;
    }

    // A new order from the grid, compared with the one it gave before (not with the local copy).
    RukCardEffects setParentOrder(const RukOrder &order);

    // printOnTap: print-once mode is on and the card was given a way to print one item.
    RukCardEffects handleItemTap(int index, bool printOnTap, const DateTime &now);
    RukCardEffects toggleItemReady(int index, const DateTime &now);

    // Print once: none when the index is outside the items or the key is being printed already.
    std::optional<RukCardPrintJob> beginPrint(int index, const QString &key);
    // The print gave a result. True sets the printed mark while the card shows that order and item.
    RukCardEffects finishPrint(const RukCardPrintJob &job, bool printed);
    // The print failed with an error: the key stays tapped.
    void failPrint(const RukCardPrintJob &job);
    // The order with the item at index marked printed (the order unchanged for an index outside).
    static RukOrder withItemPrinted(const RukOrder &order, int index);

    // The ready message of one item: none without an item number or while one is asked for. Marks the
    // item "pending" in the local copy; the card redraws.
    std::optional<RukCardMessageJob> beginMessage(int index);
    // The request ended, well or not; the card redraws.
    void finishMessage(const RukCardMessageJob &job);

    // The scheduled manual-mode pickup, when the card still shows that order, every item is still
    // ready and the order is not ready for pickup yet.
    std::optional<RukOrder> takeScheduledPickup(const QString &orderKey) const;
    // The pickup's local update: replaces the copy while it is the same order. True when it did.
    bool replaceCurrentOrder(const RukOrder &order);
    // A save of that order failed: while the card shows it, the local copy goes back to the order the
    // grid gave last, the stored one. The guards stay, so a label printed meanwhile is not printed
    // again. True when the copy went back.
    bool dropLocalCopy(const QString &orderKey);

    // A phone number saved from the dialog (updated is the dialog's order with the new number): when
    // the card still shows that order, the number goes into its copy, which is then what is saved;
    // otherwise the dialog's order is saved as it is.
    RukOrder applyPhoneNumber(const RukOrder &updated);

    // The delivery-wait check: true when the late flag changed (the card then redraws).
    bool updateDeliveryTimePassed(const DateTime &now);

    RukCardFrame
    frame(const DateTime &now,
          const std::function<OrderPrimaryActionState(const RukOrder &)> &resolvePrimaryAction) const;
    static RukCardFrameLook frameLook(const RukCardFrame &frame, bool restored, double blinkValue);

    // The item or button to scroll to for a request, at the time it runs: an item index, -1 for the
    // Delivered button, none for nowhere.
    std::optional<int> scrollTarget(const RukCardScroll &scroll) const;

    static bool areAllItemsReady(const QList<RukItem> &items);
    bool isDeliveryTimePassed(const DateTime &now) const;
    bool shouldBlink(const DateTime &now) const;
    // The print key: the item number as decimal text, else "i" and the item's index.
    static QString itemKey(const RukOrder &order, int index);

    // Moves on at every change of what the content shows: the local copy, the message guard, the
    // settings. An equal revision is an equal content, so the card can skip rebuilding it.
    quint64 revision() const { return _revision; }
    const RukOrder &currentOrder() const { return _currentOrder; }
    QString currentOrderKey() const;
    const RukOrder &parentOrder() const { return _parentOrder; }
    const RukCardSettings &settings() const { return _settings; }
    bool allItemsReady() const { return _allItemsReady; }
    bool deliveryTimePassed() const { return _deliveryTimePassed; }
    const QSet<qint64> &sendingSmsItemNumbers() const { return _sendingSmsItemNumbers; }
    const QSet<QString> &tappedItemKeys() const { return _tappedItemKeys; }
    const QSet<QString> &printingItemKeys() const { return _printingItemKeys; }

private:
    bool _isManual() const;
    bool _pickupDue() const;
    bool _isLate(const std::optional<DateTime> &since, const DateTime &now) const;
    bool _hasIndex(int index) const;

    RukOrder _currentOrder;
    RukOrder _parentOrder;
    RukCardSettings _settings;
    bool _allItemsReady = false;
    bool _deliveryTimePassed = false;
    QSet<qint64> _sendingSmsItemNumbers;
    QSet<QString> _tappedItemKeys;
    QSet<QString> _printingItemKeys;
    quint64 _revision = 0;
};

QDebug operator<<(QDebug debug, const RukCardScroll &scroll);
QDebug operator<<(QDebug debug, const RukCardFrame &frame);
QDebug operator<<(QDebug debug, const RukCardFrameLook &look);
