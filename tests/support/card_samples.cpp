/*
 * Builds fixed tickets by hand, from single lines up to a whole order. The order combines plain
 * lines with the question line, and the question lines get their answers from one file-local
 * helper. Nothing is shared between calls: each returns a fresh value that a test may change
 * freely.
 */
#include "card_samples.h"

using namespace Qt::Literals::StringLiterals;

// The time of day is given in microseconds: 12:20 is 44,400 s, so 44,400,000,000. That does not
// fit in 32 bits, hence the LL factor. The result is dereferenced unchecked, which relies on the
// constant date being valid.
DateTime cardSampleTime() {
    return *DateTime::fromParts(QDate(2026, 3, 5), (12 * 3600 + 20 * 60) * 1'000'000LL, false);
}

DateTime cardSampleNow() {
    return *DateTime::fromParts(QDate(2026, 3, 5), (12 * 3600 + 34 * 60 + 56) * 1'000'000LL, false);
}

RukItem cardItem(const QString &id, const QString &name, double price, qint64 itemNumber) {
    return RukItem{.id = id, .name = name, .price = price, .itemNumber = itemNumber};
}

namespace {

// The id is made from the name, so two answers with the same name also share an id. Passing
// included as false gives an answer that is offered but not chosen.
SubItem answer(const QString &name, double price = 0, qint64 quantity = 1, bool included = true) {
    return SubItem{
        .id = u"s-"_s + name, .name = name, .quantity = quantity, .price = price, .included = included};
}

} // namespace

RukItem questionsItem() {
    RukItem item = cardItem(u"item_501"_s, u"המבורגר 250 גרם"_s, 62, 2);
    // The first question mixes a chosen and an unchosen answer; the second has only an unchosen
    // one, so it counts as unanswered although its list is not empty.
    item.mandatory = {
        Question{.name = u"מידת עשייה"_s,
                 .mandatory = true,
                 .alignedItems = {answer(u"M"_s), answer(u"WD"_s, 0, 1, false)}},
        Question{.name = u"לחמניה"_s, .mandatory = true, .alignedItems = {answer(u"בריוש"_s, 0, 1, false)}},
    };
    item.optional = {
        Question{.name = u"סוג גבינה"_s, .alignedItems = {answer(u"צ'דר"_s, 4, 2)}},
        Question{.name = u"האם תרצה תוספת?"_s,
                 .alignedItems = {answer(u"ביצת עין"_s, 5), answer(u"בצל מטוגן"_s)}},
        Question{.name = u"הוראות הכנה - רוטב"_s, .alignedItems = {answer(u"בצד"_s)}},
        Question{.name = u"שתייה"_s, .alignedItems = {answer(u"קולה"_s)}},
        Question{.name = u"תוספות"_s, .alignedItems = {answer(u"אבוקדו"_s, 6, 1, false)}},
    };
    // The last ingredient is the one taken out; the other two stay in.
    item.ingredients = {Ingredient{.id = u"i1"_s, .name = u"חסה"_s, .included = true},
                        Ingredient{.id = u"i2"_s, .name = u"עגבניה"_s, .included = true},
                        Ingredient{.id = u"i3"_s, .name = u"בצל"_s, .included = false}};
    return item;
}

RukItem commentItem(const QString &comment) {
    RukItem item = cardItem(u"item_777"_s, u"שקשוקה"_s, 48, 3);
    item.comment = comment;
    item.mandatory = {
        Question{.name = u"לחם"_s, .mandatory = true, .alignedItems = {answer(u"לחם מחמצת"_s)}}};
    // Two questions are both named "+", so a name alone does not identify a question here; their
    // order and answers tell them apart.
    item.optional = {
        Question{.name = u"הוראות הכנה - חריף:"_s, .alignedItems = {answer(u"חריף מאוד"_s, 2)}},
        Question{.name = u"+"_s, .alignedItems = {answer(u"פטה"_s, 6)}},
        Question{.name = u"+"_s, .alignedItems = {answer(u"זיתים"_s, 3, 2)}},
        Question{.name = u"רוטב נוסף"_s, .alignedItems = {answer(u"טחינה"_s)}},
    };
    return item;
}

RukOrder everyRowOrder() {
    RukItem ready = cardItem(u"item_12"_s, u"Falafel plate"_s, 42, 7);
    ready.isReady = true;
    ready.rukPrinted = true;
    // The amount is set by hand, not summed: the three line prices alone come to 38 + 42 + 62 =
    // 142. The online time is 12:18, two minutes before the ticket was added.
    return RukOrder{
        .invoiceId = u"INV-20260305-0042"_s,
        .orderId = u"ord-42"_s,
        .customerName = u"דנה כהן"_s,
        .customerPhone = u"052-7654321"_s,
        .source = u"INMANAGE"_s,
        .branchName = u"תל אביב - דיזנגוף"_s,
        .posName = u"קופה 3"_s,
        .amount = 152.5,
        .igulAgorot = -0.3,
        .items = {cardItem(u"item_3"_s, u"חומוס מסבחה"_s, 38, 5), ready, questionsItem()},
        .worker = Worker{.name = u"יוסי"_s},
        .method = u"delivery"_s,
        .onlineUtc = *DateTime::fromParts(QDate(2026, 3, 5), (12 * 3600 + 18 * 60) * 1'000'000LL, false),
        .addedAt = cardSampleTime(),
        .isRestored = true,
    };
}
