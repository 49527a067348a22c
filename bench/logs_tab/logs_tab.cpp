// The logs tab over a full log of long entries (1 000, each with an order's request body of some 4 KB
// in its details), offscreen at 1280×800:
//   g. From showing the tab until its list has painted (20 runs, each a fresh tab, after one that warms
//      up), with the event loop's longest stall meanwhile; the same for the failed-exchange sub-tab,
//      whose selection reads every exchange's details.
#include "screens/settings/sections/logs_tab.h"
#include "event_loop_timing.h"
#include "preferences/preference_store.h"
#include "running_shell.h"
#include "screens/settings/sections/log_entry_card.h"
#include "screens/settings/sections/log_entry_list.h"
#include "services/logs/log_service.h"
#include "utils/json_helpers.h"
#include "widgets/kit/motion.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int entries = 1000;
constexpr int runs = 20;

// An order as a point-of-sale system posts it, some 4 KB once dumped.
QString longRequestBody(int number) {
    Json items = Json::array();
    for (int item = 0; item < 24; ++item)
        items.push_back({{"_id", std::to_string(200 + item)},
                         {"name", "המבורגר כפול עם בצל מטוגן"},
                         {"quantity", 1 + item % 3},
                         {"selected_price", 48.9},
                         {"comment", "בלי רוטב, בצד"}});
    const Json order = {{"invoice_id", "INV-" + std::to_string(number)}, {"order", items}};
    return dumpJsonText(order);
}

// Newest first; half of them are SMS entries, half HTTP exchanges (every fifth of those failed).
QStringList fullLog() {
    QStringList texts;
    for (int number = 0; number < entries; ++number) {
        const bool sms = number % 2 == 0;
        Json details = {{"orderId", "INV-" + std::to_string(number)},
                        {"provider", "activetrail"},
                        {"statusCode", number % 10 == 1 ? 500 : 200},
                        {"url", "https://sms.example.test/v2/send"},
                        {"requestBody", toJson(longRequestBody(number))},
                        {"responseBody", R"({"ok":true,"id":"a1b2c3"})"}};
        const LogEntry entry{QDateTime::currentDateTime(), u"info"_s,
                             sms ? u"SMS נשלח ללקוח"_s : u"POST /api/orders - 201"_s, dumpJsonText(details),
                             sms ? u"sms"_s : u"api"_s};
        texts.append(dumpJsonText(entry.toJson()));
    }
    return texts;
}

// Shows a fresh tab on the sub-tab and waits until its list has painted.
QCoro::Task<> showUntilPainted(int subTab, qsizetype &listed) {
    auto tab = std::make_unique<LogsTab>(std::make_shared<LogService>());
    tab->resize(1280, 800);
    tab->tabBar()->setCurrentIndex(subTab);
    LogsSubTab *const shown = subTab == 0 ? tab->smsTab() : tab->failedApiTab();
    tab->show();
    while (shown->currentIndex() == LogsSubTab::progressPage)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    bool painted = false;
    afterNextFrame(shown->list(), [&painted] { painted = true; });
    shown->list()->viewport()->update();
    while (!painted)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    listed = shown->list()->count();
}

struct Figures {
    double medianMs = 0;
    double worstMs = 0;
    double longestStallMs = 0;
    qsizetype listed = 0;
};

// The first showing of the process also loads fonts and styles: it warms up and is not counted.
Figures measure(int subTab) {
    std::vector<double> times;
    Figures figures;
    finish(showUntilPainted(subTab, figures.listed));
    for (int run = 0; run < runs; ++run) {
        const StallTiming timing = timedWithStall([&] { return showUntilPainted(subTab, figures.listed); });
        times.push_back(timing.milliseconds);
        figures.longestStallMs = std::max(figures.longestStallMs, timing.longestStallMs);
    }
    std::sort(times.begin(), times.end());
    figures.medianMs = times[times.size() / 2];
    figures.worstMs = times.back();
    return figures;
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    const QStringList texts = fullLog();
    finish(PreferenceStore::instance().setStringList(PreferenceStore::logsKey(), texts));
    qint64 bytes = 0;
    for (const QString &text : texts)
        bytes += text.size();
    std::printf("%d entries, %.0f characters each on average\n", entries, double(bytes) / entries);
    const Figures sms = measure(0);
    const Figures failed = measure(1);
    std::printf("g. SMS sub-tab shown to painted (%lld listed), %d runs: median %.1f ms, worst %.1f ms; "
                "longest stall %.1f ms\n",
                static_cast<long long>(sms.listed), runs, sms.medianMs, sms.worstMs, sms.longestStallMs);
    std::printf(
        "   failed-exchange sub-tab (%lld listed): median %.1f ms, worst %.1f ms; longest stall %.1f ms\n",
        static_cast<long long>(failed.listed), failed.medianMs, failed.worstMs, failed.longestStallMs);
    return 0;
}
