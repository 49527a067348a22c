// The ticket card's content: 20 contents of 10 lines each (questions, a three-line comment,
// ingredients) at 628 px. Targets: the first build and layout of one content under 3 ms, re-applying an
// equal model under 50 µs, applying a model with one line toggled under 1 ms, and under 30 MB resident
// for the 20 contents. First the idle event loop's worst lateness, what the machine itself costs at the time.
#include "card_widgets_start.h"
#include "resident_memory.h"
#include "stall_monitor.h"
#include "translation/item_translation_service.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/ruk_card_content.h"
#include "widgets/card/ruk_card_translators.h"
#include "widgets/card/shown_items.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLayout>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int contents = 20;
constexpr int lines = 10;
constexpr int width = 628;

SubItem answer(const QString &name, double price = 0) {
    return SubItem{.id = u"s-"_s + name, .name = name, .price = price, .included = true};
}

RukItem line(int order, int index) {
    RukItem item{.id = u"item_%1"_s.arg(index), .name = u"שניצל בצלחת %1"_s.arg(order), .price = 42};
    item.itemNumber = index + 1;
    item.comment = u"בלי בצל, extra רוטב\nחריף בצד\nלארוז בנפרד, תודה"_s;
    item.mandatory = {Question{.name = u"מידת עשייה"_s, .mandatory = true, .alignedItems = {answer(u"M"_s)}}};
    item.optional = {Question{.name = u"+"_s, .alignedItems = {answer(u"ביצה"_s, 4)}},
                     Question{.name = u"הוראות הכנה - חריף"_s, .alignedItems = {answer(u"מאוד"_s)}}};
    item.ingredients = {Ingredient{.name = u"חסה"_s, .included = true}, Ingredient{.name = u"עגבניה"_s}};
    return item;
}

RukOrder order(int number) {
    RukOrder order{
        .invoiceId = u"INV-%1"_s.arg(number), .customerName = u"דנה"_s, .customerPhone = u"0521234567"_s};
    order.method = u"delivery"_s;
    for (int i = 0; i < lines; ++i)
        order.items.append(line(number, i));
    return order;
}

RukCardSettings settings() {
    RukCardSettings settings;
    settings.showCustomer = settings.showTerminal = true;
    settings.showCommentsAsList = true;
    settings.redWords = {u"חריף"_s};
    settings.orangeWords = {u"extra"_s};
    return settings;
}

RukCardContentModel model(const RukOrder &order, ItemTranslationService &service) {
    const RukCardSettings s = settings();
    const RukCardContentInputs inputs{.order = order,
                                      .shownItems = shownItemIndices(order, s),
                                      .allShownReady = false,
                                      .settings = s,
                                      .printOrderLabelsGiven = false,
                                      .primaryAction = {.visible = true, .enabled = false},
                                      .sendingSmsItemNumbers = {},
                                      .now = DateTime::currentLocal()};
    return RukCardContentModel::build(inputs, RukCardTranslators(service), LocalizationHelper());
}

void layOut(RukCardContent &content) {
    content.layout()->activate();
    content.resize(width, content.heightForWidth(width) > 0 ? content.heightForWidth(width)
                                                            : content.sizeHint().height());
    content.layout()->activate();
}

// The worst lateness of a 10 ms timer over 3 s of an event loop with nothing to do.
double idleLatenessMs() {
    StallMonitor stalls;
    stalls.reset();
    QEventLoop idle;
    QTimer::singleShot(3s, &idle, &QEventLoop::quit);
    idle.exec();
    return stalls.worstMs();
}

} // namespace

int main(int argc, char *argv[]) {
    const CardWidgetsBenchApplication app(argc, argv);
    ItemTranslationService service;
    std::printf("idle event loop for 3 s, for comparison: worst lateness %.1f ms\n", idleLatenessMs());

    std::vector<RukOrder> orders;
    for (int i = 0; i < contents; ++i)
        orders.push_back(order(i));
    // One content first, so fonts and caches are warm for the figures below.
    {
        RukCardContent warm;
        warm.apply(model(orders[0], service));
        layOut(warm);
    }
    const double rssBefore = residentMegabytes();
    std::vector<std::unique_ptr<RukCardContent>> built;
    QElapsedTimer timer;
    qint64 firstNs = 0, modelNs = 0;
    for (const RukOrder &o : orders) {
        timer.start();
        const RukCardContentModel m = model(o, service);
        modelNs += timer.nsecsElapsed();
        auto content = std::make_unique<RukCardContent>();
        content->apply(m);
        layOut(*content);
        firstNs += timer.nsecsElapsed();
        built.push_back(std::move(content));
    }
    const double rssAfter = residentMegabytes();

    constexpr int rounds = 200;
    qint64 equalNs = 0, equalWithBuildNs = 0, toggleNs = 0;
    for (int r = 0; r < rounds; ++r) {
        const int i = r % contents;
        RukCardContentModel same = model(orders[i], service);
        timer.start();
        built[i]->apply(same);
        equalNs += timer.nsecsElapsed();
        timer.start();
        built[i]->apply(model(orders[i], service));
        equalWithBuildNs += timer.nsecsElapsed();
        orders[i].items[r % lines].isReady = !orders[i].items[r % lines].isReady;
        timer.start();
        built[i]->apply(model(orders[i], service));
        layOut(*built[i]);
        toggleNs += timer.nsecsElapsed();
    }
    std::printf("first build and layout of one content: %.3f ms (target < 3; the model alone %.3f ms)\n",
                firstNs / 1e6 / contents, modelNs / 1e6 / contents);
    std::printf("re-applying an equal model: %.2f µs (target < 50; with building the model %.2f µs)\n",
                equalNs / 1e3 / rounds, equalWithBuildNs / 1e3 / rounds);
    std::printf("applying a model with one line toggled, with layout: %.3f ms (target < 1)\n",
                toggleNs / 1e6 / rounds);
    std::printf("resident memory: %.1f MB in all, %.1f MB for the %d contents (target < 30)\n", rssAfter,
                rssAfter - rssBefore, contents);
    return 0;
}
