/*
 * Checks the RSS service in three layers: parseRss() on text, decodeBody() on bytes with a content
 * type, and fetchFeed() against a local fake server that joins the two. A fetch that fails must
 * still deliver an empty list, with the reason as a single console line, so the tests compare both
 * the items and the captured output. The server's answer has to be set before the fetch starts.
 */
#include "services/feed/rss_service.h"

#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/test_main.h"
#include "support/web_server_test.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

using Items = QList<RssItem>;
// Lets RssItem, and with it the Items list, pass through QVariant, which QtTest uses to store and
// fetch column values.
Q_DECLARE_METATYPE(RssItem)

namespace {

const QByteArray hebrewFeed = u"<rss><channel><item><title>חדשות הבוקר</title>"
                              u"<description>מזג אוויר נאה</description></item></channel></rss>"_s.toUtf8();

// Without a second argument the item has no description at all, which is not equal to one with an
// empty description.
RssItem feedItem(const QString &title, std::optional<QString> description = std::nullopt) {
    return {.title = title, .description = std::move(description)};
}

// "<item><title>" + text + "</title></item>" in the given bytes.
QByteArray titledFeed(const QByteArray &title) {
    // The bytes are joined without conversion, so a row can send bytes that are invalid in the
    // charset it declares.
    return "<rss><item><title>" + title + "</title></item></rss>";
}

} // namespace

class TestRssService : public WebServerTest {
    Q_OBJECT

private slots:
    void parsesEntries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Items>("expected");
        QTest::newRow("title and description, trimmed")
            << u"<item>\n <title>  A  </title><description>\tB \n</description></item>"_s
            << Items{feedItem(u"A"_s, u"B"_s)};
        // Text between two entries is skipped and doesn't end the search.
        QTest::newRow("entries in feed order")
            << u"<item><title>1</title></item>junk<item><title>2</title></item>"_s
            << Items{feedItem(u"1"_s), feedItem(u"2"_s)};
        QTest::newRow("each entity pass once, &amp;amp; keeps one &amp;")
            << u"<item><title>A &amp;amp; B</title></item>"_s << Items{feedItem(u"A &amp; B"_s)};
        QTest::newRow("escaped markup becomes text")
            << u"<item><title>C &lt;b&gt;</title></item>"_s << Items{feedItem(u"C <b>"_s)};
        // The order of decoding matters. Were the ampersand decoded first, &amp;lt; would become
        // &lt; and then turn into a bare less-than sign.
        QTest::newRow("&amp;lt; gives &lt;, not <")
            << u"<item><title>x &amp;lt; y</title></item>"_s << Items{feedItem(u"x &lt; y"_s)};
        QTest::newRow("quote, apostrophe and no-break space")
            << u"<item><title>&quot;a&quot; &#39;b&#39;&nbsp;c</title><description>&amp;</description></item>"_s
            << Items{feedItem(u"\"a\" 'b' c"_s, u"&"_s)};
        // Only a fixed set of entities is decoded. The apostrophe shows the limit: its numeric
        // form &#39; is replaced, while &apos; stays as written.
        QTest::newRow("other entities stay") << u"<item><title>&eacute; &#x41; &apos;</title></item>"_s
                                             << Items{feedItem(u"&eacute; &#x41; &apos;"_s)};
        // The CDATA wrapper is not interpreted, so it remains part of the title.
        QTest::newRow("CDATA stays as written") << u"<item><title><![CDATA[Breaking & new]]></title></item>"_s
                                                << Items{feedItem(u"<![CDATA[Breaking & new]]>"_s)};
        QTest::newRow("markup inside a title stays")
            << u"<item><title>Big <b>news</b></title></item>"_s << Items{feedItem(u"Big <b>news</b>"_s)};
        QTest::newRow("no description gives none")
            << u"<item><title>Only</title><link>x</link></item>"_s << Items{feedItem(u"Only"_s)};
        // The blank is trimmed away but the element was there, so the description is present and
        // empty, unlike in the row before.
        QTest::newRow("empty description is an empty text")
            << u"<item><title>T</title><description> </description></item>"_s
            << Items{feedItem(u"T"_s, u""_s)};
        // The title is judged after trimming, so one made of spaces counts as empty. Its entry is
        // dropped together with its description, and the next entry is still read.
        QTest::newRow("empty title dropped")
            << u"<item><title>  </title><description>d</description></item><item><title>Kept</title></item>"_s
            << Items{feedItem(u"Kept"_s)};
        QTest::newRow("missing title dropped") << u"<item><description>d</description></item>"_s << Items{};
        QTest::newRow("first title and description only")
            << u"<item><title>One</title><title>Two</title><description>a</description>"
               u"<description>b</description></item>"_s
            << Items{feedItem(u"One"_s, u"a"_s)};
        // The opening tag is matched literally, so an attribute hides the entry. The plain entry
        // after it must still be found.
        QTest::newRow("item with attributes not found")
            << u"<item id=\"1\"><title>A</title></item><item><title>B</title></item>"_s
            << Items{feedItem(u"B"_s)};
        QTest::newRow("title with attributes not found")
            << u"<item><title lang=\"he\">A</title></item>"_s << Items{};
        // Tag names are case-sensitive on both levels. The second entry is found as an item but
        // has no title that matches, so it is dropped too.
        QTest::newRow("upper-case tags not found")
            << u"<ITEM><title>A</title></ITEM><item><Title>B</Title></item>"_s << Items{};
        // The title pattern has to match across line breaks, and the break inside the text is
        // kept.
        QTest::newRow("title spanning lines")
            << u"<item><title>a\nb</title></item>"_s << Items{feedItem(u"a\nb"_s)};
        // The second title is complete, but its item never closes, so it must not be reported.
        QTest::newRow("unclosed item gives nothing after the last closed one")
            << u"<item><title>A</title></item><item><title>B</title>"_s << Items{feedItem(u"A"_s)};
        // A match runs from the first opening tag to the first closing one, which gives one entry
        // instead of two. The closing tag left over is ignored.
        QTest::newRow("nested opening tag belongs to the first entry")
            << u"<item><item><title>A</title></item></item>"_s << Items{feedItem(u"A"_s)};
        QTest::newRow("title outside an item ignored")
            << u"<channel><title>Feed</title></channel>"_s << Items{};
        QTest::newRow("empty text") << QString() << Items{};
    }
    void parsesEntries() {
        QFETCH(QString, text);
        QFETCH(Items, expected);
        QCOMPARE(RssService::parseRss(text), expected);
    }

    // The lazy patterns mean "up to the next closing tag": a text that never closes is read once.
    void hostileTextDoesNotStall() {
        // This makes 600,000 characters without a closing tag. Searching to the end again from
        // each opening tag would take about 30 billion steps, so a parser that does so would
        // visibly hang.
        const QString unclosedItems = u"<item>"_s.repeated(100'000);
        QCOMPARE(RssService::parseRss(unclosedItems), Items{});
        // Here the item does close, so the entry is found and the same load falls on the search
        // for the title inside it.
        const QString unclosedTitles = u"<item>"_s + u"<title>"_s.repeated(100'000) + u"</item>"_s;
        QCOMPARE(RssService::parseRss(unclosedTitles), Items{});
    }

    void decodesByCharset_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("expected"); // "!" for a failure
        QTest::newRow("utf-8") << u"שלום"_s.toUtf8() << u"text/xml; charset=utf-8"_s << u"שלום"_s;
        // The parameter name and the charset are compared without regard to case, the quotes are
        // removed, and the spelling without a hyphen is accepted.
        QTest::newRow("UTF8 in capitals, quoted")
            << u"שלום"_s.toUtf8() << u"application/rss+xml;CHARSET=\"UTF8\""_s << u"שלום"_s;
        QTest::newRow("invalid UTF-8") << QByteArray("a\xff") << u"text/xml; charset=utf-8"_s << u"!"_s;
        // The text ends in the middle of a character. The decoder must also look at its state
        // after the last byte, since no wrong byte ever follows.
        QTest::newRow("truncated UTF-8 sequence")
            << QByteArray("a\xd7") << u"text/xml; charset=utf-8"_s << u"!"_s;
        QTest::newRow("ascii") << QByteArray("plain") << u"text/xml; charset=US-ASCII"_s << u"plain"_s;
        QTest::newRow("ascii with a high byte")
            << QByteArray("caf\xe9") << u"text/xml; charset=ascii"_s << u"!"_s;
        // A charset without its own decoder falls back to Latin-1, where each byte becomes the
        // character of the same number: f9 gives U+00F9, ù. Such a body never fails to decode.
        QTest::newRow("windows-1255 read as Latin-1")
            << QByteArray("\xf9\xec\xe5\xed") << u"text/xml; charset=windows-1255"_s << u"ùìåí"_s;
        // UTF-8 is not guessed from the content. The four letters take eight bytes and come out as
        // eight Latin-1 characters.
        QTest::newRow("no charset read as Latin-1")
            << u"שלום"_s.toUtf8() << u"text/xml"_s << QString::fromLatin1(u"שלום"_s.toUtf8());
        QTest::newRow("no content type read as Latin-1") << QByteArray("caf\xe9") << QString() << u"café"_s;
    }
    void decodesByCharset() {
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QFETCH(QString, expected);
        // The mark "!" stands for an expected FormatError, so no row can use it as a real decoded
        // text.
        if (expected == u"!"_s) {
            QVERIFY_THROWS_EXCEPTION(FormatError, RssService::decodeBody(body, contentType));
            return;
        }
        QCOMPARE(RssService::decodeBody(body, contentType), expected);
    }

    void fetchesFromServer_data() {
        QTest::addColumn<FakeWebAnswer>("answer");
        QTest::addColumn<Items>("expected");
        QTest::addColumn<QString>("consoleLine"); // the start of the one expected line; empty for none
        QTest::newRow("UTF-8 feed") << FakeWebAnswer{.contentType = "application/rss+xml; charset=UTF-8",
                                                     .body = hebrewFeed}
                                    << Items{feedItem(u"חדשות הבוקר"_s, u"מזג אוויר נאה"_s)} << QString();
        QTest::newRow("ASCII feed") << FakeWebAnswer{.contentType = "text/xml; charset=us-ascii",
                                                     .body = titledFeed("Plain news")}
                                    << Items{feedItem(u"Plain news"_s)} << QString();
        QTest::newRow("Latin-1 feed")
            << FakeWebAnswer{.contentType = "text/xml; charset=ISO-8859-1", .body = titledFeed("Caf\xe9")}
            << Items{feedItem(u"Café"_s)} << QString();
        QTest::newRow("windows-1255 feed read as Latin-1")
            << FakeWebAnswer{.contentType = "text/xml; charset=windows-1255", .body = titledFeed("\xf9\xec")}
            << Items{feedItem(u"ùì"_s)} << QString();
        QTest::newRow("ASCII body with a byte above 0x7F")
            << FakeWebAnswer{.contentType = "text/xml; charset=ascii", .body = titledFeed("Caf\xe9")}
            << Items{} << u"Error fetching RSS feed: FormatException: "_s;
        // The byte c3 announces a second byte, but 28 is an ordinary bracket and can't continue
        // the sequence.
        QTest::newRow("invalid UTF-8")
            << FakeWebAnswer{.contentType = "text/xml; charset=utf-8", .body = titledFeed("\xc3\x28")}
            << Items{} << u"Error fetching RSS feed: FormatException: "_s;
        // The body is a valid feed, so an empty result shows that the status is checked and the
        // body of an error page is not parsed.
        QTest::newRow("status 404") << FakeWebAnswer{.status = 404, .body = titledFeed("Hidden")} << Items{}
                                    << u"RSS feed error: 404"_s;
        QTest::newRow("status 500") << FakeWebAnswer{.status = 500} << Items{} << u"RSS feed error: 500"_s;
        // The redirect must end as a failure and not read the local file. Only the common start of
        // the message is fixed.
        QTest::newRow("redirect to a file address")
            << FakeWebAnswer{.status = 302, .location = "file:///etc/hostname"} << Items{}
            << u"Error fetching RSS feed: "_s;
        // The title alone has 8,388,609 bytes, one more than 8 MiB, so the limit is passed
        // whatever the surrounding tags add.
        QTest::newRow("body over 8 MiB")
            << FakeWebAnswer{.contentType = "text/xml", .body = titledFeed(QByteArray((8 << 20) + 1, 'x'))}
            << Items{} << u"Error fetching RSS feed: Exception: The feed is larger than"_s;
    }
    void fetchesFromServer() {
        QFETCH(FakeWebAnswer, answer);
        QFETCH(Items, expected);
        QFETCH(QString, consoleLine);
        server().setAnswer(u"/feed"_s, answer);
        ConsoleCapture console;
        const RssService service(server().url(u"/feed"_s));
        QCOMPARE(awaitOrFail(service.fetchFeed(), 10s), expected);
        // There must be exactly one request in every row, so a failed fetch is not repeated.
        QCOMPARE(server().requestedTargets(), QStringList{u"/feed"_s});
        if (consoleLine.isEmpty()) {
            // A successful fetch prints nothing, not even a notice.
            QCOMPARE(console.lines(), QStringList());
        } else {
            QCOMPARE(console.lines().size(), 1);
            QVERIFY2(console.lines().first().startsWith(consoleLine), qPrintable(console.lines().first()));
        }
    }

    // The limit covers the whole exchange: a server that keeps sending a byte now and then is cut off
    // as surely as one that sends nothing.
    void slowServersTimeOut_data() {
        QTest::addColumn<FakeWebAnswer>("answer");
        QTest::newRow("stall") << FakeWebAnswer{.stall = true};
        // A byte every 10 ms keeps each gap far below the 300 ms limit. A timeout that began again
        // with each byte would not fire here.
        QTest::newRow("slow drip") << FakeWebAnswer{
            .contentType = "text/xml", .body = titledFeed(QByteArray(200, 'x')), .dripInterval = 10ms};
    }
    void slowServersTimeOut() {
        QFETCH(FakeWebAnswer, answer);
        server().setAnswer(u"/feed"_s, answer);
        ConsoleCapture console;
        // The default interval is passed only to reach the third argument, which shortens the time
        // limit for the test.
        const RssService service(server().url(u"/feed"_s), RssService::defaultRefreshInterval,
                                 {.timeout = 300ms});
        // The drip alone lasts over 10 s: only the limit ends the fetch within the wait.
        QCOMPARE(awaitOrFail(service.fetchFeed(), 5s), Items{});
        // The 300 in the message is the limit passed in above, so the two must change together.
        // The bytes already received before the cut are not parsed into items.
        QCOMPARE(console.lines(), QStringList{u"Error fetching RSS feed: TimeoutException: No complete "
                                              u"answer from the feed within 300 ms"_s});
    }

    void refusesAddressesBeforeAnyRequest_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << u"file:///etc/passwd"_s;
        QTest::newRow("qrc") << u"qrc:/fonts/MaterialIcons-Regular.ttf"_s;
        QTest::newRow("ftp") << u"ftp://127.0.0.1/feed"_s;
        // Without a scheme the text is not taken for an http address, although it looks like a
        // host and a path.
        QTest::newRow("no scheme") << u"127.0.0.1/feed"_s;
        // The scheme is accepted here, so the missing host has to be noticed separately.
        QTest::newRow("http without a host") << u"http:///feed"_s;
        QTest::newRow("does not parse") << u"http://exa mple.com/%zz"_s;
    }
    void refusesAddressesBeforeAnyRequest() {
        QFETCH(QString, address);
        ConsoleCapture console;
        // The constructor accepts these addresses without complaint; the refusal only shows once
        // fetchFeed() is awaited.
        const RssService service(address);
        QCOMPARE(awaitOrFail(service.fetchFeed()), Items{});
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines().first().startsWith(u"Error fetching RSS feed: "_s),
                 qPrintable(console.lines().first()));
    }

    // An empty address is not an error: the result is empty as for the refused addresses, but no
    // console line is printed.
    void emptyAddressMakesNoRequest() {
        ConsoleCapture console;
        const RssService service(QString{});
        QCOMPARE(awaitOrFail(service.fetchFeed()), Items{});
        QCOMPARE(console.lines(), QStringList());
        // The constructor got only an address, so this is the default refresh interval of ten
        // minutes.
        QCOMPARE(service.refreshInterval(), 600s);
    }

    void refusedConnectionIsReported() {
        // The address is taken while the server still runs. After stopServer() nothing listens
        // there, so the connection itself fails and no status or body comes back.
        const QString address = server().url(u"/feed"_s);
        stopServer();
        ConsoleCapture console;
        const RssService service(address);
        QCOMPARE(awaitOrFail(service.fetchFeed()), Items{});
        QCOMPARE(console.lines().size(), 1);
        QVERIFY(console.lines().first().startsWith(u"Error fetching RSS feed: Exception: "_s));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
KORDAL_TEST_MAIN(TestRssService)
#include "tst_rss_service.moc"
