/*
 * Checks the logs tab from the text of a stored entry up to finger input. Entries reach the
 * preference store either through a log service or as raw texts; the tab, which holds a service of
 * its own, reads them back when it is shown, when a sub-tab is chosen or when the list is pulled
 * down. One group of tests feeds entries to the card model and compares rows and copy text without
 * a window, the others drive real widgets. Reads may take several turns of the event loop, so most
 * tests wait for the page or count they expect.
 */
#include "screens/settings/sections/logs_tab.h"

#include "screens/main_screen_fixture.h"
#include "screens/settings/models/log_entry_card_model.h"
#include "screens/settings/sections/log_entry_card.h"
#include "screens/settings/sections/log_entry_list.h"
#include "screens/settings/settings_screen.h"
#include "services/logs/log_service.h"
#include "support/await_or_fail.h"
#include "support/test_main.h"
#include "support/touch_drag.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Single-digit parts show where padding applies: the card writes 5/3/2026 09:05:03, with day and
// month unpadded, the time padded and the 250 milliseconds dropped.
const QDateTime logSampleWhen(QDate(2026, 3, 5), QTime(9, 5, 3, 250));

// An empty source text stands for an entry without a source. All entries carry the same time, so
// their order comes from the list alone.
LogEntry logEntryAt(const QString &source, const QString &level, const QString &message,
                    const std::optional<QString> &details) {
    return {logSampleWhen, level, message, details, source.isEmpty() ? std::nullopt : std::optional(source)};
}

// The log as these entries, newest first, plus any texts that stand in the stored list as they are.
void storeLogTexts(const QList<LogEntry> &entries, const QStringList &otherTexts = {}) {
    // Writes the list straight under the key of the logs and replaces what was there. The other
    // texts follow the entries unchecked, which lets a test store something that cannot be read as
    // an entry. The write is awaited, so a read started afterwards sees it.
    QStringList texts;
    for (const LogEntry &stored : entries)
        texts.append(dumpJsonText(stored.toJson()));
    texts += otherTexts;
    QVERIFY(awaitOrFail(PreferenceStore::instance().setStringList(PreferenceStore::logsKey(), texts)));
}

// Number 0 comes first and so counts as the newest. With a count of 1000 the last row is therefore
// "SMS sent 999".
QList<LogEntry> smsLogEntries(int count) {
    QList<LogEntry> entries;
    for (int number = 0; number < count; ++number)
        entries.append(logEntryAt(u"sms"_s, u"info"_s, u"SMS sent %1"_s.arg(number),
                                  uR"({"orderId":"inv-%1","provider":"messenger"})"_s.arg(number)));
    return entries;
}

// Turns each row into one line of style number, label and value, separated by bars, so a failed
// comparison prints readable text. A status badge gets its grade as a fourth part, as in "|Status
// Code: |500|darkRed" after the style number.
QStringList describedRows(const QList<LogCardRow> &rows) {
    // Indexed by the numeric value of the grade, so the order here has to follow the order of the
    // enumerators.
    const QStringList grades{u"orange"_s, u"red"_s, u"darkRed"_s};
    QStringList lines;
    for (const LogCardRow &row : rows) {
        QString line = QString::number(int(row.style)) + u'|' + row.label + u'|' + row.value;
        if (row.style == LogCardRowStyle::statusBadge)
            line += u'|' + grades.at(int(row.grade));
        lines.append(line);
    }
    return lines;
}

// Gives the same number that describedRows() writes in front, so the expected rows can name a
// style and need not be changed when the enumeration is renumbered.
QString rowStyle(LogCardRowStyle value) {
    return QString::number(int(value));
}

} // namespace

// The world is started and ended around each row, and tests build their own tab or page on the
// stack after storing the entries it should read.
class TestLogsTab : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }
    void cleanup() { _world.end(); }

    // Details in, what the card shows and what its copy holds out.
    void cardShowsWhatTheDetailsGive_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<std::optional<QString>>("details");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("copied");
        const QString when = u"5/3/2026 09:05:03"_s;
        // The copied text begins with these lines in all rows, because the test gives each entry
        // the same time, message and level.
        const QString head = u"תאריך: 5/3/2026 09:05:03\nהודעה: m\nרמה: error\n"_s;
        // An empty error still gets its box and its section in the copy, while an empty request
        // body is left out of both. Status 500 takes the darkest grade. The order number appears
        // in the subtitle and as a row but not in the copied text.
        QTest::newRow("sms failure, httpStatus 500, empty error and request body")
            << u"sms"_s
            << std::optional(
                   uR"({"orderId":"inv-7","failureReason":"timeout","provider":"activetrail",)"
                   uR"("httpStatus":500,"error":"","requestBody":"","responseBody":"{\"ok\":false}",)"
                   uR"("stackTrace":"at send"})"_s)
            << when + u" • Order: inv-7 • timeout • activetrail • HTTP 500"_s
            << QStringList{rowStyle(LogCardRowStyle::inlineMonospace) + u"|Order ID: |inv-7"_s,
                           rowStyle(LogCardRowStyle::redMonospace) + u"|Failure Reason:|timeout"_s,
                           rowStyle(LogCardRowStyle::statusBadge) + u"|Status Code: |500|darkRed"_s,
                           rowStyle(LogCardRowStyle::errorBox) + u"|Error:|"_s,
                           rowStyle(LogCardRowStyle::box) + u"|Response Body:|{\"ok\":false}"_s,
                           rowStyle(LogCardRowStyle::box) + u"|Stack Trace:|at send"_s}
            << head + u"מקור: sms\nProvider: activetrail\nFailure reason: timeout\nStatus Code: 500\n"
                      "\nError:\n\n\nResponse Body:\n{\"ok\":false}\n\nStack trace:\nat send\n"_s;
        // Where both names are present, statusCode 404 wins over httpStatus 500 and url wins over
        // endpoint. The endpoint is shown on the card but is missing from the copy, and 404 is
        // graded red.
        QTest::newRow("statusCode before httpStatus, url before endpoint")
            << u"api"_s
            << std::optional(
                   uR"({"statusCode":404,"httpStatus":500,"url":"/api/x","endpoint":"/e","clientIp":"10.0.0.5","requestBody":"{}"})"_s)
            << when + u" • 10.0.0.5 • HTTP 404"_s
            << QStringList{rowStyle(LogCardRowStyle::text) + u"|Endpoint:|/api/x"_s,
                           rowStyle(LogCardRowStyle::inlineText) + u"|Source IP: |10.0.0.5"_s,
                           rowStyle(LogCardRowStyle::statusBadge) + u"|Status Code: |404|red"_s,
                           rowStyle(LogCardRowStyle::box) + u"|Request Body:|{}"_s}
            << head + u"מקור: api\nSource IP: 10.0.0.5\nStatus Code: 404\n\nRequest Body:\n{}\n"_s;
        // A status has to be stored as an integer. 404.0 is a floating-point number in JSON, so it
        // is passed over and 302 is used, which gets the orange grade.
        QTest::newRow("statusCode 404.0 is no whole number: httpStatus counts")
            << u"api"_s << std::optional(uR"({"statusCode":404.0,"httpStatus":302})"_s)
            << when + u" • HTTP 302"_s
            << QStringList{rowStyle(LogCardRowStyle::statusBadge) + u"|Status Code: |302|orange"_s}
            << head + u"מקור: api\nStatus Code: 302\n"_s;
        // Values of the wrong type count as missing: the text "404" is not converted to a number,
        // nor the number 12 to a text. The details are still a valid object, so they are not shown
        // raw either.
        QTest::newRow("statusCode as text and a numeric order: absent")
            << u"api"_s << std::optional(uR"({"statusCode":"404","orderId":12})"_s) << when << QStringList()
            << head + u"מקור: api\n"_s;
        // Text that cannot be parsed is kept whole: the card shows it in one box with an empty
        // label, and the copy puts it under the heading for details.
        QTest::newRow("details that are no JSON")
            << u"api"_s << std::optional(uR"(refused "error" here)"_s) << when
            << QStringList{rowStyle(LogCardRowStyle::box) + uR"(||refused "error" here)"_s}
            << head + uR"(מקור: api

פרטים:
refused "error" here
)"_s;
        // Valid JSON that is not an object has no named fields to show and is treated like plain
        // text.
        QTest::newRow("an array") << u"sms"_s << std::optional(u"[1,2]"_s) << when
                                  << QStringList{rowStyle(LogCardRowStyle::box) + u"||[1,2]"_s}
                                  << head + u"מקור: sms\n\nפרטים:\n[1,2]\n"_s;
        // Without a source its line is missing from the copy as well, so only the common head is
        // left.
        QTest::newRow("no details, no source")
            << QString() << std::optional<QString>() << when << QStringList() << head;
    }

    void cardShowsWhatTheDetailsGive() {
        QFETCH(QString, source);
        QFETCH(std::optional<QString>, details);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, rows);
        QFETCH(QString, copied);
        // Works on the model alone; no widget or stored log is involved.
        const LogEntryCardView view =
            LogEntryCardModel::view(logEntryAt(source, u"error"_s, u"m"_s, details));
        QCOMPARE(view.title, u"m"_s);
        QCOMPARE(view.subtitle, subtitle);
        QCOMPARE(describedRows(view.rows), rows);
        QCOMPARE(view.copyText, copied);
    }

    void shouldHaveDefaultValue() {
        LogsTab tab(std::make_shared<LogService>());
        QCOMPARE(tab.objectName(), u"settings_logs_tab"_s);
        QCOMPARE(tab.tabBar()->count(), 2);
        QCOMPARE(tab.tabBar()->tabText(0), u"SMS"_s);
        QCOMPARE(tab.tabBar()->tabText(1), u"API שנכשלו"_s);
        QVERIFY(tab.tabBar()->minimumHeight() >= 48);
        // Before it is shown the sub-tab stands on its progress page. show() starts the read, and
        // with an empty log the message is already there when the call returns, so no waiting is
        // needed.
        QCOMPARE(tab.smsTab()->currentIndex(), int(LogsSubTab::progressPage));
        tab.show();
        QCOMPARE(tab.smsTab()->currentIndex(), int(LogsSubTab::messagePage));
        QCOMPARE(tab.smsTab()->messageLabel()->text(), u"אין לוגי SMS"_s);
        // Choosing the other sub-tab starts its own read, which has its own text for an empty
        // result.
        tab.tabBar()->setCurrentIndex(1);
        QCOMPARE(tab.failedApiTab()->messageLabel()->text(), u"אין קריאות API שנכשלו"_s);
    }

    // Each sub-tab lists its selection, newest first; a stored text that is no entry empties the read.
    void eachSubTabListsItsSelection() {
        LogService logs;
        // Of the four entries, the request with status 200 belongs to neither list. Status 404
        // makes the third a failed call; the second has no status but the word "error" in its
        // details, and is listed as failed too.
        logs.addApiLog(u"GET"_s, u"/ok"_s, true, {.statusCode = 200});
        logs.addLog(u"info"_s, u"POST /api/orders"_s, uR"(bad "error" text)"_s, u"api"_s);
        logs.addApiLog(u"GET"_s, u"/missing"_s, true, {.statusCode = 404});
        logs.addLog(u"info"_s, u"SMS sent"_s, std::nullopt, u"sms"_s);
        // The tab gets a service of its own and still finds the entries added above, since both
        // work on the same stored list.
        LogsTab tab(std::make_shared<LogService>());
        tab.resize(800, 600);
        tab.show();
        QTRY_COMPARE(tab.smsTab()->currentIndex(), int(LogsSubTab::listPage));
        QCOMPARE(tab.smsTab()->list()->count(), 1);
        tab.tabBar()->setCurrentIndex(1);
        QTRY_COMPARE(tab.failedApiTab()->currentIndex(), int(LogsSubTab::listPage));
        QCOMPARE(tab.failedApiTab()->list()->count(), 2);
        // The list knows its count before its cards are laid out, so the cards are waited for
        // separately.
        QTRY_COMPARE(tab.failedApiTab()->list()->shownCards().size(), 2);
        const QList<LogEntryCard *> cards = tab.failedApiTab()->list()->shownCards();
        // The call to /missing was added after the one to /api/orders and therefore stands first.
        QCOMPARE(cards.at(0)->accessibleName(), u"GET /missing - 404"_s);
        QCOMPARE(cards.at(1)->accessibleName(), u"POST /api/orders"_s);

        // Two sound SMS entries precede the unreadable text, and neither is listed: one bad text
        // makes the whole read come back empty. Going back to the first sub-tab starts the read
        // that finds this.
        storeLogTexts(smsLogEntries(2), {u"no entry"_s});
        tab.tabBar()->setCurrentIndex(0);
        QTRY_COMPARE(tab.smsTab()->currentIndex(), int(LogsSubTab::messagePage));
        QCOMPARE(tab.smsTab()->messageLabel()->text(), u"אין לוגי SMS"_s);
    }

    // A read that ends after a later one shows nothing of its own.
    void theReadStartedLastWins() {
        // Enough entries that the read does not finish within the call; the progress page checked
        // below proves that it is still running.
        storeLogTexts(smsLogEntries(250));
        // The selection lets all entries through, so a late result of the first read would fill
        // the list with 250 rows and be noticed.
        LogsSubTab sub(
            std::make_shared<LogService>(), [](const QList<LogEntry> &all) { return all; }, u"empty"_s);
        sub.read();
        QCOMPARE(sub.currentIndex(), int(LogsSubTab::progressPage));
        LogService logs;
        // Started after the first read over the same texts, it ends after it.
        QCoro::Task<QList<LogEntry>> witness = logs.readLogs();
        // With the log emptied, the second read has nothing to go through and ends at once, ahead
        // of the first.
        logs.clearLogs();
        sub.read();
        QCOMPARE(sub.currentIndex(), int(LogsSubTab::messagePage));
        // Awaiting the witness runs the event loop until the first read has ended as well. It
        // still returns 250 entries, because it took its texts before the log was cleared.
        QCOMPARE(awaitOrFail(std::move(witness)).value_or(QList<LogEntry>()).size(), 250);
        // By now the older read is over; page and count must be those of the newer one.
        QCOMPARE(sub.currentIndex(), int(LogsSubTab::messagePage));
        QCOMPARE(sub.list()->count(), 0);
    }

    // Only the cards in view are widgets, and they are reused as the list scrolls.
    void makesCardsForTheRowsInViewOnly() {
        storeLogTexts(smsLogEntries(1000));
        LogsTab tab(std::make_shared<LogService>());
        tab.resize(800, 600);
        tab.show();
        QTRY_COMPARE(tab.smsTab()->list()->count(), 1000);
        LogEntryList *const list = tab.smsTab()->list();
        // Counts all card widgets that exist, hidden ones included, not just those in view.
        const qsizetype made = list->findChildren<LogEntryCard *>().size();
        // The rows that fit fully into the 600 pixels, plus two for rows cut off at the upper and
        // the lower edge.
        QVERIFY(made <= 600 / LogEntryCard::closedHeight + 2);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // Checked without running the event loop, so the cards have to be refilled while the
        // scroll bar's value changes.
        QCOMPARE(list->shownCards().last()->accessibleName(), u"SMS sent 999"_s);
        // The same number as before the scroll: the existing cards took over the new rows and none
        // was added.
        QCOMPARE(list->findChildren<LogEntryCard *>().size(), made);
    }

    // A tap opens the card's details; its copy puts the copy on the clipboard and says so for 2 s.
    void aTapOpensAndTheCopyButtonCopies() {
        LogService().addLog(u"error"_s, u"SMS failed"_s, uR"({"orderId":"inv-3","error":"no route"})"_s,
                            u"sms"_s);
        LogsTab tab(std::make_shared<LogService>());
        QSignalSpy messages(&tab, &LogsTab::messageRequested);
        tab.resize(800, 600);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QTRY_COMPARE(tab.smsTab()->list()->count(), 1);
        LogEntryCard *card = tab.smsTab()->list()->shownCards().at(0);
        QVERIFY(!card->isOpened());
        QTest::mouseClick(card->findChild<QWidget *>(u"log_entry_header"_s), Qt::LeftButton, {},
                          QPoint(200, 30));
        QVERIFY(card->isOpened());
        // The card counts as opened at once, but its height follows later with the layout.
        QTRY_VERIFY(card->height() > LogEntryCard::closedHeight);
        QStringList shown;
        // Searches the details part only, so title and subtitle in the header do not get into the
        // list. Labels and values are separate widgets, in the order in which they were added.
        for (QLabel *label : card->findChild<QWidget *>(u"log_entry_details"_s)->findChildren<QLabel *>())
            shown.append(label->text());
        QCOMPARE(shown, (QStringList{u"Order ID: "_s, u"inv-3"_s, u"Error:"_s, u"no route"_s}));
        QTest::mouseClick(card->findChild<QToolButton *>(u"log_entry_copy"_s), Qt::LeftButton);
        // Compares with the text formatted from the entry as it is read back from the store, so
        // the stored details and the card's copy have to agree.
        QCOMPARE(QApplication::clipboard()->text(),
                 LogEntryCardModel::_formatLogForCopy(LogService().getSmsLogs().at(0)));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), u"הלוג הועתק ללוח"_s);
        QCOMPARE(messages.at(0).at(1).value<std::chrono::milliseconds>(), std::chrono::milliseconds(2000));
    }

    // By finger: a tap opens a card, a drag scrolls and opens nothing, a pull past the top reads again.
    void byFingerATapOpensADragScrollsAndAPullReadsAgain() {
        storeLogTexts(smsLogEntries(30));
        LogsTab tab(std::make_shared<LogService>());
        tab.resize(800, 600);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        LogEntryList *const list = tab.smsTab()->list();
        QTRY_COMPARE(list->count(), 30);
        QTRY_VERIFY(list->shownCards().size() > 3);
        LogEntryCard *const first = list->shownCards().at(0);
        QWidget *const header = first->findChild<QWidget *>(u"log_entry_header"_s);
        // The touch goes to the viewport, so the header's centre is converted to the viewport's
        // coordinates.
        const QPoint onFirst = header->mapTo(list->viewport(), header->rect().center());
        // A drag by zero pixels is a tap. The card may open a little later, because the scroller
        // first has to tell a tap from a drag; hence the waiting check.
        touchDragOn(list->viewport(), onFirst, QPoint(0, 0));
        QTRY_VERIFY(first->isOpened());
        LogEntryCard *const second = list->shownCards().at(1);
        QWidget *const secondHeader = second->findChild<QWidget *>(u"log_entry_header"_s);
        const QPoint onSecond = secondHeader->mapTo(list->viewport(), secondHeader->rect().center());
        touchDragOn(list->viewport(), onSecond, QPoint(0, 0));
        QTRY_VERIFY(second->isOpened());
        // Taps elsewhere between, so that none of them is a double tap.
        touchDragOn(list->viewport(), onFirst, QPoint(0, 0));
        QTRY_VERIFY(!first->isOpened());
        touchDragOn(list->viewport(), onSecond, QPoint(0, 0));
        QTRY_VERIFY(!second->isOpened());

        // From y = 400 upwards by 200 pixels, far more than a tap's tolerance. The scroll bar has
        // to pass 50, and the loop below makes sure that the press did not open the card under the
        // finger.
        touchDragOn(list->viewport(), QPoint(400, 400), QPoint(0, -200));
        QTRY_VERIFY_WITH_TIMEOUT(list->verticalScrollBar()->value() > 50, 3000);
        for (LogEntryCard *card : list->findChildren<LogEntryCard *>())
            QVERIFY(!card->isOpened());

        // The flick's glide ends first: a glide still running would carry the list off the top again.
        QTRY_COMPARE_WITH_TIMEOUT(QScroller::scroller(list->viewport())->state(), QScroller::Inactive, 5000);
        list->verticalScrollBar()->setValue(0);
        // Stored while the list is on screen. The list does not pick it up by itself; the pull
        // below is what makes the count go from 30 to 31.
        LogService().addLog(u"info"_s, u"SMS newest"_s, std::nullopt, u"sms"_s);
        // Pulled down by 300 pixels with the list already at its top, so the movement cannot be
        // used up by scrolling.
        touchDragOn(list->viewport(), QPoint(400, 100), QPoint(0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 31, 3000);
        QCOMPARE(list->shownCards().at(0)->accessibleName(), u"SMS newest"_s);
    }

    // Deleting the log on the page while the failed exchanges are shown leaves their empty text.
    void deletingTheLogLeavesTheEmptyText() {
        // Stored before the page exists, so the sub-tab has a failed call to list before the
        // deletion.
        LogService().addApiLog(u"GET"_s, u"/missing"_s, true, {.statusCode = 404});
        SettingsScreen page([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {});
        page.resize(1280, 800);
        page.show();
        QVERIFY(QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000));
        page.findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::logsTab);
        auto *tab = page.findChild<LogsTab *>();
        // The sub-tab must be the one in view during the deletion, because the test is about the
        // list on screen being refreshed without another choice of tab.
        tab->tabBar()->setCurrentIndex(1);
        QTRY_COMPARE(tab->failedApiTab()->list()->count(), 1);
        page.findChild<QToolButton *>(u"settings_delete_logs"_s)->click();
        QDialog *dialog = nullptr;
        // The dialog is searched from the page's window and may appear only after the click
        // returns, so the lookup is repeated until it succeeds.
        QTRY_VERIFY((dialog = page.window()->findChild<QDialog *>(u"settings_delete_logs_dialog"_s)));
        QTRY_VERIFY(dialog->isVisible());
        dialog->findChild<QPushButton *>(u"dialog_accept"_s)->click();
        QTRY_COMPARE(tab->failedApiTab()->currentIndex(), int(LogsSubTab::messagePage));
        QCOMPARE(tab->failedApiTab()->messageLabel()->text(), u"אין קריאות API שנכשלו"_s);
        // The rows have to be gone from the list itself, not merely hidden behind the message
        // page.
        QCOMPARE(tab->failedApiTab()->list()->count(), 0);
    }

private:
    // Started in init() and ended in cleanup(), so entries stored by one test do not reach the
    // next.
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestLogsTab)
#include "tst_logs_tab.moc"
