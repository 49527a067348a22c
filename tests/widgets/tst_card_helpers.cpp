/*
 * Checks the helpers behind an order card: splitting text into coloured spans, translated labels,
 * the look of each order method, font sizes, and the steps run when an order is ready for pickup.
 * Most are plain functions checked against tables. The pickup tests use recording saves that
 * suspend once, so the order of calls can be seen. Catalogue and clock are global state that
 * single tests change, and cleanup puts both back.
 */
#include "l10n/app_localizations.h"
#include "support/console_capture.h"
#include "support/coro_test.h"
#include "support/test_main.h"
#include "utils/app_clock.h"
#include "utils/kordal_error.h"
#include "widgets/card/highlighted_spans.h"
#include "widgets/card/localization_helper.h"
#include "widgets/card/method_helper.h"
#include "widgets/card/ready_for_pickup_handler.h"
#include "widgets/card/style_helper.h"

#include <QCoroTimer>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Spans = QList<HighlightedSpan>;

class TestCardHelpers : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void highlightsColourWords_data();
    void highlightsColourWords();
    void keepsRangesInsideOddTexts_data();
    void keepsRangesInsideOddTexts();
    void labelsFollowTheCatalogue_data();
    void labelsFollowTheCatalogue();
    void methodLabelsIconsAndColours_data();
    void methodLabelsIconsAndColours();
    void derivedSizesStayPositive();
    void pickupSavesInTurnAfterTheLocalUpdate();
    void failedFirstSaveStillStartsTheSecond();
};

// Qt Test calls this after every test function and every data row, also after a failure. Without
// it an installed catalogue would leak into the rows that expect the Hebrew fallback.
void TestCardHelpers::cleanup() {
    AppLocalizations::uninstall();
    AppClock::release();
}

void TestCardHelpers::highlightsColourWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("red");
    QTest::addColumn<QStringList>("green");
    QTest::addColumn<QStringList>("orange");
    // A span is start, length and colour: 0 for red, 1 for green, 3 for orange and -1 for plain
    // text. Index 2 belongs to the list that the test passes empty. Positions count UTF-16 units.
    QTest::addColumn<Spans>("expected");

    QTest::newRow("no lists: the whole text plain")
        << u"Hotdog"_s << QStringList() << QStringList() << QStringList() << Spans{{0, 6, -1}};
    // Both words match at 0. The earlier list wins even though its word is shorter, so "Hot" is
    // red and the remaining "dog" is plain.
    QTest::newRow("red before green at one start")
        << u"Hotdog"_s << QStringList{u"hot"_s} << QStringList{u"hotdog"_s} << QStringList()
        << Spans{{0, 3, 0}, {3, 3, -1}};
    // Neighbouring matches of one colour stay separate spans and are not merged.
    QTest::newRow("repeated word") << u"abab"_s << QStringList{u"ab"_s} << QStringList() << QStringList()
                                   << Spans{{0, 2, 0}, {2, 2, 0}};
    // The search goes on after the end of a match, so the second "aa", starting at 1, is lost and
    // the last letter is plain.
    QTest::newRow("overlapping occurrences")
        << u"aaa"_s << QStringList{u"aa"_s} << QStringList() << QStringList() << Spans{{0, 2, 0}, {2, 1, -1}};
    QTest::newRow("inside a longer word, orange") << u"extra cheese"_s << QStringList() << QStringList()
                                                  << QStringList{u"CHEESE"_s} << Spans{{0, 6, -1}, {6, 6, 3}};
    // The green "no o" starts at 0 and the red "onion" at 3, so green wins. It uses up the first
    // letter of "onion", and the remaining "nion" stays plain.
    QTest::newRow("earlier start wins over the earlier list")
        << u"no onion"_s << QStringList{u"onion"_s} << QStringList{u"no o"_s} << QStringList()
        << Spans{{0, 4, 1}, {4, 4, -1}};
    // An empty word would match everywhere with length zero, so taking it could yield empty spans
    // or a search that never advances.
    QTest::newRow("empty words are ignored")
        << u"salt"_s << QStringList{QString()} << QStringList{u""_s} << QStringList() << Spans{{0, 4, -1}};
    QTest::newRow("word longer than the text")
        << u"ab"_s << QStringList{u"abc"_s} << QStringList() << QStringList() << Spans{{0, 2, -1}};
    QTest::newRow("empty text") << QString() << QStringList{u"a"_s} << QStringList() << QStringList()
                                << Spans{};
}

void TestCardHelpers::highlightsColourWords() {
    QFETCH(QString, text);
    QFETCH(QStringList, red);
    QFETCH(QStringList, green);
    QFETCH(QStringList, orange);
    QFETCH(Spans, expected);
    QCOMPARE(buildHighlightedSpans(text, red, green, {}, orange), expected);
}

void TestCardHelpers::keepsRangesInsideOddTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    // "İ" lower-cases to two units; searching a lower-cased copy would run past the original text.
    QTest::newRow("letter whose lower case is longer") << u"İİİ pita"_s << QStringList{u"pita"_s, u"i̇"_s};
    QTest::newRow("characters outside the basic plane")
        << u"🌶️ חריף 🌶️"_s << QStringList{u"🌶"_s, u"חריף"_s};
    // The digits 0 to 9, a hundred times over: many duplicate words, nearly all of which match
    // somewhere in the text.
    QStringList thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.append(QString::number(i % 10));
    QTest::newRow("a thousand words") << u"table 12 seat 3, 2025"_s << thousand;
}

void TestCardHelpers::keepsRangesInsideOddTexts() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    // The same words in all four lists make them compete at every match.
    const Spans spans = buildHighlightedSpans(text, words, words, words, words);
    // The spans must cover the text without gap or overlap: each starts where the one before
    // ended, none is empty, and the last ends at the text's size. The colours are not checked
    // here.
    qsizetype next = 0;
    for (const HighlightedSpan &span : spans) {
        QCOMPARE(span.start, next);
        QVERIFY(span.length > 0);
        next = span.start + span.length;
    }
    QCOMPARE(next, text.size());
}

void TestCardHelpers::labelsFollowTheCatalogue_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("mandatory");

    // An empty locale means that no catalogue is installed, and the labels must then fall back to
    // Hebrew.
    QTest::newRow("no catalogue: Hebrew") << QString() << u"קופה:"_s << u"פריטים"_s << u"[חובה]"_s;
    QTest::newRow("Hebrew") << u"he_IL"_s << u"קופה:"_s << u"פריטים"_s << u"[חובה]"_s;
    QTest::newRow("English") << u"en_US"_s << u"Terminal:"_s << u"Items"_s << u"[Mandatory]"_s;
    QTest::newRow("Arabic") << u"ar_SA"_s << u"الصندوق:"_s << u"عدد العناصر"_s << u"[إلزامي]"_s;
}

void TestCardHelpers::labelsFollowTheCatalogue() {
    QFETCH(QString, locale);
    QFETCH(QString, terminal);
    QFETCH(QString, items);
    QFETCH(QString, mandatory);
    if (!locale.isEmpty())
        AppLocalizations::install(QLocale(locale));
    const LocalizationHelper labels;
    QCOMPARE(labels.terminalLabel(), terminal);
    QCOMPARE(labels.itemsCount(), items);
    QCOMPARE(labels.mandatory(), mandatory);
}

void TestCardHelpers::methodLabelsIconsAndColours_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("colour");

    // The method is matched without regard to case, and its label is TA even under the Arabic
    // catalogue.
    QTest::newRow("takeaway in any case and language")
        << u"ar_SA"_s << u"TakeAway"_s << u"TA"_s << u"shopping_bag"_s << QColor(0xFF9800);
    QTest::newRow("delivery in Hebrew")
        << u"he_IL"_s << u"delivery"_s << u"משלוח"_s << u"delivery_dining"_s << QColor(0xF44336);
    QTest::newRow("dine in, English")
        << u"en_US"_s << u"INPLACE"_s << u"Dine In"_s << u"restaurant"_s << QColor(0x2196F3);
    QTest::newRow("dine in without a catalogue")
        << QString() << u"inplace"_s << u"לשבת"_s << u"restaurant"_s << QColor(0x2196F3);
    // An unknown method is shown exactly as written, with the info icon and grey; the markup in it
    // is neither interpreted nor removed.
    QTest::newRow("any other text as written")
        << u"en_US"_s << u"<img src=x>"_s << u"<img src=x>"_s << u"info"_s << QColor(0x9E9E9E);
}

void TestCardHelpers::methodLabelsIconsAndColours() {
    QFETCH(QString, locale);
    QFETCH(QString, method);
    QFETCH(QString, label);
    QFETCH(QString, icon);
    QFETCH(QColor, colour);
    if (!locale.isEmpty())
        AppLocalizations::install(QLocale(locale));
    const MethodHelper helper;
    QCOMPARE(helper.getDisplayName(method), label);
    QCOMPARE(helper.getIcon(method).name, icon);
    QCOMPARE(helper.getColor(method), colour);
}

void TestCardHelpers::derivedSizesStayPositive() {
    QCOMPARE(StyleHelper{14}.fontSizeComment(), 16);
    // Qt wants pixel sizes above zero, so a result that would be negative is raised to 1.
    QCOMPARE(StyleHelper{-5}.fontSizeComment(), 1);
    // 14 * 1.7 is 23.8, which is rounded to 24 rather than cut to 23.
    QCOMPARE(toPixelSize(14 * 1.7), 24);
    QCOMPARE(toPixelSize(2 - 3), 1);
}

namespace {

// Held through a shared_ptr, because the saves go on writing to it after handleReadyForPickup has
// returned.
struct SaveLog {
    QStringList calls;
    QList<RukOrder> orders;
};

// A save that records its call, lets the event loop turn once, then succeeds or fails.
ReadyForPickupHandler::SaveOrder recordingSave(std::shared_ptr<SaveLog> log, QString name, bool fails) {
    // The captures live in the lambda object, not in the coroutine's frame, and are read again
    // after the co_await. Whoever runs the save must therefore keep the SaveOrder alive until its
    // task has ended.
    return [log, name, fails](RukOrder order) -> QCoro::Task<> {
        log->calls.append(name + u" started"_s);
        log->orders.append(order);
        QTimer turn;
        turn.setSingleShot(true);
        // A zero timer fires only when control is back in the event loop, so "finished" cannot be
        // logged during the call that started the save.
        turn.start(0);
        co_await turn;
        log->calls.append(name + u" finished"_s);
        // Thrown after "finished" is logged, so a failing save leaves two entries just like a
        // successful one.
        if (fails)
            throw KordalError(name + u" refused"_s);
    };
}

} // namespace

void TestCardHelpers::pickupSavesInTurnAfterTheLocalUpdate() {
    // Fixes the time so that completedAt can be compared exactly further down.
    AppClock::fix(QDateTime(QDate(2026, 2, 1), QTime(12, 30)));
    auto log = std::make_shared<SaveLog>();
    RukOrder order;
    order.orderId = u"A1"_s;
    ReadyForPickupHandler().handleReadyForPickup(order, recordingSave(log, u"update"_s, false),
                                                 recordingSave(log, u"ready"_s, false),
                                                 [log](const RukOrder &marked) {
                                                     log->calls.append(u"local"_s);
                                                     log->orders.append(marked);
                                                 });
    // Looked at before the event loop runs again: the local update is done, and the first save has
    // started and is waiting on its timer.
    QCOMPARE(log->calls, QStringList({u"local"_s, u"update started"_s}));
    // One entry for the local update and two for each save make five.
    QTRY_COMPARE_WITH_TIMEOUT(log->calls.size(), 5, 5000);
    QCOMPARE(log->calls, QStringList({u"local"_s, u"update started"_s, u"update finished"_s,
                                      u"ready started"_s, u"ready finished"_s}));
    // The last order recorded is the one handed to the second save, so these checks show that it
    // gets the marked order, with its id kept, and not the one passed in.
    const RukOrder &marked = log->orders.last();
    QVERIFY(marked.isReadyForPickup);
    QVERIFY(marked.isCompleted);
    QCOMPARE(marked.status, u"waiting_for_pickup"_s);
    QCOMPARE(marked.completedAt->toIsoString(), u"2026-02-01T12:30:00.000"_s);
    QCOMPARE(marked.orderId, u"A1"_s);
}

void TestCardHelpers::failedFirstSaveStillStartsTheSecond() {
    // Has to exist before the handler runs, so that it catches both error lines.
    ConsoleCapture console;
    auto log = std::make_shared<SaveLog>();
    ReadyForPickupHandler().handleReadyForPickup(RukOrder(), recordingSave(log, u"update"_s, true),
                                                 recordingSave(log, u"ready"_s, true),
                                                 [](const RukOrder &) {});
    // The local callback logs nothing here, so the two saves make four entries.
    QTRY_COMPARE_WITH_TIMEOUT(log->calls.size(), 4, 5000);
    QCOMPARE(log->calls[2], u"ready started"_s);
    // The second save logs "finished" before it throws, so four entries can be there before this
    // line is printed; hence the separate wait.
    QTRY_VERIFY_WITH_TIMEOUT(
        console.contains(u"RukCard: Error saving order ready for pickup: Exception: ready refused"_s), 5000);
    // No waiting here: the first save's error has to be reported by the time the second one's is.
    QVERIFY(console.contains(
        u"RukCard: Error saving order before ready for pickup: Exception: update refused"_s));
}

KORDAL_TEST_MAIN(TestCardHelpers)
#include "tst_card_helpers.moc"
