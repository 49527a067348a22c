/*
 * Runs a real RssFeed against the fake web server of WebServerTest and checks what shows on screen
 * and which addresses were asked for. The usual path is to set the server's answer for a path,
 * build the feed on that address, wait for its loaded signal, and then read the child widgets by
 * object name. The fetch starts with construction but ends in a later turn of the event loop, so a
 * spy attached after the constructor still sees the first loaded signal. The remaining tests
 * change the address, the enabled flag or the server's answer on a living feed, or destroy the
 * feed while its fetch is under way.
 */
#include "widgets/rss_feed.h"

#include "support/console_capture.h"
#include "support/test_main.h"
#include "support/web_server_test.h"
#include "widgets/kit/elided_label.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Titles and descriptions go in without escaping, so a caller writes entities such as &amp;
// itself. An empty list gives a channel without a single item.
QByteArray feedOf(const QList<std::pair<QByteArray, QByteArray>> &entries) {
    QByteArray feed = "<rss><channel>";
    for (const auto &[title, description] : entries) {
        feed += "<item><title>" + title + "</title>";
        // A null description leaves the element out, while an empty one that is not null would
        // still write an empty element.
        if (!description.isNull())
            feed += "<description>" + description + "</description>";
        feed += "</item>";
    }
    return feed + "</channel></rss>";
}

FakeWebAnswer feedAnswer(const QList<std::pair<QByteArray, QByteArray>> &entries) {
    return {.contentType = "application/rss+xml; charset=utf-8", .body = feedOf(entries)};
}

// Walks rss_tile_0, rss_tile_1 and so on, and ends at the first index that is missing or hidden,
// so tiles kept hidden for later use do not count.
QStringList titles(const RssFeed &feed) {
    QStringList shown;
    for (int index = 0;; ++index) {
        const auto *tile = feed.findChild<QWidget *>(u"rss_tile_"_s + QString::number(index));
        // isHidden looks at the tile's own state and not at its parents, so this also works for a
        // feed that was never shown, as in lastFetchToFinishWins.
        if (!tile || tile->isHidden())
            return shown;
        shown.append(tile->findChild<ElidedLabel *>(u"rss_tile_title"_s)->text());
    }
}

} // namespace

// Several tests compare the complete list of requested targets, which needs that list to be empty
// when a test function begins.
class TestRssFeed : public WebServerTest {
    Q_OBJECT

private slots:
    void takesNoSpaceWhenNotShown_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("disabled") << u"/feed"_s << false;
        QTest::newRow("no address") << QString() << true;
    }
    void takesNoSpaceWhenNotShown() {
        QFETCH(QString, address);
        QFETCH(bool, enabled);
        // An empty address is handed over as it is, since the url helper would otherwise be asked
        // to build an address from it.
        RssFeed feed(address.isEmpty() ? address : server().url(address), enabled);
        feed.show();
        QCOMPARE(feed.objectName(), u"rss_feed"_s);
        QCOMPARE(feed.height(), 0);
        QVERIFY(!feed.findChild<QWidget *>(u"rss_panel"_s)->isVisible());
        QVERIFY(!feed.isRefreshing());
        QVERIFY(!feed.isLoading());
        // Gives a request that was started by mistake a turn to go out before the list is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(server().requestedTargets(), QStringList());
    }

    void showsEntriesAsTiles() {
        server().setAnswer(
            u"/feed"_s, feedAnswer({{"כותרת ראשונה", "תיאור"}, {"<b>Second</b> &amp; more", QByteArray()}}));
        RssFeed feed(server().url(u"/feed"_s), true);
        feed.resize(1000, 300);
        feed.show();
        // Read before the event loop runs again, so the answer cannot have arrived yet and the
        // loading state is certain to be seen.
        QVERIFY(feed.isLoading());
        QVERIFY(feed.findChild<QWidget *>(u"rss_spinner"_s)->isVisible());
        QVERIFY(feed.isRefreshing());
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(feed.height(), RssFeed::panelHeight);
        QVERIFY(!feed.isLoading());
        QVERIFY(!feed.findChild<QWidget *>(u"rss_spinner"_s)->isVisible());
        QVERIFY(!feed.findChild<QWidget *>(u"rss_empty"_s)->isVisible());
        // Markup in a title is text, as received.
        QCOMPARE(titles(feed), (QStringList{u"כותרת ראשונה"_s, u"<b>Second</b> & more"_s}));
        auto *first = feed.findChild<QWidget *>(u"rss_tile_0"_s);
        auto *second = feed.findChild<QWidget *>(u"rss_tile_1"_s);
        QCOMPARE(first->width(), RssFeed::tileWidth);
        QCOMPARE(first->findChild<ElidedLabel *>(u"rss_tile_description"_s)->text(), u"תיאור"_s);
        QCOMPARE(first->findChild<ElidedLabel *>(u"rss_tile_title"_s)->maximumLines(), 2);
        QVERIFY(first->findChild<ElidedLabel *>(u"rss_tile_description"_s)->isVisible());
        // The second entry was sent without a description element, so its label stays hidden.
        QVERIFY(!second->findChild<ElidedLabel *>(u"rss_tile_description"_s)->isVisible());
        QVERIFY(first->x() < second->x());
    }

    void tilesStartOnTheRightInRightToLeft() {
        server().setAnswer(u"/feed"_s, feedAnswer({{"א", "1"}, {"ב", "2"}}));
        RssFeed feed(server().url(u"/feed"_s), true);
        feed.setLayoutDirection(Qt::RightToLeft);
        feed.resize(1000, 300);
        feed.show();
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        QVERIFY(loaded.wait(5000));
        // Lets pending layout work finish, as the checks below read positions.
        QCoreApplication::processEvents();
        const auto *first = feed.findChild<QWidget *>(u"rss_tile_0"_s);
        const auto *second = feed.findChild<QWidget *>(u"rss_tile_1"_s);
        QVERIFY(first->x() > second->x());
        // The order alone would also hold for tiles packed at the left. A right edge beyond 900 of
        // the 1000 px shows that the row really starts at the right end.
        QVERIFY(first->mapTo(&feed, QPoint(first->width(), 0)).x() > 900);
    }

    void failedFetchShowsTheEmptyText_data() {
        QTest::addColumn<FakeWebAnswer>("answer");
        QTest::addColumn<QString>("consoleLine");
        // Both rows end in the same empty text and both emit loaded. They differ in the console: a
        // status error writes one line, a valid feed without entries writes none.
        QTest::newRow("status 404") << FakeWebAnswer{.status = 404} << u"RSS feed error: 404"_s;
        QTest::newRow("feed without entries") << feedAnswer({}) << QString();
    }
    void failedFetchShowsTheEmptyText() {
        QFETCH(FakeWebAnswer, answer);
        QFETCH(QString, consoleLine);
        server().setAnswer(u"/feed"_s, answer);
        ConsoleCapture console;
        RssFeed feed(server().url(u"/feed"_s), true);
        feed.show();
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        QVERIFY(loaded.wait(5000));
        auto *empty = feed.findChild<QLabel *>(u"rss_empty"_s);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), u"אין פריטים להצגה"_s);
        QVERIFY(!feed.findChild<QWidget *>(u"rss_tiles"_s)->isVisible());
        // Compares the whole output, so an additional line fails the test as well.
        QCOMPARE(console.lines(), consoleLine.isEmpty() ? QStringList() : QStringList{consoleLine});
    }

    // A failed refresh replaces the shown entries; a later one that succeeds brings them back.
    void refreshesOnItsInterval() {
        server().setAnswer(u"/feed"_s, feedAnswer({{"One", "a"}}));
        RssFeed feed(server().url(u"/feed"_s), true, nullptr, {.refreshInterval = 50ms});
        feed.show();
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(titles(feed), QStringList{u"One"_s});
        server().setAnswer(u"/feed"_s, FakeWebAnswer{.status = 500});
        // Polls the tiles and does not count loaded signals, because refreshes that still carry
        // the old answer may finish first.
        QTRY_COMPARE_WITH_TIMEOUT(titles(feed), QStringList(), 5000);
        QVERIFY(feed.findChild<QWidget *>(u"rss_empty"_s)->isVisible());
        server().setAnswer(u"/feed"_s, feedAnswer({{"Two", "b"}, {"Three", "c"}}));
        QTRY_COMPARE_WITH_TIMEOUT(titles(feed), (QStringList{u"Two"_s, u"Three"_s}), 5000);
        // Each of the three answers was seen on screen, which takes at least three requests. At a
        // 50 ms interval there may well be more.
        QVERIFY(server().requestedTargets().size() >= 3);
    }

    void newValuesReloadOrStop() {
        server().setAnswer(u"/a"_s, feedAnswer({{"From A", "a"}}));
        server().setAnswer(u"/b"_s, feedAnswer({{"From B", "b"}}));
        RssFeed feed(server().url(u"/a"_s), true);
        feed.show();
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        QVERIFY(loaded.wait(5000));
        // The main screen's rebuild with the same values changes nothing.
        feed.setFeed(server().url(u"/a"_s), true);
        QCoreApplication::processEvents();
        QCOMPARE(server().requestedTargets(), QStringList{u"/a"_s});
        feed.setFeed(server().url(u"/b"_s), true);
        // A new address puts the feed back into loading within the call itself.
        QVERIFY(feed.isLoading());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(titles(feed), QStringList{u"From B"_s});
        // One request per address: setting the same values again added no second request for /a.
        QCOMPARE(server().requestedTargets(), (QStringList{u"/a"_s, u"/b"_s}));
        QVERIFY(feed.isRefreshing());
        feed.setFeed(server().url(u"/b"_s), false);
        QVERIFY(!feed.isRefreshing());
        QCOMPARE(feed.height(), 0);
        // An enabled feed without an address counts as stopped, just like a disabled one.
        feed.setFeed(QString(), true);
        QVERIFY(!feed.isRefreshing());
        QCOMPARE(server().requestedTargets().size(), 2);
    }

    // A slow first fetch that ends after a quicker second one sets what is shown.
    void lastFetchToFinishWins() {
        server().setAnswer(
            u"/slow"_s,
            FakeWebAnswer{.contentType = "text/xml", .body = feedOf({{"Slow", "s"}}), .dripInterval = 20ms});
        server().setAnswer(u"/fast"_s, feedAnswer({{"Fast", "f"}}));
        RssFeed feed(server().url(u"/slow"_s), true);
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        // Changing the address does not cancel the fetch already running for /slow, so two loaded
        // signals are due, first for /fast and then for /slow.
        feed.setFeed(server().url(u"/fast"_s), true);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(titles(feed), QStringList{u"Fast"_s});
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 5000);
        QCOMPARE(titles(feed), QStringList{u"Slow"_s});
    }

    // The fetch runs on after the view is gone and then touches nothing of it.
    void fetchEndingAfterTheViewIsGoneChangesNothing() {
        // The stalled answer never completes, so the 100 ms timeout is what ends the fetch.
        server().setAnswer(u"/feed"_s, FakeWebAnswer{.stall = true});
        ConsoleCapture console;
        auto feed = std::make_unique<RssFeed>(server().url(u"/feed"_s), true, nullptr,
                                              RssFeedOptions{.service = {.timeout = 100ms}});
        // The request has to reach the server before the feed is destroyed, otherwise no fetch
        // would be under way.
        QTRY_COMPARE_WITH_TIMEOUT(server().requestedTargets().size(), 1, 5000);
        feed.reset();
        // The logged timeout proves that the fetch ran on to its end without the view.
        QTRY_VERIFY_WITH_TIMEOUT(console.contains(u"Error fetching RSS feed: TimeoutException"_s), 5000);
        QCoreApplication::processEvents();
    }

    void wheelScrollsTheTilesSideways() {
        QList<std::pair<QByteArray, QByteArray>> entries;
        for (int index = 0; index < 8; ++index)
            entries.append({"Entry " + QByteArray::number(index), "text"});
        server().setAnswer(u"/feed"_s, feedAnswer(entries));
        RssFeed feed(server().url(u"/feed"_s), true);
        feed.resize(800, 300);
        feed.show();
        QSignalSpy loaded(&feed, &RssFeed::loaded);
        QVERIFY(loaded.wait(5000));
        auto *area = feed.findChild<QScrollArea *>(u"rss_tiles"_s);
        // The scroll bar gets its range from the layout, which may come after loaded. Without a
        // range the wheel could move nothing.
        QTRY_VERIFY_WITH_TIMEOUT(area->horizontalScrollBar()->maximum() > 0, 2000);
        QCOMPARE(area->horizontalScrollBar()->value(), 0);
        const QPointF inside(100, 40);
        // One notch of an ordinary vertical wheel, with no horizontal part, must move the
        // horizontal bar.
        QWheelEvent wheel(inside, area->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
        QVERIFY(area->horizontalScrollBar()->value() > 0);
    }
};

// The test class is defined in this source file, so its moc output is included here too.
KORDAL_TEST_MAIN(TestRssFeed)
#include "tst_rss_feed.moc"
