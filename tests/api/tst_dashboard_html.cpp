/*
 * Tests the HTML log dashboard: how entries are chosen, how the limit text is read, how entries
 * and filters are written into the page, and the page as a whole against a golden file. Most tests
 * build a page or a single entry block from fixed values and search the text for exact pieces of
 * markup. The selection tests fill a LogService and pass its list through chooseEntries(), the
 * step that comes before generate(). Fixed times are passed in where the output is compared in
 * full, so the clock has no influence.
 */
#include "api/dashboard_html.h"
#include "services/logs/log_service.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// The page's pieces, which only the page itself uses.
struct DashboardHtmlTestAccess {
    // Pointers to static member functions, which the tests call without an object. Taking the
    // address with auto works only while each name has a single overload.
    static constexpr auto _formatLogEntry = &DashboardHtml::_formatLogEntry;
    static constexpr auto _escapeHtml = &DashboardHtml::_escapeHtml;
};

namespace {

LogEntry entry(const QString &level, const QString &message, const std::optional<QString> &source = {},
               const std::optional<QString> &details = {}) {
    // LogEntry takes details before source, the reverse of this helper's parameters. Both are
    // optional strings, so swapping them would compile and put the texts in the wrong places.
    return LogEntry{QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3, 250)), level, message, details, source};
}

// Zero figures and no entries, so whatever the page shows of the filters comes from the form and
// not from a log line.
QString pageWithFilters(const QString &level, const QString &source, int limit = 100) {
    return DashboardHtml::generate({}, level, source, limit, {}, QDateTime(QDate(2024, 3, 9), QTime(8, 0)));
}

// The values of the options the page marks selected, in page order.
QStringList selectedValues(const QString &page) {
    QStringList values;
    // Matches only when "selected" directly follows the value, so a change in how the page writes
    // its options would empty this list. The level list precedes the source list in the page,
    // which gives results such as warning, sms.
    static const QRegularExpression marked(u"<option value=\"([^\"]*)\" selected>"_s);
    for (const QRegularExpressionMatch &match : marked.globalMatch(page))
        values << match.captured(1);
    return values;
}

QStringList messages(const QList<LogEntry> &entries) {
    QStringList texts;
    for (const LogEntry &logEntry : entries)
        texts << logEntry.message;
    return texts;
}

} // namespace

class TestDashboardHtml : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escapesHtmlCharacters_data();
    void escapesHtmlCharacters();
    void showsMarkupInEntryAsText();
    void coloursBadgeByLevel_data();
    void coloursBadgeByLevel();
    void marksOptionMatchingFilter_data();
    void marksOptionMatchingFilter();
    void neverWritesFilterText();
    void readsLimitText_data();
    void readsLimitText();
    void choosesEntries_data();
    void choosesEntries();
    void showsNoLogsFoundForEmptyLog();
    void writesWholePage();

private:
    std::unique_ptr<TemporaryPreferenceStore> _folder;
};

void TestDashboardHtml::init() {
    // Made anew for each test and data row, before the test constructs a LogService.
    _folder = std::make_unique<TemporaryPreferenceStore>();
}

void TestDashboardHtml::cleanup() {
    _folder.reset();
}

void TestDashboardHtml::escapesHtmlCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text unchanged") << u"Order 12 ready"_s << u"Order 12 ready"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("all five in a row") << u"&<>\"'"_s << u"&amp;&lt;&gt;&quot;&#039;"_s;
    // The ampersand goes first, so the references written for the others are not escaped again.
    QTest::newRow("less-than escaped once") << u"a<b"_s << u"a&lt;b"_s;
    // Text that already looks like a reference is escaped like any other, so the reader sees the
    // characters that were logged and not a less-than sign.
    QTest::newRow("reference in the text shown as text") << u"&lt;"_s << u"&amp;lt;"_s;
    // A bare quote would end an attribute value and let the rest of the text count as new
    // attributes.
    QTest::newRow("attribute breakout") << u"\" onmouseover='x'"_s << u"&quot; onmouseover=&#039;x&#039;"_s;
    QTest::newRow("hebrew untouched") << u"הזמנה <1>"_s << u"הזמנה &lt;1&gt;"_s;
}

void TestDashboardHtml::escapesHtmlCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DashboardHtmlTestAccess::_escapeHtml(text), expected);
}

void TestDashboardHtml::showsMarkupInEntryAsText() {
    // Message, source and details each carry a different tag, so a failed check below tells which
    // of the three was written unescaped.
    const QString block = DashboardHtmlTestAccess::_formatLogEntry(
        entry(u"info"_s, u"<script>alert('x')</script>"_s, u"<i>api</i>"_s, u"{\"a\": \"<b>\"}\nline 2"_s));

    QVERIFY(!block.contains(u"<script>"_s));
    QVERIFY(!block.contains(u"<i>"_s));
    QVERIFY(!block.contains(u"<b>"_s));
    QVERIFY(block.contains(u"&lt;script&gt;alert(&#039;x&#039;)&lt;/script&gt;"_s));
    QVERIFY(block.contains(u"[&lt;i&gt;api&lt;/i&gt;]"_s));
    // Details keep their line break inside the monospaced block.
    QVERIFY(
        block.contains(u"<pre class=\"log-details\">{&quot;a&quot;: &quot;&lt;b&gt;&quot;}\nline 2</pre>"_s));
}

void TestDashboardHtml::coloursBadgeByLevel_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("badgeText");

    QTest::newRow("error red") << u"error"_s << u"#e74c3c"_s << u"ERROR"_s;
    QTest::newRow("warning orange") << u"warning"_s << u"#f39c12"_s << u"WARNING"_s;
    QTest::newRow("info blue") << u"info"_s << u"#3498db"_s << u"INFO"_s;
    QTest::newRow("debug grey") << u"debug"_s << u"#95a5a6"_s << u"DEBUG"_s;
    // A level without a colour of its own gets the grey of debug, and still shows its name.
    QTest::newRow("unknown level grey") << u"notice"_s << u"#95a5a6"_s << u"NOTICE"_s;
    // Upper case comes before escaping. The other way round, &quot; would become &QUOT;, which is
    // no longer the same reference.
    QTest::newRow("level with markup grey and escaped")
        << u"red\"><img src=x>"_s << u"#95a5a6"_s << u"RED&quot;&gt;&lt;IMG SRC=X&gt;"_s;
}

void TestDashboardHtml::coloursBadgeByLevel() {
    QFETCH(QString, level);
    QFETCH(QString, colour);
    QFETCH(QString, badgeText);

    const QString block = DashboardHtmlTestAccess::_formatLogEntry(entry(level, u"m"_s));
    QVERIFY2(block.contains(u"<span class=\"log-badge\" style=\"background: "_s + colour + u"\">"_s +
                            badgeText + u"</span>"_s),
             qPrintable(block));
    // The entry's border takes the same colour as its badge, so both places must follow the level.
    QVERIFY(block.contains(u"border-left-color: "_s + colour + u';'));
    QVERIFY(!block.contains(u"<img"_s));
}

// Expected values are listed level first, then source. A filter that matches no option leaves its
// list unmarked, which shortens the result.
void TestDashboardHtml::marksOptionMatchingFilter_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("selected");

    QTest::newRow("no filters") << u"all"_s << u"all"_s << QStringList({u"all"_s, u"all"_s});
    QTest::newRow("level and source offered")
        << u"warning"_s << u"sms"_s << QStringList({u"warning"_s, u"sms"_s});
    // Filtering by a source that is not offered is possible; the level list still marks "all".
    QTest::newRow("source no option offers") << u"all"_s << u"translation"_s << QStringList({u"all"_s});
    // An empty filter is not the same as "all" here, although chooseEntries() treats the two
    // alike.
    QTest::newRow("empty filters mark none") << QString() << QString() << QStringList();
    QTest::newRow("letter case differs") << u"ERROR"_s << u"Api"_s << QStringList();
}

void TestDashboardHtml::marksOptionMatchingFilter() {
    QFETCH(QString, level);
    QFETCH(QString, source);
    QFETCH(QStringList, selected);
    QCOMPARE(selectedValues(pageWithFilters(level, source)), selected);
}

void TestDashboardHtml::neverWritesFilterText() {
    // Both filters contain the word "evil", so one search covers them. Filter text may only decide
    // which option is marked and must not be copied into the page.
    const QString hostile = u"\"><script>evilCall()</script>"_s;
    const QString page = pageWithFilters(hostile, u"');evilSource('"_s);

    // Ignoring case also finds the text if it was put in upper case first, as badge texts are.
    QVERIFY(!page.contains(u"evil"_s, Qt::CaseInsensitive));
    QCOMPARE(selectedValues(page), QStringList());
}

// The whole text has to be an integer within int range, otherwise 100 is used; no leading part is
// salvaged, so 50 followed by markup gives 100 and not 50.
void TestDashboardHtml::readsLimitText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");

    QTest::newRow("absent") << QString() << 100;
    QTest::newRow("integer") << u"250"_s << 250;
    // Zero is a valid value and must be kept apart from a failed conversion, since it asks for all
    // entries.
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("negative") << u"-5"_s << -5;
    QTest::newRow("word") << u"ten"_s << 100;
    QTest::newRow("digits then markup") << u"50\"><b>"_s << 100;
    QTest::newRow("fraction") << u"12.5"_s << 100;
    // The largest 32-bit int is 2147483647, so this does not fit and falls back instead of
    // wrapping round.
    QTest::newRow("beyond int range") << u"99999999999"_s << 100;
}

void TestDashboardHtml::readsLimitText() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QCOMPARE(DashboardHtml::parseLimit(text), limit);
    // The number read must also be the one shown in the form. The closing quote is part of the
    // search, so 100 does not match a longer number such as 1000.
    QVERIFY(pageWithFilters(u"all"_s, u"all"_s, DashboardHtml::parseLimit(text))
                .contains(u"id=\"log_limit\" value=\""_s + QString::number(limit) + u'"'));
}

// Shows the precedence: a level filter is applied alone, a source filter counts only without a
// level, and the limit counts only without either. Empty and "all" both mean no filter.
void TestDashboardHtml::choosesEntries_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");

    // The log below, newest first: e3(error, api) i2(info, sms) e2(error, sms) i1(info, api) e1(error)
    QTest::newRow("level wins over source and limit")
        << u"error"_s << u"sms"_s << 1 << QStringList({u"e3"_s, u"e2"_s, u"e1"_s});
    // Two entries despite a limit of 1, because the limit does not apply to a filtered list.
    QTest::newRow("source without limit") << u"all"_s << u"api"_s << 1 << QStringList({u"e3"_s, u"i1"_s});
    QTest::newRow("empty level leaves source")
        << QString() << u"sms"_s << 1 << QStringList({u"i2"_s, u"e2"_s});
    QTest::newRow("no filter takes newest up to limit")
        << u"all"_s << u"all"_s << 2 << QStringList({u"e3"_s, u"i2"_s});
    QTest::newRow("limit zero gives all")
        << u"all"_s << QString() << 0 << QStringList({u"e3"_s, u"i2"_s, u"e2"_s, u"i1"_s, u"e1"_s});
    // The text becomes 100, which is more than the five entries, so all of them are returned.
    QTest::newRow("non-integer limit counts as hundred")
        << u"all"_s << u"all"_s << DashboardHtml::parseLimit(u"lots"_s)
        << QStringList({u"e3"_s, u"i2"_s, u"e2"_s, u"i1"_s, u"e1"_s});
    // A filter without matches gives an empty list and does not fall back to the newest entries.
    QTest::newRow("level nobody logged") << u"debug"_s << u"all"_s << 100 << QStringList();
}

void TestDashboardHtml::choosesEntries() {
    QFETCH(QString, level);
    QFETCH(QString, source);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);

    LogService log;
    // Added oldest first, while getLogs() gives the newest first, so e3 leads the expected lists.
    // This entry has no source and must not match any source filter.
    log.addLog(u"error"_s, u"e1"_s);
    log.addLog(u"info"_s, u"i1"_s, {}, u"api"_s);
    log.addLog(u"error"_s, u"e2"_s, {}, u"sms"_s);
    log.addLog(u"info"_s, u"i2"_s, {}, u"sms"_s);
    log.addLog(u"error"_s, u"e3"_s, {}, u"api"_s);
    QCOMPARE(messages(DashboardHtml::chooseEntries(log.getLogs(), level, source, limit)), expected);
}

void TestDashboardHtml::showsNoLogsFoundForEmptyLog() {
    LogService log;
    // Goes through chooseEntries() as well, so the empty list comes from a real empty log. The
    // time is an invalid QDateTime, which generate() has to accept.
    const QString page = DashboardHtml::generate(
        {}, u"all"_s, u"all"_s, 100, DashboardHtml::chooseEntries(log.getLogs(), u"all"_s, u"all"_s, 100),
        QDateTime());
    QVERIFY(page.contains(u"<div class=\"no-logs\">No logs found</div>"_s));
    QVERIFY(page.contains(u">Errors: 0<"_s));
    QVERIFY(page.contains(u">Warnings: 0<"_s));
    QVERIFY(page.contains(u">Info: 0<"_s));
}

// The whole page against the golden file; local times only, so the result is the same in every zone.
void TestDashboardHtml::writesWholePage() {
    // All nine numbers differ, so two figures shown in each other's place would change the page.
    // They are set independently of the entries: 4 warnings, though neither entry below is one.
    const DashboardFigures figures{.totalOrders = 12,
                                   .activeOrders = 5,
                                   .completed = 7,
                                   .preparing = 3,
                                   .ready = 2,
                                   .delivered = 6,
                                   .errors = 1,
                                   .warnings = 4,
                                   .info = 9};
    // One entry with source and details and one with neither, so the page contains both forms of
    // an entry.
    const QList<LogEntry> entries{
        entry(u"error"_s, u"POST /api/orders - 500"_s, u"api"_s, u"{\n  \"statusCode\": 500\n}"_s),
        entry(u"info"_s, u"Order notification sent - final_ready - order 1042"_s),
    };
    const QString page = DashboardHtml::generate(figures, u"all"_s, u"api"_s, 50, entries,
                                                 QDateTime(QDate(2024, 3, 9), QTime(8, 15, 30, 42)));

    // Left beside the test executable so a changed page can be looked at and copied over the golden one.
    QFile written(QCoreApplication::applicationDirPath() + u"/dashboard_page.html"_s);
    // Written before the comparison, because a failed QCOMPARE leaves the function at once and the
    // new page would then not be on disk.
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(page.toUtf8());
    written.close();

    QFile golden(QStringLiteral(KORDAL_TEST_DATA_DIR "/dashboard_page.html"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The golden file is opened without text translation, so its line ends must match the page
    // exactly; saving it with CRLF would make this fail.
    QCOMPARE(page, QString::fromUtf8(golden.readAll()));
}

KORDAL_TEST_MAIN(TestDashboardHtml)
#include "tst_dashboard_html.moc"
