/*
 * Turns an order, the card's settings and the current time into a plain value holding the texts,
 * colours and sizes of the card's body, without touching a widget. RukCardContentModel::build
 * wraps its inputs in a BuildContext and passes it down to the builders of the header, the item
 * lines and the summary. A builder leaves an optional empty for a part that is not to be shown.
 * Names from the order go through the translators, and most fixed labels through the
 * LocalizationHelper. Font sizes derive from one base size by offsets and factors. The debug
 * operators at the end print the finished value.
 */
#include "ruk_card_content_model.h"

#include "models/customer_sms_status.h"
#include "utils/blanks.h"
#include "utils/formatters.h"
#include "widgets/card/comment_parts.h"
#include "widgets/card/elapsed_time.h"
#include "widgets/card/highlighted_spans.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/method_helper.h"
#include "widgets/card/question_style.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/material_colors.h"
#include "widgets/pixel_size.h"

#include <QDebug>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor black(Qt::black);
// The two greens of the customer rows when inputs.allShownReady is set; otherwise customerRows
// uses grey.
const QColor customerReadyGreen(0x388E3C);
const QColor phoneReadyGreen(0x43A047);

// QString::number ignores the UI language: 1234.5 becomes "1234.50", with a dot and no thousands
// separator.
QString money(double value) {
    return QString::number(value, 'f', 2);
}

QString shekels(double value) {
    return money(value) + u" ₪"_s;
}

// Cuts the text at the spans found for the four word lists. A run starts as a copy of base, so its
// italic and strike-out flags carry over, and a highlighted word changes only its colour and its
// weight.
QList<TextRun> highlighted(const QString &text, const RukCardSettings &settings, const TextRun &base) {
    QList<TextRun> runs;
    for (const HighlightedSpan &span : buildHighlightedSpans(text, settings.redWords, settings.greenWords,
                                                             settings.blueWords, settings.orangeWords)) {
        TextRun run = base;
        run.text = text.mid(span.start, span.length);
        if (span.isHighlighted()) {
            run.color = highlightColor(span.colorIndex);
            run.weight = 700;
        }
        runs.append(std::move(run));
    }
    return runs;
}

// Holds references to the arguments of build(), so it must not outlive that call. f is the base
// font size from the settings; with f at 16, a size written as c.f - 2 starts from 14 before
// toPixelSize.
struct BuildContext {
    const RukCardContentInputs &inputs;
    const RukCardTranslators &translators;
    const LocalizationHelper &labels;
    double f;
};

// The title of a mandatory question starts with the translated label, that of an optional one with
// a single space: a question named Sauce gives " Sauce:" in the optional list. Answers are set one
// step smaller than the title.
QuestionBlockModel questionBlock(const Question &question, bool mandatoryList, const BuildContext &c) {
    const QString name = c.translators.questionName(question.name);
    const QString title =
        mandatoryList ? c.labels.mandatory() + u" "_s + name + u":"_s : u" "_s + name + u":"_s;
    return {title, QuestionStyle::titleColor(question, mandatoryList), toPixelSize(c.f - 2),
            QuestionStyle::answerLines(question, u"  • "_s, MaterialColors::grey, toPixelSize(c.f - 3),
                                       c.translators)};
}

// Questions without an included answer are dropped; the rest keep their order.
QList<QuestionBlockModel> questionBlocks(const QList<Question> &questions, bool mandatoryList,
                                         const BuildContext &c) {
    QList<QuestionBlockModel> blocks;
    for (const Question &question : questions) {
        if (QuestionStyle::hasIncludedAnswer(question))
            blocks.append(questionBlock(question, mandatoryList, c));
    }
    return blocks;
}

// Dereferences item.comment, so the caller must have checked that it is set, as itemLine does. The
// result has one of two shapes: a single highlighted paragraph, or a list of comment parts, each
// with the answers of the question matched to it.
CommentViewModel commentView(const RukItem &item, const BuildContext &c) {
    const RukCardSettings &settings = c.inputs.settings;
    const QString comment = c.translators.comment(*item.comment);
    CommentViewModel view{settings.showCommentsAsList, toPixelSize(c.f + 2)};
    const TextRun base{{}, MaterialColors::orange, 500, true};
    if (!view.asList) {
        view.paragraph = highlighted(comment, settings, base);
        return view;
    }
    // Two parallel lists: fromMandatory[q] tells which list questions[q] came from. Mandatory
    // questions go in first, so with two of them and one optional question, index 2 is the
    // optional one. Both lists must grow together, since the match below speaks only in these
    // indexes.
    QList<Question> questions;
    QList<bool> fromMandatory;
    for (const bool mandatoryList : {true, false}) {
        for (const Question &question : mandatoryList ? item.mandatory : item.optional) {
            if (QuestionStyle::hasIncludedAnswer(question)) {
                questions.append(question);
                fromMandatory.append(mandatoryList);
            }
        }
    }
    const QStringList parts = CommentParts::split(comment);
    const CommentMatch match = CommentParts::match(parts, questions);
    for (qsizetype p = 0; p < parts.size(); ++p) {
        CommentPartModel part{highlighted(u"• "_s + parts[p], settings, base), {}};
        // A negative index means that no question belongs to this part, which then stays a bullet
        // without answers.
        if (const int q = match.questionOfPart[p]; q >= 0) {
            // The marker is looked for in the question's name as the order holds it, before
            // translation.
            const bool preparation = questions[q].name.contains(CommentParts::preparationMarker());
            part.answers = QuestionStyle::answerLines(
                questions[q], u"  - "_s, preparation ? MaterialColors::teal : MaterialColors::grey,
                toPixelSize(c.f - 3), c.translators);
        }
        view.parts.append(std::move(part));
    }
    // These questions get blocks of their own, and fromMandatory gives each the title it would
    // have had in its list.
    for (const int q : match.unmatched)
        view.unmatched.append(questionBlock(questions[q], fromMandatory[q], c));
    return view;
}

// There is a button only when customer updates are on, the item is ready and the order has a phone
// number that is more than blanks. The icon follows the sending state, while the colour and
// tooltip follow the stored status. So a retry after a failure shows the hourglass in red, still
// pulsing, and cannot be pressed until the sending ends.
std::optional<SmsButtonModel> smsButton(const RukItem &item, const BuildContext &c) {
    const std::optional<QString> phone = c.inputs.order.phoneNumber();
    if (!c.inputs.settings.customerOrderUpdatesEnabled || !item.isReady || !phone ||
        trimBlanks(*phone).isEmpty())
        return std::nullopt;
    // Sending is tracked by item number, so an item without one never shows as sending.
    const bool sending = item.itemNumber && c.inputs.sendingSmsItemNumbers.contains(*item.itemNumber);
    SmsButtonModel button{sending ? Icons::hourglassEmpty : Icons::message, MaterialColors::green,
                          u"Send customer SMS"_s};
    if (CustomerSmsStatus::isSent(item.customerSmsStatus)) {
        button.color = MaterialColors::orange;
        button.tooltip = u"Customer SMS sent"_s;
    } else if (CustomerSmsStatus::isFailed(item.customerSmsStatus)) {
        button.color = MaterialColors::red;
        button.tooltip = u"Customer SMS failed"_s;
        button.pulses = true;
    }
    // A failed message leaves the button enabled so that it can be sent again; a sent one disables
    // it for good as long as the status stays.
    button.enabled = !sending && !CustomerSmsStatus::isSent(item.customerSmsStatus);
    return button;
}

// Builds the line such as "3. Pizza x2" for item number 3 and quantity 2. The highlighting runs
// over the whole assembled text, number and quantity included. A ready item turns grey, in its
// name and its price alike.
ItemHeaderModel itemHeader(const RukItem &item, const BuildContext &c) {
    const RukCardSettings &settings = c.inputs.settings;
    QString text = c.translators.itemName(item) + u" x"_s + QString::number(item.quantity);
    if (settings.showItemNumber && item.itemNumber)
        text = QString::number(*item.itemNumber) + u". "_s + text;
    const QColor color = item.isReady ? MaterialColors::grey : black;
    const TextRun base{{}, color, 700, false, item.isReady};
    ItemHeaderModel header{highlighted(text, settings, base), toPixelSize(c.f)};
    if (item.rukPrinted) {
        header.printedMark = true;
        header.printedTooltip = u"הקוז של פריט זה הודפס"_s;
    }
    header.sms = smsButton(item, c);
    header.price = {shekels(item.totalPrice()), color, toPixelSize(c.f), 700, false, item.isReady};
    return header;
}

// Reads the item without a bounds check; build() filters the indexes first. The index is kept in
// the line because it is the position in the full item list, which stays valid when only some
// items are shown.
ItemLineModel itemLine(int index, const BuildContext &c) {
    const RukItem &item = c.inputs.order.items[index];
    ItemLineModel line{index, item.isReady, itemHeader(item, c), {}};
    // A comment takes the place of the question blocks. In paragraph view the questions are then
    // not in the model at all; in list view commentView places them under the comment's parts or
    // after them.
    if (item.comment && !item.comment->isEmpty()) {
        line.body.comment = commentView(item, c);
    } else {
        line.body.mandatory = questionBlocks(item.mandatory, true, c);
        line.body.optional = questionBlocks(item.optional, false, c);
    }
    // Only included ingredients get a line, but the label depends on the list alone: an item with
    // two ingredients, both not included, has the label and no lines.
    if (c.inputs.settings.showIngredients && !item.ingredients.isEmpty()) {
        IngredientsModel ingredients{{c.labels.ingredientsLabel(), {}, toPixelSize(c.f - 2), 600}, {}};
        for (const Ingredient &ingredient : item.ingredients) {
            if (ingredient.included)
                ingredients.lines.append(
                    {u"• "_s + c.translators.ingredientName(ingredient.id, ingredient.name),
                     {},
                     toPixelSize(c.f - 3)});
        }
        line.body.ingredients = std::move(ingredients);
    }
    return line;
}

OrderIdRowModel orderIdRow(const BuildContext &c) {
    const RukOrder &order = c.inputs.order;
    const RukCardSettings &settings = c.inputs.settings;
    OrderIdRowModel row{c.labels.showEnlargedRuk()};
    // Printing needs both the setting and a callback to run, which printOrderLabelsGiven reports.
    if (settings.labelPrinterEnabled && c.inputs.printOrderLabelsGiven) {
        row.showPrint = true;
        row.printTooltip = u"הדפס קוזים"_s;
    }
    row.number = {order.invoiceId, {}, toPixelSize(c.f + 2), 700};
    row.showSourceMark = order.source == u"INMANAGE"_s;
    // The age is fixed at inputs.now, so a model built later from the same order can differ in
    // this text alone.
    if (settings.showActiveTime)
        row.activeTime = CardTextLine{RukCardContentModel::activeTimeText(order, c.inputs.now),
                                      RukCardContentModel::activeTimeColor(), toPixelSize(c.f - 2)};
    return row;
}

// Dereferences order.customerName, so buildHeader calls it only after hasText. When allShownReady
// is set the rows grow by factors instead of shrinking by 2: with f at 16 the name starts from
// 27.2 and the phone from 20.8, against 14 for both otherwise.
CustomerRowsModel customerRows(const BuildContext &c) {
    const RukOrder &order = c.inputs.order;
    const bool ready = c.inputs.allShownReady;
    CustomerRowsModel rows;
    rows.name = ready ? CardTextLine{{}, customerReadyGreen, toPixelSize(c.f * 1.7), 700}
                      : CardTextLine{{}, MaterialColors::grey, toPixelSize(c.f - 2)};
    rows.name.text = c.labels.customerNameLabel() + u" "_s + *order.customerName;
    rows.editTooltip = u"הוסף/ערוך טלפון"_s;
    const CardTextLine phoneStyle = ready ? CardTextLine{{}, phoneReadyGreen, toPixelSize(c.f * 1.3), 500}
                                          : CardTextLine{{}, MaterialColors::grey, toPixelSize(c.f - 2)};
    rows.phoneLabel = phoneStyle;
    rows.phoneLabel.text = c.labels.phoneLabel();
    rows.phoneNumber = phoneStyle;
    const std::optional<QString> phone = order.phoneNumber();
    // A missing number and an empty one both show the "not available" label, so the phone row
    // always has a text.
    rows.phoneNumber.text = phone && !phone->isEmpty() ? *phone : c.labels.notAvailable();
    return rows;
}

// Leaves gapAbove for place() in buildHeader, which knows what stands above the row.
HeaderInfoRowModel infoRow(const QString &text, const BuildContext &c) {
    return {{text, MaterialColors::grey, toPixelSize(c.f - 2)}};
}

// Null and empty count the same, and a true result makes the dereference after it valid. Blanks
// count as text.
bool hasText(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

RukCardHeaderModel buildHeader(const BuildContext &c) {
    const RukOrder &order = c.inputs.order;
    const RukCardSettings &settings = c.inputs.settings;
    const LocalizationHelper &labels = c.labels;
    RukCardHeaderModel header;
    if (order.isRestored)
        header.restored = CardBadgeModel{u"הזמנה משוחזרת"_s, MaterialColors::orange, 8, toPixelSize(c.f + 2)};
    if (settings.showOrderId)
        header.orderIdRow = orderIdRow(c);
    // Rows 3 to 6 keep 2 pixels from a row above them, the order id row or one of the info rows.
    bool rowAbove = header.orderIdRow.has_value();
    // Must be called once for each row, in display order, since it records that a row now stands
    // above the next. With the order id row off and the terminal and cashier on, the terminal gets
    // no gap and the cashier does. The restored badge does not count as a row above.
    const auto place = [&rowAbove](auto &row) {
        row.gapAbove = rowAbove;
        rowAbove = true;
    };
    if (settings.showTerminal && hasText(order.posName)) {
        // The count is of all lines of the order, not only of those shown on this card, and
        // quantities are not added up: one line of 3 pizzas counts as 1.
        header.terminal =
            infoRow(labels.terminalLabel() + u" "_s + *order.posName + u" ("_s +
                        QString::number(order.items.size()) + u" "_s + labels.itemsCount() + u")"_s,
                    c);
        place(*header.terminal);
    }
    if (settings.showBranch && hasText(order.branchName)) {
        header.branch = infoRow(labels.branchLabel() + u" "_s + *order.branchName, c);
        place(*header.branch);
    }
    if (settings.showCashier && order.worker && !order.worker->name.isEmpty()) {
        header.cashier = infoRow(labels.cashierNameLabel() + u" "_s + order.worker->name, c);
        place(*header.cashier);
    }
    if (settings.showCustomer && hasText(order.customerName)) {
        header.customer = customerRows(c);
        place(*header.customer);
    }
    // The method box and the ready badge stay outside the gap rule, so neither goes through
    // place().
    if (!order.method.isEmpty()) {
        const MethodHelper method(&labels.catalogue());
        header.method = MethodBoxModel{method.getDisplayName(order.method), method.getIcon(order.method),
                                       method.getColor(order.method), toPixelSize(c.f - 2)};
    }
    if (c.inputs.allShownReady)
        header.ready = CardBadgeModel{labels.ready(), MaterialColors::green, 12, toPixelSize(c.f - 2)};
    return header;
}

// The two settings alone decide whether there is a summary; the value of the rounding decides only
// its own line. An amount of 50 gives "50.00" before the currency. The test is on the unrounded
// value, so a rounding of 0.001 still shows, as "0.00".
std::optional<OrderSummaryModel> buildSummary(const BuildContext &c) {
    const RukOrder &order = c.inputs.order;
    const RukCardSettings &settings = c.inputs.settings;
    if (!settings.showAmount && !settings.showIgulAgorot)
        return std::nullopt;
    OrderSummaryModel summary;
    if (settings.showAmount)
        summary.amount =
            CardTextLine{u"  "_s + money(order.amount) + u" "_s + order.currency, {}, toPixelSize(c.f), 700};
    // A rounding that is not a number is not 0 either, and shows.
    if (settings.showIgulAgorot && order.igulAgorot != 0)
        summary.rounding = CardTextLine{
            c.labels.roundingLabel() + u" "_s + money(order.igulAgorot), {}, toPixelSize(c.f - 2)};
    return summary;
}

} // namespace

// Needs only the order and a time, so the age can be worked out again without building a whole
// model. It counts from addedAt, even when the order has an onlineUtc.
QString RukCardContentModel::activeTimeText(const RukOrder &order, const DateTime &now) {
    return Formatters::formatDuration(microsecondsBetween(order.addedAt, now));
}

QColor RukCardContentModel::activeTimeColor() {
    return QColor(0x616161);
}

// Has no side effects of its own on the order or settings: the current time, the sending state and
// the choice of shown items all come in through inputs. The header is always filled; the order
// time, the summary and the primary button stay empty when switched off.
RukCardContentModel RukCardContentModel::build(const RukCardContentInputs &inputs,
                                               const RukCardTranslators &translators,
                                               const LocalizationHelper &labels) {
    const BuildContext c{inputs, translators, labels, inputs.settings.fontSize};
    RukCardContentModel model;
    model.header = buildHeader(c);
    if (inputs.settings.showOrderTime) {
        // The online time wins when the order has one, so the entry time shown here and the start
        // of the age can be different moments.
        const DateTime &time = inputs.order.onlineUtc ? *inputs.order.onlineUtc : inputs.order.addedAt;
        model.orderTime = CardTextLine{u"שעת כניסה: "_s + Formatters::formatDateTime(time),
                                       MaterialColors::grey, toPixelSize(c.f - 1)};
    }
    model.items.reserve(inputs.shownItems.size());
    for (const int index : inputs.shownItems) {
        // A position outside the order's items is skipped, because itemLine indexes without
        // checking. With 3 items, shown positions 0 and 3 give one line. The given order of the
        // positions is kept.
        if (index >= 0 && index < inputs.order.items.size())
            model.items.append(itemLine(index, c));
    }
    model.summary = buildSummary(c);
    if (inputs.primaryAction.visible)
        model.primary = PrimaryButtonModel{inputs.primaryAction, c.f + 2};
    return model;
}

namespace {

// Writes its own leading comma, so a list that opens with it reads "Summary(, amount none,
// rounding none)". It returns the stream it was given so that the caller can append the closing
// bracket.
template<typename T> QDebug &optionalField(QDebug &debug, const char *name, const std::optional<T> &value) {
    debug << ", " << name << ' ';
    if (value)
        debug << *value;
    else
        debug << "none";
    return debug;
}

} // namespace

// The saver puts the stream's settings back on return, so nospace() does not spread to what the
// caller prints next. This also lets the operators nest: each one sets its own spacing and
// restores that of the outer one.
QDebug operator<<(QDebug debug, const CardBadgeModel &badge) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Badge(" << badge.text << ", " << badge.fill.name() << ", r" << badge.radius << ", "
                    << badge.pixelSize << "px)";
    return debug;
}

QDebug operator<<(QDebug debug, const OrderIdRowModel &row) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "OrderIdRow(" << row.enlargeTooltip << ", print " << row.showPrint << ' '
                    << row.printTooltip << ", " << row.number << ", source mark " << row.showSourceMark;
    optionalField(debug, "active", row.activeTime) << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const HeaderInfoRowModel &row) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "InfoRow(" << row.line << ", gap " << row.gapAbove << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const CustomerRowsModel &rows) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "CustomerRows(" << rows.name << ", " << rows.editTooltip << ", " << rows.phoneLabel
                    << ", " << rows.phoneNumber << ", gap " << rows.gapAbove << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const MethodBoxModel &box) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Method(" << box.label << ", " << box.icon.name << ", " << box.color.name() << ", "
                    << box.pixelSize << "px)";
    return debug;
}

QDebug operator<<(QDebug debug, const AnswerLineModel &line) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Answer(" << line.text << ", " << line.price << ", " << line.color.name() << ", "
                    << line.pixelSize << "px)";
    return debug;
}

QDebug operator<<(QDebug debug, const CommentPartModel &part) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Part(" << part.runs << ", " << part.answers << ')';
    return debug;
}

// Prints both shapes of the view; the one not in use shows as empty, the paragraph in list view
// and the two lists in paragraph view.
QDebug operator<<(QDebug debug, const CommentViewModel &view) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Comment(list " << view.asList << ", " << view.pixelSize << "px, " << view.paragraph
                    << ", " << view.parts << ", unmatched " << view.unmatched << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const IngredientsModel &ingredients) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Ingredients(" << ingredients.label << ", " << ingredients.lines << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const OrderSummaryModel &summary) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Summary(";
    optionalField(debug, "amount", summary.amount);
    optionalField(debug, "rounding", summary.rounding) << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const PrimaryButtonModel &button) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Primary(" << button.state << ", " << button.fontSize << "px)";
    return debug;
}

// An invalid colour means that the line sets none of its own. Its name() would read "#000000", the
// same as real black, so it is printed as "text" to keep the two apart.
QDebug operator<<(QDebug debug, const CardTextLine &line) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Line(" << line.text << ", " << (line.color.isValid() ? line.color.name() : u"text"_s)
                    << ", " << line.pixelSize << "px, w" << line.weight << (line.italic ? ", italic" : "")
                    << (line.strikeOut ? ", struck" : "") << ')';
    return debug;
}

// Tells an unset colour from black in the same way as the operator for CardTextLine.
QDebug operator<<(QDebug debug, const TextRun &run) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Run(" << run.text << ", " << (run.color.isValid() ? run.color.name() : u"text"_s)
                    << ", w" << run.weight << (run.italic ? ", italic" : "")
                    << (run.strikeOut ? ", struck" : "") << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const SmsButtonModel &button) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "SmsButton(" << button.icon.name << ", " << button.color.name() << ", "
                    << button.tooltip << ", enabled " << button.enabled << ", pulses " << button.pulses
                    << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const QuestionBlockModel &block) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Question(" << block.title << ", " << block.color.name() << ", "
                    << block.titlePixelSize << "px, " << block.answers << ')';
    return debug;
}

// The number after # is the position in the order's full item list, not the item number that may
// open the name.
QDebug operator<<(QDebug debug, const ItemLineModel &item) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Item(#" << item.index << ", ready " << item.ready << ", " << item.header.name << ", "
                    << item.header.pixelSize << "px, printed " << item.header.printedMark;
    optionalField(debug, "sms", item.header.sms) << ", " << item.header.price;
    optionalField(debug, "comment", item.body.comment)
        << ", mandatory " << item.body.mandatory << ", optional " << item.body.optional;
    optionalField(debug, "ingredients", item.body.ingredients) << ')';
    return debug;
}

// The fields print in the order in which buildHeader fills them, and a row that is switched off
// appears as "none".
QDebug operator<<(QDebug debug, const RukCardHeaderModel &header) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Header(";
    optionalField(debug, "restored", header.restored);
    optionalField(debug, "orderId", header.orderIdRow);
    optionalField(debug, "terminal", header.terminal);
    optionalField(debug, "branch", header.branch);
    optionalField(debug, "cashier", header.cashier);
    optionalField(debug, "customer", header.customer);
    optionalField(debug, "method", header.method);
    optionalField(debug, "ready", header.ready) << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const RukCardContentModel &model) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "RukCardContentModel(" << model.header;
    optionalField(debug, "orderTime", model.orderTime) << ", items " << model.items;
    optionalField(debug, "summary", model.summary);
    optionalField(debug, "primary", model.primary) << ')';
    return debug;
}
