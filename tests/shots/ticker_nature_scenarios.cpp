// The news ticker in its states and languages, the israeliNature landscape alone at two sizes, and one
// creature of each kind held half way across it.

#include "shot_scenario.h"
#include "support/fake_web_server.h"
#include "theme/ambient_creature.h"
#include "theme/app_theme.h"
#include "theme/israeli_nature_ambient_overlay.h"
#include "theme/israeli_nature_landscape.h"
#include "theme/theme_background.h"
#include "theme/theme_look.h"
#include "utils/kordal_error.h"
#include "widgets/rss_feed.h"

#include <QSignalSpy>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The literals join into one UTF-16 string, and toUtf8 turns it into the bytes that the charset in
// feedAnswer announces; the two must agree or the Hebrew is garbled. The items differ on purpose
// in shape: the first has a long title and description, the second a title alone, the rest short
// pairs.
const QByteArray hebrewFeed =
    u"<rss><channel>"
    u"<item><title>הגשם חוזר בסוף השבוע: צפויות סופות רעמים בצפון ובמרכז הארץ, "
    u"עם סכנה להצפות בנחלים</title><description>השירות המטאורולוגי ממליץ להימנע "
    u"מטיולים באזורי נחלים עד יום ראשון, ולעקוב אחרי העדכונים</description></item>"
    u"<item><title>שוק הכרמל נפתח מחדש</title></item>"
    u"<item><title>מחירי הירקות יורדים</title><description>עגבניות ומלפפונים "
    u"זולים ב־20%</description></item>"
    u"<item><title>מכבי ניצחה 3:1</title><description>שער בדקה ה־90</description></item>"
    u"<item><title>פסטיבל האוכל בירושלים</title><description>שלושה ימים של "
    u"דוכנים ומופעים</description></item>"
    u"</channel></rss>"_s.toUtf8();

// The same five shapes as the Hebrew feed, so the two tile shots can be compared item by item. The
// text is plain ASCII and needs no conversion. The "&amp;amp;" must stay escaped: a bare ampersand
// would make the XML malformed.
const QByteArray englishFeed =
    "<rss><channel>"
    "<item><title>Rain returns for the weekend: thunderstorms expected in the north and centre, with a "
    "risk of flash floods</title><description>Forecasters advise against hikes near streams until Sunday "
    "and ask everyone to follow the updates closely</description></item>"
    "<item><title>Carmel market reopens</title></item>"
    "<item><title>Vegetable prices fall &amp; stay low</title><description>Tomatoes and cucumbers 20% "
    "cheaper</description></item>"
    "<item><title>Local team wins 3:1</title><description>A goal in the 90th minute</description></item>"
    "<item><title>Food festival in Jerusalem</title><description>Three days of stalls and "
    "shows</description></item>"
    "</channel></rss>";

// A page standing in for the grid with the ticker across its bottom, as the main screen lays it.
QCoro::Task<std::unique_ptr<QWidget>> tickerWindow(FakeWebAnswer answer, Qt::LayoutDirection direction,
                                                   bool waitForTheFeed) {
    // The window is the parent of the server and the feed, so both live as long as the shot does,
    // and an exception below destroys them with it.
    auto window = std::make_unique<QWidget>();
    window->setLayoutDirection(direction);
    auto *server = new FakeWebServer(std::nullopt, window.get());
    if (!server->listen())
        throw KordalError(u"the feed server did not listen"_s);
    // The answer is in place before the feed is given the address, so its first request cannot
    // arrive ahead of it.
    server->setAnswer(u"/feed"_s, std::move(answer));
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height and pushes the ticker down to the bottom edge.
    layout->addStretch();
    auto *feed = new RssFeed(server->url(u"/feed"_s), true, window.get());
    layout->addWidget(feed);
    if (waitForTheFeed) {
        // The spy is attached straight after the feed is made, with no return to the event loop
        // between. wait() only counts a signal emitted while it runs, so an event loop turn in
        // between could lose the signal and end in the timeout.
        QSignalSpy loaded(feed, &RssFeed::loaded);
        // This runs a nested event loop for up to 10 seconds instead of suspending the coroutine.
        // The 404 scenario waits here too, so it depends on loaded being emitted for a failed
        // fetch as well.
        if (!loaded.wait(10'000))
            throw KordalError(u"the feed never loaded"_s);
    }
    co_return std::move(window);
}

FakeWebAnswer feedAnswer(QByteArray body) {
    return {.contentType = "application/rss+xml; charset=utf-8", .body = std::move(body)};
}

QCoro::Task<std::unique_ptr<QWidget>> landscapeAlone(QSize size) {
    auto window = std::make_unique<QWidget>();
    auto *landscape = new IsraeliNatureLandscape(window.get());
    // No layout manages the landscape, so its size has to be set by hand. The rectangle starts at
    // (0, 0), and the window itself is not resized here.
    landscape->setGeometry(QRect(QPoint(), size));
    co_return std::move(window);
}

// The nature background over an empty page, with one creature held at t = 0.5.
QCoro::Task<std::unique_ptr<QWidget>> creatureHalfWay(AmbientCreatureType type, double direction) {
    // The theme is applied before the background is built, so the widgets are created with it
    // already in force.
    AppTheme::apply(AppTheme::themeData(AppThemeKey::israeliNature));
    // The new QWidget is the empty page. The background has no owner until the unique_ptr at the
    // end takes it and hands it to the caller.
    auto *background = new ThemeBackground(new QWidget, AppTheme::buildIsraeliNatureTheme().backgroundFill);
    const bool bird = type == AmbientCreatureType::bird;
    const double size = bird ? 34 : 28;
    const double y = bird ? 180 : 420;
    // Only the sign of direction picks the ends: 1 goes from x = -80 to 1360, -1 from 1360 to -80.
    // Both ends lie 80 beyond a width of 1280, and their midpoint is (-80 + 1360) / 2 = 640 either
    // way. Start and end share one y, so the path between them is level.
    background->ambientOverlay()->showCreatureAt({.id = 0,
                                                  .type = type,
                                                  .start = QPointF(direction > 0 ? -80 : 1360, y),
                                                  .end = QPointF(direction > 0 ? 1360 : -80, y),
                                                  .size = size,
                                                  .duration = 10s,
                                                  .direction = direction,
                                                  .amplitude = bird ? 8.0 : 18.0,
                                                  .phase = 0},
                                                 0.5);
    co_return std::unique_ptr<QWidget>(background);
}

// Registration happens as a side effect of initialising this constant, before main runs. The
// scenarios are therefore lambdas: widgets cannot be created until the application object exists,
// so each one is built only when its lambda is called. ticker_loading passes false because its
// stalled answer is meant to be shot while still pending; waiting for it would defeat the
// scenario.
const bool registered = registerShotScenarios({
    {u"ticker_tiles_he"_s, [] { return tickerWindow(feedAnswer(hebrewFeed), Qt::RightToLeft, true); }},
    {u"ticker_tiles_en"_s, [] { return tickerWindow(feedAnswer(englishFeed), Qt::LeftToRight, true); }},
    {u"ticker_empty"_s, [] { return tickerWindow(FakeWebAnswer{.status = 404}, Qt::RightToLeft, true); }},
    {u"ticker_loading"_s, [] { return tickerWindow(FakeWebAnswer{.stall = true}, Qt::RightToLeft, false); }},
    {u"nature_landscape_1280x800"_s, [] { return landscapeAlone(QSize(1280, 800)); }},
    {u"nature_landscape_1024x600"_s, [] { return landscapeAlone(QSize(1024, 600)); }},
    {u"nature_butterfly_left_to_right"_s, [] { return creatureHalfWay(AmbientCreatureType::butterfly, 1); }},
    {u"nature_bird_right_to_left"_s, [] { return creatureHalfWay(AmbientCreatureType::bird, -1); }},
});

} // namespace
