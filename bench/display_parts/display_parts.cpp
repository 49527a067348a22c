// The display's small parts under load: the colour-word span builder on an item line and a three-line
// comment with four lists of ten words (target under 20 µs a call); a RichRunText set, laid out and
// painted at 300 px (under 0.3 ms); and a theme switch on a window of 500 widgets (its own event-loop
// time under 100 ms, and no event-loop stall over 16 ms during the fade that follows).
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "theme/themed_host.h"
#include "widgets/app_fonts.h"
#include "widgets/card/highlighted_spans.h"
#include "widgets/kit/rich_run_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList words(const QString &prefix) {
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list.append(prefix + QString::number(i));
    list[0] = prefix;
    return list;
}

void benchSpans() {
    const QStringList red = words(u"חריף"_s), green = words(u"טבעוני"_s), blue = words(u"בלי"_s),
                      orange = words(u"extra"_s);
    const QList<QString> texts{u"2 × שווארמה בפיתה חריף, בלי בצל"_s,
                               u"בלי חמוצים ובלי עגבנייה, extra טחינה\nרוטב חריף בצד, לחמנייה טבעוני\n"
                               "Please pack separately, no onion, extra napkins"_s};
    for (const QString &text : texts) {
        constexpr int calls = 20'000;
        qsizetype sink = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            sink += buildHighlightedSpans(text, red, green, blue, orange).size();
        const double micros = timer.nsecsElapsed() / 1000.0 / calls;
        std::printf("buildHighlightedSpans, %lld units: %.2f µs per call (target < 20) [%lld]\n",
                    qlonglong(text.size()), micros, qlonglong(sink % 7));
    }
}

void benchRichText() {
    QImage canvas(300, 200, QImage::Format_ARGB32_Premultiplied);
    RichRunText text;
    text.setPixelSize(16);
    text.resize(300, 200);
    const QList<TextRun> runs{{u"2 × שווארמה "_s},
                              {u"חריף"_s, QColor(0xF44336), 700},
                              {u", no onion, "_s, {}, 400, true},
                              {u"extra tahini"_s, QColor(0xFF9800), 700},
                              {u" (cancelled)"_s, QColor(0x9E9E9E), 400, false, true}};
    constexpr int rounds = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        QList<TextRun> changed = runs;
        changed[0].text = QString::number(i) + u" × שווארמה "_s;
        text.setRuns(changed);
        text.heightForWidth(300);
        QPainter painter(&canvas);
        text.render(&painter);
    }
    std::printf("RichRunText set + layout + paint at 300 px: %.3f ms (target < 0.3)\n",
                timer.nsecsElapsed() / 1e6 / rounds);
}

void benchThemeSwitch() {
    auto *pages = new QWidget;
    auto *grid = new QGridLayout(pages);
    for (int i = 0; i < 500; ++i) {
        QWidget *widget = i % 3 == 0   ? static_cast<QWidget *>(new QPushButton(u"Button %1"_s.arg(i)))
                          : i % 3 == 1 ? static_cast<QWidget *>(new QLineEdit(u"Field %1"_s.arg(i)))
                                       : static_cast<QWidget *>(new QLabel(u"Label %1"_s.arg(i)));
        grid->addWidget(widget, i / 20, i % 20);
    }
    ThemedHost host(pages);
    host.applyTheme(AppThemeKey::hiTech);
    host.resize(1280, 800);
    host.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    host.applyTheme(AppThemeKey::israeliNature);
    QCoreApplication::processEvents();
    const double switchMs = timer.nsecsElapsed() / 1e6;

    // The longest gap between event-loop turns while the fade runs.
    double longestGap = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    ticker.start(1);
    QElapsedTimer fade;
    fade.start();
    while (fade.elapsed() < ThemedHost::fadeMilliseconds + 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("Theme switch, 500 widgets: %.1f ms in its own turn (target < 100), longest stall during the "
                "fade %.1f ms (target < 16)\n",
                switchMs, longestGap);
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_FONT_DPI", "96");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::install();
    benchSpans();
    benchRichText();
    benchThemeSwitch();
    return 0;
}
