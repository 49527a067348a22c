/*
 * Compares the bytes built for an ESC/POS receipt printer with sequences written out by hand. The
 * tests run over tables of rows for text encoding, line options and code page selection, and a
 * last one checks the divider. In the expected bytes 27 is ESC, which opens a command, and 10 is
 * the line feed that ends a line.
 */
#include "printer/escpos_commands.h"
#include "printer/escpos_encoder.h"
#include "support/test_main.h"

#include <QTest>

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

// Takes int because a braced list of char would reject constants such as 153 as narrowing where
// char is signed. Characters like 'A' can stand among the numbers.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (const int value : values)
        out += static_cast<char>(value);
    return out;
}

} // namespace

class TestEscPosEncoder : public QObject {
    Q_OBJECT

private slots:
    void encodesOneBytePerCodePoint_data();
    void encodesOneBytePerCodePoint();
    void textLineOptions_data();
    void textLineOptions();
    void selectsCodePage_data();
    void selectsCodePage();
    void dividerIsDashLine();
};

void TestEscPosEncoder::encodesOneBytePerCodePoint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");

    // Hebrew letters follow their Unicode order from alef, U+05D0, at 128. Shin, U+05E9, lies 25
    // further on and becomes 153.
    QTest::newRow("shalom olam") << u"שלום עולם"_s << bytes({153, 140, 133, 141, 32, 146, 133, 140, 141});
    QTest::newRow("alef and tav, final forms") << u"אךת"_s << bytes({128, 138, 154});
    QTest::newRow("ascii") << u"Tea #12 ~"_s << QByteArray("Tea #12 ~");
    QTest::newRow("e acute") << u"é"_s << QByteArray("?");
    // The emoji is two UTF-16 units but one code point, so it gives one question mark and not two.
    // Half a pair on its own also gives one, as the next rows show.
    QTest::newRow("emoji pair is one") << u"a😀b"_s << QByteArray("a?b");
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + u'x' << QByteArray("?x");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << QByteArray("?");
    QTest::newRow("niqqud and maqaf") << u"\u05E9\u05B8\u05C1\u05BE"_s << bytes({153, 63, 63, 63});
    QTest::newRow("no-break space") << u"a\u00A0b"_s << QByteArray("a?b");
    QTest::newRow("direction mark") << u"\u200Fא"_s << bytes({63, 128});
    // Control characters become question marks, so text can never start a printer command of its
    // own.
    QTest::newRow("escape") << u"\u001B@"_s << QByteArray("?@");
    QTest::newRow("group separator V") << u"\u001DV\u0001"_s << QByteArray("?V?");
    QTest::newRow("line feed and carriage return") << u"a\nb\r"_s << QByteArray("a?b?");
    QTest::newRow("nul") << QString(QChar(0)) << QByteArray("?");
    QTest::newRow("delete") << u"\u007F"_s << QByteArray("?");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestEscPosEncoder::encodesOneBytePerCodePoint() {
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(EscPosEncoder::encodeText(text), encoded);
}

void TestEscPosEncoder::textLineOptions_data() {
    QTest::addColumn<QString>("align");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("doubleHeight");
    QTest::addColumn<bool>("doubleSize");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain, right by default")
        << u"right"_s << false << false << false << bytes({27, 97, 2, 'A', 10});
    QTest::newRow("left") << u"left"_s << false << false << false << bytes({27, 97, 0, 'A', 10});
    QTest::newRow("center") << u"center"_s << false << false << false << bytes({27, 97, 1, 'A', 10});
    // Names are matched with regard to case, so Center falls back to right.
    QTest::newRow("unknown align is right")
        << u"Center"_s << false << false << false << bytes({27, 97, 2, 'A', 10});
    QTest::newRow("bold") << u"right"_s << true << false << false
                          << bytes({27, 97, 2, 27, 69, 1, 'A', 27, 69, 0, 10});
    QTest::newRow("double height") << u"right"_s << false << true << false
                                   << bytes({27, 97, 2, 27, 33, 16, 'A', 27, 33, 0, 10});
    // Only the size command for 48 is sent, none for 16. Bold is switched on after the size and
    // off before it, and both are reset ahead of the line feed so that the next line starts plain.
    QTest::newRow("double size wins over height")
        << u"center"_s << true << true << true
        << bytes({27, 97, 1, 27, 33, 48, 27, 69, 1, 'A', 27, 69, 0, 27, 33, 0, 10});
}

void TestEscPosEncoder::textLineOptions() {
    QFETCH(QString, align);
    QFETCH(bool, bold);
    QFETCH(bool, doubleHeight);
    QFETCH(bool, doubleSize);
    QFETCH(QByteArray, expected);
    // The options are filled by position. Swapping two of the three bools would still compile.
    QCOMPARE(EscPosEncoder::textLine(u"A", {align, bold, doubleHeight, doubleSize}), expected);
}

// The value 255 means that no command is sent, and this is decided before the number is cut to one
// byte. So 300 becomes 300 - 256 = 44, while 511 is cut to 255 and sent all the same.
void TestEscPosEncoder::selectsCodePage_data() {
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("13") << 13 << bytes({27, 116, 13});
    QTest::newRow("255 keeps the printer's") << 255 << QByteArray();
    QTest::newRow("300 masked") << 300 << bytes({27, 116, 44});
    QTest::newRow("511 masked to 255 is still sent") << 511 << bytes({27, 116, 255});
    QTest::newRow("zero") << 0 << bytes({27, 116, 0});
}

void TestEscPosEncoder::selectsCodePage() {
    QFETCH(int, codePage);
    QFETCH(QByteArray, expected);
    QCOMPARE(EscPosCommands::selectCodePage(codePage), expected);
}

void TestEscPosEncoder::dividerIsDashLine() {
    // The line is 32 characters wide and brings its own line feed.
    QCOMPARE(EscPosCommands::divider(), QByteArray(32, '-') + '\n');
}

KORDAL_TEST_MAIN(TestEscPosEncoder)
#include "tst_escpos_encoder.moc"
