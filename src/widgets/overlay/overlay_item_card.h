#pragma once

#include "models/ruk_item.h"
#include "services/routing/item_printer_names.h"
#include "translation/item_translation_service.h"
#include "widgets/overlay/overlay_item_card_model.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class CardBox;
class CardLabel;
class OverlayChipRow;
class QVBoxLayout;

// What the enlarged ticket gives one item card.
struct OverlayItemCardInputs {
    RukItem item{};
    // The item's position in the ticket's full item list.
    int index = 0;
    bool showIngredients = true;
    // The order id, else the invoice id: the key of the ticket's stored item rows.
    QString ticketKey{};
};

// One item of the enlarged ticket. The whole card is one tap area (mouse or touch) that reports the
// item's index. Its printers are loaded once, when the card is made, and not again when the ticket
// changes: the overlay keeps its cards by position. A card that goes before its load ends is left
// alone by it.
class OverlayItemCard : public QWidget {
    Q_OBJECT

public:
    explicit OverlayItemCard(OverlayItemCardInputs inputs, QWidget *parent = nullptr);

    // Redraws what changed; the printers stay as loaded.
    void setInputs(OverlayItemCardInputs inputs);

    const OverlayItemCardModel &model() const { return _model; }
    const OverlayItemCardInputs &inputs() const { return _inputs; }
    bool isLoading() const { return _loading; }
    // None until loaded.
    const std::optional<ItemPrinters> &printers() const { return _printers; }

signals:
    void tapped(int index);
    // The printers have been loaded and shown.
    void printersLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _loadPrinterNames();
    void _refresh();
    void _rebuildBody();

    OverlayItemCardInputs _inputs;
    ItemTranslationService _translation;
    std::optional<ItemPrinters> _printers;
    bool _loading = false;
    OverlayItemCardModel _model;
    bool _applied = false;

    QVBoxLayout *const _column;
    CardLabel *const _name;
    OverlayChipRow *const _printerChips;
    CardBox *const _readyBadge;
    CardLabel *const _readyText;
    QWidget *_body = nullptr;
    CardLabel *const _price;
};
