/*
 * Checks how HeaderModel counts tickets and how HeaderWidget displays a model together with the
 * time. Counting is tested on the model alone; the widget tests hand over a ready model with
 * apply() and a time with setCurrentTime(), and then read the child widgets by object name. The
 * title label joins both inputs as "title - HH:mm:ss", while the counters, the database dot and
 * the status badge depend on the model. The header is never shown, so visibility is asked relative
 * to it, and fixed times keep the results independent of the real clock.
 */
#include "widgets/header_widget.h"

#include "support/test_main.h"

#include <QLabel>
#include <QTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Status and the two flags are set independently, so a row can combine values that disagree, such
// as "preparing" with completed set.
RukOrder ticket(const QString &id, std::optional<QString> status = std::nullopt, bool readyForPickup = false,
                bool completed = false) {
    RukOrder order;
    order.orderId = id;
    order.status = std::move(status);
    order.isReadyForPickup = readyForPickup;
    order.isCompleted = completed;
    return order;
}

// isVisibleTo() tells whether the label would show if the header did; isVisible() would be false
// for every child of an unshown header. A label that is not found reads as "(hidden)" too.
QString visibleText(const QWidget &header, const QString &name) {
    const auto *label = header.findChild<QLabel *>(name);
    return label && label->isVisibleTo(&header) ? label->text() : u"(hidden)"_s;
}

} // namespace

class TestHeaderWidget : public QObject {
    Q_OBJECT

private slots:
    // A count with nothing in it is expected as an empty optional, not as 0.
    void countsTickets_data() {
        QTest::addColumn<bool>("controllerLoaded");
        QTest::addColumn<QList<RukOrder>>("orders");
        QTest::addColumn<std::optional<int>>("ready");
        QTest::addColumn<std::optional<int>>("open");
        // Ticket 1 counts as ready, and the two tickets without a status count as open: 1 and 2.
        QTest::newRow("three tickets, one stored ready")
            << true << QList<RukOrder>{ticket(u"1"_s, u"ready"_s, true), ticket(u"2"_s), ticket(u"3"_s)}
            << std::optional<int>(1) << std::optional<int>(2);
        QTest::newRow("only open tickets") << true << QList<RukOrder>{ticket(u"1"_s), ticket(u"2"_s)}
                                           << std::optional<int>() << std::optional<int>(2);
        // The status is enough here: the ready flag is false and the ticket still counts as ready.
        QTest::newRow("waiting for pickup")
            << true << QList<RukOrder>{ticket(u"1"_s, u"waiting_for_pickup"_s)} << std::optional<int>(1)
            << std::optional<int>();
        // The completed flag outweighs the status: "preparing" alone does not keep the ticket
        // among the open ones.
        QTest::newRow("completed, not delivered")
            << true << QList<RukOrder>{ticket(u"1"_s, u"preparing"_s, false, true)} << std::optional<int>(1)
            << std::optional<int>();
        // Delivered wins over both flags: ticket 1 has them set, ticket 2 has neither, and both
        // are left out.
        QTest::newRow("delivered counts in neither")
            << true
            << QList<RukOrder>{ticket(u"1"_s, u"delivered"_s, true, true), ticket(u"2"_s, u"delivered"_s)}
            << std::optional<int>() << std::optional<int>();
        QTest::newRow("no tickets") << true << QList<RukOrder>{} << std::optional<int>()
                                    << std::optional<int>();
        // The same two tickets give 2 open in the row "only open tickets"; with the controller not
        // loaded neither count is filled.
        QTest::newRow("controller loading") << false << QList<RukOrder>{ticket(u"1"_s), ticket(u"2"_s)}
                                            << std::optional<int>() << std::optional<int>();
    }

    void countsTickets() {
        QFETCH(bool, controllerLoaded);
        QFETCH(QList<RukOrder>, orders);
        QFETCH(std::optional<int>, ready);
        QFETCH(std::optional<int>, open);
        HeaderModel model;
        model.countTickets(controllerLoaded, orders);
        QCOMPARE(model.readyCount, ready);
        QCOMPARE(model.openCount, open);
    }

    // Hours run from 00 to 23 and each part is padded to two digits, so 9:05:03 becomes
    // "09:05:03".
    void formatsTheClock_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QTime(9, 5, 3) << u"09:05:03"_s;
        QTest::newRow("one second before midnight") << QTime(23, 59, 59) << u"23:59:59"_s;
        QTest::newRow("midnight") << QTime(0, 0, 0) << u"00:00:00"_s;
    }

    void formatsTheClock() {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(HeaderWidget::formatTime(QDateTime(QDate(2026, 3, 5), time)), text);
    }

    // Before the first apply() the header must already look cautious: the dot reports a database
    // that is not in order, and badge and counters stay hidden.
    void shouldHaveDefaultValue() {
        HeaderWidget header;
        QCOMPARE(header.objectName(), u"header_widget"_s);
        const auto *dot = header.findChild<QLabel *>(u"header_db_indicator"_s);
        QVERIFY(dot);
        QCOMPARE(dot->size(), QSize(12, 12));
        QCOMPARE(dot->toolTip(), u"SQLite לא תקין"_s);
        // isHidden() is true for a child only when it was hidden explicitly, so the unshown header
        // does not make this pass by itself.
        QVERIFY(header.findChild<QWidget *>(u"header_status_badge"_s)->isHidden());
        QCOMPARE(visibleText(header, u"header_ready_count"_s), u"(hidden)"_s);
        QCOMPARE(visibleText(header, u"header_open_count"_s), u"(hidden)"_s);
    }

    void showsTheModel_data() {
        QTest::addColumn<HeaderModel>("model");
        QTest::addColumn<QString>("dotTip");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("ready");
        QTest::addColumn<QString>("open");
        QTest::newRow("healthy, both counts, status screen")
            << HeaderModel{u"מטבח"_s, true, true, 2, 5} << u"SQLite תקין"_s << true << u"מוכן למסירה: 2"_s
            << u"פתוחות: 5"_s;
        // The missing ready count hides its label while the open count of 3 still shows, so the
        // two labels are switched separately.
        QTest::newRow("only open tickets") << HeaderModel{u"מטבח"_s, false, false, std::nullopt, 3}
                                           << u"SQLite לא תקין"_s << false << u"(hidden)"_s << u"פתוחות: 3"_s;
    }

    void showsTheModel() {
        QFETCH(HeaderModel, model);
        QFETCH(QString, dotTip);
        QFETCH(bool, badge);
        QFETCH(QString, ready);
        QFETCH(QString, open);
        HeaderWidget header;
        header.apply(model);
        header.setCurrentTime(QDateTime(QDate(2026, 3, 5), QTime(9, 5, 3)));
        QCOMPARE(visibleText(header, u"header_title"_s), u"מטבח - 09:05:03"_s);
        QCOMPARE(header.findChild<QLabel *>(u"header_db_indicator"_s)->toolTip(), dotTip);
        const auto *statusBadge = header.findChild<QWidget *>(u"header_status_badge"_s);
        QCOMPARE(statusBadge->isVisibleTo(&header), badge);
        // Checked for both rows, so the badge must carry its tool tip even while it is hidden.
        QCOMPARE(statusBadge->toolTip(), u"מסך סטטוס פעיל"_s);
        QCOMPARE(visibleText(header, u"header_ready_count"_s), ready);
        QCOMPARE(visibleText(header, u"header_open_count"_s), open);
    }

    // The clock changes the text only; the counters keep the last model.
    void clockTickKeepsTheModel() {
        HeaderWidget header;
        const HeaderModel model{u"מסך ראשי"_s, true, false, 1, 1};
        header.apply(model);
        header.setCurrentTime(QDateTime(QDate(2026, 3, 5), QTime(12, 0, 1)));
        // The stored title stays free of the clock: the label reads with "12:00:01" appended, yet
        // model() still equals what was applied.
        QCOMPARE(header.model(), model);
        QCOMPARE(visibleText(header, u"header_title"_s), u"מסך ראשי - 12:00:01"_s);
        QCOMPARE(visibleText(header, u"header_ready_count"_s), u"מוכן למסירה: 1"_s);
    }
};

KORDAL_TEST_MAIN(TestHeaderWidget)
#include "tst_header_widget.moc"
