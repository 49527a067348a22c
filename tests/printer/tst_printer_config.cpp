/*
 * Checks the printer settings value type: when it counts as usable, how it reads as text, which
 * profile its id leads to, and how a stored number becomes a code page entry. The tests with a
 * `_data` slot run once per row; that slot fills the columns which its partner fetches by the same
 * name and type. The slots share no state.
 */
#include "printer/printer_config.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPrinterConfig : public QObject {
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void textForm();
    void profileFollowsId();
    void codepageFromValue_data();
    void codepageFromValue();
    void diagnosisCandidatesLeaveOutKeepCommand();
};

void TestPrinterConfig::validity_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("valid");

    // Blanks around an address are accepted, while the row of blanks alone below is refused.
    QTest::newRow("usable") << true << u" 192.0.2.10 "_s << 9100 << true;
    QTest::newRow("disabled") << false << u"192.0.2.10"_s << 9100 << false;
    QTest::newRow("blank address") << true << u"   "_s << 9100 << false;
    QTest::newRow("port zero") << true << u"192.0.2.10"_s << 0 << false;
    // The range is tried at its edges: 0 and 65536 fail, 65535 passes. The port is an int, so
    // 65536 arrives intact instead of wrapping to 0 as it would in 16 bits.
    QTest::newRow("highest port") << true << u"192.0.2.10"_s << 65535 << true;
    QTest::newRow("port too high") << true << u"192.0.2.10"_s << 65536 << false;
}

void TestPrinterConfig::validity() {
    QFETCH(bool, enabled);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, valid);
    PrinterConfig config;
    config.enabled = enabled;
    config.ip = ip;
    config.port = port;
    QCOMPARE(config.isValid(), valid);
}

void TestPrinterConfig::textForm() {
    // Positional values follow the member order, with profileId before codepage; the text form
    // prints those two the other way round. The leading blank in the address must survive, hence
    // the two spaces after "ip:".
    const PrinterConfig config{true, u" 192.0.2.10"_s, 9100, 2, u"snbc"_s, 21};
    const QString expected =
        u"PrinterConfig(enabled: true, ip:  192.0.2.10, port: 9100, copies: 2, codepage: 21, profileId: snbc)"_s;
    QCOMPARE(config.toString(), expected);
    QString debugText;
    QDebug(&debugText) << config;
    // QDebug puts a space after a streamed item, so the text is trimmed before comparing.
    QCOMPARE(debugText.trimmed(), expected);
}

void TestPrinterConfig::profileFollowsId() {
    PrinterConfig config;
    QCOMPARE(config.profile().id, u"sewoo"_s);
    // Changing the id after an earlier profile() call must change the answer, so a profile
    // remembered from the first call would fail here.
    config.profileId = u"raster"_s;
    QCOMPARE(config.profile().renderMode, PrinterRenderMode::raster);
}

void TestPrinterConfig::codepageFromValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("label");

    QTest::newRow("default") << 13 << 13 << u"index 13 — CP862 (ברירת מחדל)"_s;
    QTest::newRow("old sewoo") << 56 << 56 << u"index 56 — CP862 (SEWOO ישן)"_s;
    QTest::newRow("keep the printer's") << 255 << 255 << u"ללא שינוי קידוד (255)"_s;
    // Numbers without an entry, 99 and -1 alike, fall back to 13.
    QTest::newRow("not in the table") << 99 << 13 << u"index 13 — CP862 (ברירת מחדל)"_s;
    QTest::newRow("negative") << -1 << 13 << u"index 13 — CP862 (ברירת מחדל)"_s;
}

void TestPrinterConfig::codepageFromValue() {
    QFETCH(int, value);
    QFETCH(int, entry);
    QFETCH(QString, label);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(HebrewCodepage::fromValue(value), (HebrewCodepage{entry, label}));
}

void TestPrinterConfig::diagnosisCandidatesLeaveOutKeepCommand() {
    QCOMPARE(HebrewCodepage::all().size(), 8);
    QCOMPARE(HebrewCodepage::all().last().value, 255);
    // Seven of the eight entries remain, without 255. List comparison also fixes the order, which
    // is not numeric: 17 comes after 21.
    QCOMPARE(HebrewCodepage::diagnosisCandidates(), (QList<int>{13, 21, 17, 56, 8, 36, 48}));
}

KORDAL_TEST_MAIN(TestPrinterConfig)
#include "tst_printer_config.moc"
