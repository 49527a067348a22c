#pragma once

#include "models/order_primary_action_state.h"
#include "models/ruk_order.h"
#include "utils/date_time.h"
#include "widgets/card/ruk_card_settings.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/rich_run_text.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class LocalizationHelper;
class RukCardTranslators;
class QDebug;

// One line of plain text in one style. An invalid colour is the palette's text colour.
struct CardTextLine {
    QString text{};
    QColor color{};
    int pixelSize = 14;
    int weight = 400;
    bool italic = false;
    bool strikeOut = false;

    friend bool operator==(const CardTextLine &, const CardTextLine &) = default;
};

// A rounded box with one bold text: the restored mark and the ready mark.
struct CardBadgeModel {
    QString text{};
    QColor fill{};
    int radius = 8;
    int pixelSize = 14;

    friend bool operator==(const CardBadgeModel &, const CardBadgeModel &) = default;
};

struct OrderIdRowModel {
    QString enlargeTooltip{};
    bool showPrint = false;
    QString printTooltip{};
    CardTextLine number{};
    // The mark of orders that came from the "INMANAGE" source.
    bool showSourceMark = false;
    std::optional<CardTextLine> activeTime{};

    friend bool operator==(const OrderIdRowModel &, const OrderIdRowModel &) = default;
};

// A grey line of the header (terminal, branch, cashier) with the 2-pixel gap above it or not.
struct HeaderInfoRowModel {
    CardTextLine line{};
    bool gapAbove = false;

    friend bool operator==(const HeaderInfoRowModel &, const HeaderInfoRowModel &) = default;
};

struct CustomerRowsModel {
    CardTextLine name{};
    QString editTooltip{};
    CardTextLine phoneLabel{};
    CardTextLine phoneNumber{};
    bool gapAbove = false;

    friend bool operator==(const CustomerRowsModel &, const CustomerRowsModel &) = default;
};

struct MethodBoxModel {
    QString label{};
    IconGlyph icon{};
    QColor color{};
    int pixelSize = 12;

    friend bool operator==(const MethodBoxModel &, const MethodBoxModel &) = default;
};

// The rows of the header, each present only when its condition holds.
struct RukCardHeaderModel {
    std::optional<CardBadgeModel> restored{};
    std::optional<OrderIdRowModel> orderIdRow{};
    std::optional<HeaderInfoRowModel> terminal{};
    std::optional<HeaderInfoRowModel> branch{};
    std::optional<HeaderInfoRowModel> cashier{};
    std::optional<CustomerRowsModel> customer{};
    std::optional<MethodBoxModel> method{};
    std::optional<CardBadgeModel> ready{};

    friend bool operator==(const RukCardHeaderModel &, const RukCardHeaderModel &) = default;
};

// One chosen answer: its text and, at the line's end, its price ("" for none).
struct AnswerLineModel {
    QString text{};
    QString price{};
    QColor color{};
    int pixelSize = 11;

    friend bool operator==(const AnswerLineModel &, const AnswerLineModel &) = default;
};

struct QuestionBlockModel {
    QString title{};
    QColor color{};
    int titlePixelSize = 12;
    QList<AnswerLineModel> answers{};

    friend bool operator==(const QuestionBlockModel &, const QuestionBlockModel &) = default;
};

struct CommentPartModel {
    QList<TextRun> runs{};
    QList<AnswerLineModel> answers{};

    friend bool operator==(const CommentPartModel &, const CommentPartModel &) = default;
};

// The comment with its questions woven in (list form) or as one paragraph.
struct CommentViewModel {
    bool asList = false;
    int pixelSize = 16;
    QList<TextRun> paragraph{};
    QList<CommentPartModel> parts{};
    QList<QuestionBlockModel> unmatched{};

    friend bool operator==(const CommentViewModel &, const CommentViewModel &) = default;
};

struct IngredientsModel {
    CardTextLine label{};
    QList<CardTextLine> lines{};

    friend bool operator==(const IngredientsModel &, const IngredientsModel &) = default;
};

// The per-item customer-message button. A failed message pulses with the card's blink.
struct SmsButtonModel {
    IconGlyph icon{};
    QColor color{};
    QString tooltip{};
    bool enabled = false;
    bool pulses = false;

    // 0.35 + 0.65 × blink while it pulses (blink 0 to 1), else fully opaque.
    double opacity(double blink) const { return pulses ? 0.35 + 0.65 * qBound(0.0, blink, 1.0) : 1.0; }

    friend bool operator==(const SmsButtonModel &, const SmsButtonModel &) = default;
};

struct ItemHeaderModel {
    QList<TextRun> name{};
    int pixelSize = 14;
    bool printedMark = false;
    QString printedTooltip{};
    std::optional<SmsButtonModel> sms{};
    CardTextLine price{};

    friend bool operator==(const ItemHeaderModel &, const ItemHeaderModel &) = default;
};

struct ItemBodyModel {
    std::optional<CommentViewModel> comment{};
    QList<QuestionBlockModel> mandatory{};
    QList<QuestionBlockModel> optional{};
    std::optional<IngredientsModel> ingredients{};

    friend bool operator==(const ItemBodyModel &, const ItemBodyModel &) = default;
};

struct ItemLineModel {
    // The item's position in the order's full item list.
    int index = 0;
    bool ready = false;
    ItemHeaderModel header{};
    ItemBodyModel body{};

    friend bool operator==(const ItemLineModel &, const ItemLineModel &) = default;
};

struct OrderSummaryModel {
    std::optional<CardTextLine> amount{};
    std::optional<CardTextLine> rounding{};

    friend bool operator==(const OrderSummaryModel &, const OrderSummaryModel &) = default;
};

struct PrimaryButtonModel {
    OrderPrimaryActionState state{};
    double fontSize = 16;

    friend bool operator==(const PrimaryButtonModel &, const PrimaryButtonModel &) = default;
};

// What the content is built from at each drawing of the card.
struct RukCardContentInputs {
    const RukOrder &order;
    // Positions in order.items of the shown items (shownItemIndices).
    QList<int> shownItems{};
    bool allShownReady = false;
    RukCardSettings settings{};
    // Whether the card was given a way to print every label of the order.
    bool printOrderLabelsGiven = false;
    OrderPrimaryActionState primaryAction{};
    QSet<qint64> sendingSmsItemNumbers{};
    // For the active time.
    DateTime now{};
};

// Every text, colour, size and visibility of a ticket card's content, top to bottom. A pure value:
// the widgets apply it, tests read it without pixels.
struct RukCardContentModel {
    RukCardHeaderModel header{};
    std::optional<CardTextLine> orderTime{};
    QList<ItemLineModel> items{};
    std::optional<OrderSummaryModel> summary{};
    std::optional<PrimaryButtonModel> primary{};

    // Runs the five look-ups for every shown text, as each drawing of a card does.
    static RukCardContentModel build(const RukCardContentInputs &inputs,
                                     const RukCardTranslators &translators, const LocalizationHelper &labels);
    // The time since the order came in, as the order id row shows it; a blinking card refreshes it at
    // its steps without looking any text up again.
    static QString activeTimeText(const RukOrder &order, const DateTime &now);
    // The active time's grey: at least 4.5:1 against every card fill of both themes, so the age reads
    // from the pass at its small size.
    static QColor activeTimeColor();

    friend bool operator==(const RukCardContentModel &, const RukCardContentModel &) = default;
};

QDebug operator<<(QDebug debug, const CardTextLine &line);
QDebug operator<<(QDebug debug, const TextRun &run);
QDebug operator<<(QDebug debug, const CardBadgeModel &badge);
QDebug operator<<(QDebug debug, const OrderIdRowModel &row);
QDebug operator<<(QDebug debug, const HeaderInfoRowModel &row);
QDebug operator<<(QDebug debug, const CustomerRowsModel &rows);
QDebug operator<<(QDebug debug, const MethodBoxModel &box);
QDebug operator<<(QDebug debug, const AnswerLineModel &line);
QDebug operator<<(QDebug debug, const CommentPartModel &part);
QDebug operator<<(QDebug debug, const CommentViewModel &view);
QDebug operator<<(QDebug debug, const IngredientsModel &ingredients);
QDebug operator<<(QDebug debug, const OrderSummaryModel &summary);
QDebug operator<<(QDebug debug, const PrimaryButtonModel &button);
QDebug operator<<(QDebug debug, const SmsButtonModel &button);
QDebug operator<<(QDebug debug, const QuestionBlockModel &block);
QDebug operator<<(QDebug debug, const ItemLineModel &item);
QDebug operator<<(QDebug debug, const RukCardHeaderModel &header);
QDebug operator<<(QDebug debug, const RukCardContentModel &model);
