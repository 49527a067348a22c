// The news feed's parse and the israeliNature layers under load. Targets: parsing a 2 MB feed of 2 000
// entries under 20 ms and an 8 MB hostile body under 100 ms; under the nature theme with 20 cards and two
// creatures flying for 20 s, main-thread time per frame p99 under 4 ms, no event-loop stall over 16 ms,
// the landscape painted once and resident memory steady; a theme switch with 20 cards under 150 ms of
// its own event-loop time, with no stall over 16 ms in the fade frames that follow.
#include "resident_memory.h"
#include "services/feed/rss_service.h"
#include "theme/app_theme.h"
#include "theme/israeli_nature_ambient_overlay.h"
#include "theme/israeli_nature_background_painter.h"
#include "theme/israeli_nature_landscape.h"
#include "theme/theme_look.h"
#include "theme/themed_host.h"
#include "utils/app_random.h"
#include "widgets/app_fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds up the main thread's time in each outermost event delivery and closes a frame at every window
// update request, so one frame's figure is the work of the animation ticks and the paint before it.
class FrameClockApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override {
        if (_depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        _busyNs += clock.nsecsElapsed();
        --_depth;
        if (event->type() == QEvent::UpdateRequest && receiver->isWidgetType() &&
            static_cast<QWidget *>(receiver)->isWindow()) {
            frames.push_back(_busyNs / 1e6);
            _busyNs = 0;
        }
        return handled;
    }

    std::vector<double> frames;

private:
    int _depth = 0;
    qint64 _busyNs = 0;
};

// The longest wait between two turns of a 1 ms timer while it lives, less the 1 ms itself.
class StallWatch {
public:
    StallWatch() {
        _sinceLast.start();
        QObject::connect(&_ticks, &QTimer::timeout, [this] {
            _longestMs = std::max(_longestMs, _sinceLast.nsecsElapsed() / 1e6 - 1);
            _sinceLast.restart();
        });
        _ticks.start(1);
    }
    double longestMs() const { return _longestMs; }

private:
    QTimer _ticks;
    QElapsedTimer _sinceLast;
    double _longestMs = 0;
};

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

template<typename Work> double averageMs(int rounds, Work work) {
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round)
        work();
    return timer.nsecsElapsed() / 1e6 / rounds;
}

void benchParse() {
    QString feed = u"<rss><channel><title>Bench</title>"_s;
    for (int index = 0; index < 2000; ++index) {
        feed +=
            u"<item><title>כותרת %1 &amp; עוד &quot;חדשות&quot;</title><link>https://news.example/%1</link>"_s
                .arg(index);
        feed += u"<description>"_s +
                u"תיאור ארוך של הידיעה עם &lt;b&gt;סימון&lt;/b&gt; ומילים. "_s.repeated(10) +
                u"</description><pubDate>Thu, 17 Dec 2026 02:00:00 GMT</pubDate></item>"_s;
    }
    feed += u"</channel></rss>"_s;
    qsizetype entries = 0;
    const double feedMs = averageMs(20, [&] { entries = RssService::parseRss(feed).size(); });
    std::printf("parse of a %.1f MB feed of %lld entries: %.2f ms (target < 20)\n",
                feed.toUtf8().size() / 1e6, qlonglong(entries), feedMs);

    const QString unclosedItems = u"<item>"_s.repeated((8 << 20) / 6);
    const QString unclosedTitles = u"<item>"_s + u"<title>"_s.repeated((8 << 20) / 7) + u"</item>"_s;
    const QString openEntries = u"<item><title>x</title><description>"_s.repeated((8 << 20) / 34);
    for (const auto &[name, text] : {std::pair{"unclosed <item>", &unclosedItems},
                                     std::pair{"unclosed <title> in one entry", &unclosedTitles},
                                     std::pair{"entries never closed", &openEntries}}) {
        const double ms = averageMs(5, [&] { entries = RssService::parseRss(*text).size(); });
        std::printf("parse of an 8 MB hostile body (%s): %.2f ms (target < 100) [%lld]\n", name, ms,
                    qlonglong(entries));
    }
}

// Twenty card panels of ten lines each in a grid, as a page of tickets.
QWidget *cardsPage() {
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(10);
    for (int card = 0; card < 20; ++card) {
        auto *frame = new QFrame(page);
        frame->setProperty("kordalRole", u"card"_s);
        frame->setAttribute(Qt::WA_StyledBackground);
        auto *lines = new QVBoxLayout(frame);
        for (int line = 0; line < 10; ++line)
            lines->addWidget(new QLabel(u"%1 × שניצל בצלחת, בלי בצל"_s.arg(line + 1), frame));
        grid->addWidget(frame, card / 5, card % 5);
    }
    return page;
}

// What the machine itself costs: the same watch over an event loop with nothing to do.
void benchIdleLoop() {
    const StallWatch stalls;
    runFor(5000);
    std::printf("idle event loop for 5 s, for comparison: longest stall %.1f ms\n", stalls.longestMs());
}

void benchAmbient(FrameClockApplication &app) {
    ThemedHost host(cardsPage());
    host.applyTheme(AppThemeKey::israeliNature);
    host.resize(1280, 800);
    host.show();
    runFor(500);
    auto *overlay = host.findChild<IsraeliNatureAmbientOverlay *>();
    const auto *landscape = host.findChild<IsraeliNatureLandscape *>();
    // Two creatures in the air the whole time: a new one as soon as one has landed.
    QTimer keepTwo;
    QObject::connect(&keepTwo, &QTimer::timeout, [overlay] {
        while (overlay->creatures().size() < 2)
            overlay->spawnNow();
    });
    keepTwo.start(50);
    runFor(2000);
    app.frames.clear();
    const double memoryAtStart = residentMegabytes();
    double longestStall = 0;
    {
        const StallWatch stalls;
        runFor(20'000);
        longestStall = stalls.longestMs();
    }
    const double memoryAtEnd = residentMegabytes();
    std::printf("nature theme, 20 cards, two creatures for 20 s: %zu frames, main-thread time per frame p50 "
                "%.2f ms, p99 %.2f ms (target < 4), longest stall %.1f ms (target < 16)\n",
                app.frames.size(), percentile(app.frames, 0.5), percentile(app.frames, 0.99), longestStall);
    std::printf("landscape painted %d time(s) (target 1); resident memory %.1f MB → %.1f MB (steady)\n",
                landscape->paintedImageCount(), memoryAtStart, memoryAtEnd);
}

void benchLandscape() {
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    const double ms = averageMs(10, [&image] {
        QPainter painter(&image);
        IsraeliNatureBackgroundPainter::paint(painter, image.size());
    });
    std::printf("landscape painted into its 1280×800 image: %.2f ms\n", ms);
}

void benchThemeSwitch() {
    ThemedHost host(cardsPage());
    host.applyTheme(AppThemeKey::hiTech);
    host.resize(1280, 800);
    host.show();
    runFor(300);
    QElapsedTimer timer;
    timer.start();
    host.applyTheme(AppThemeKey::israeliNature);
    QCoreApplication::processEvents();
    const double switchMs = timer.nsecsElapsed() / 1e6;
    const StallWatch stalls;
    runFor(ThemedHost::fadeMilliseconds + 100);
    std::printf(
        "theme switch with 20 cards: %.1f ms in its own turn (target < 150), longest stall in the fade "
        "%.1f ms (target < 16)\n",
        switchMs, stalls.longestMs());
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_FONT_DPI", "96");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    FrameClockApplication app(argc, argv);
    AppFonts::install();
    AppRandom::seed(28);
    benchParse();
    benchLandscape();
    benchThemeSwitch();
    benchIdleLoop();
    benchAmbient(app);
    return 0;
}
