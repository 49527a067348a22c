/*
 * Tests the reading and writing of ordered translation documents. Three writers, indented, compact
 * and the translation-file encoder, are compared with golden files and then fed back through the
 * parser. Other tests fix the reading rules: repeated keys, lone surrogate escapes, broken UTF-8,
 * nesting depth and the choice of entries that count as text. One test covers the change stamps
 * carried by the entry maps. The tests share no state, only the small builders at the top.
 */
#include "arb/arb_document.h"
#include "arb/unicode_json_encoder.h"
#include "support/console_capture.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An unreadable golden file gives a telling text instead of empty bytes, so the failed comparison
// names its cause.
QByteArray golden(const QString &name) {
    QFile file(QStringLiteral(KORDAL_TEST_DATA_DIR "/translation/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing golden file");
}

// Every kind of member and value the writers must lay out, "@@locale" added last, and a text with
// every kind of character the writers escape or keep (a lone surrogate too).
ArbDocument sampleDocument() {
    QString text = u"q\" b\\ n\n t\t u\x1f e😀 aش d\x7f l"_s;
    // Half of a surrogate pair has no valid UTF-8 form, so the text goes through jsonText on the
    // next line instead of being set directly.
    text.append(QChar(0xD800));
    ArbDocument document;
    document.set(u"item_b"_s, ArbDocumentCodec::jsonText(text));
    document.set(u"@item_b"_s, Json{{"description", "d"}, {"placeholders", Json::object()}});
    document.set(u"item_a"_s, 1);
    document.set(u"@Zeta"_s, Json::array());
    document.set(u"@1"_s, 2.5);
    // The list mixes 1 with 2.0, so a writer that dropped the difference between whole and
    // floating numbers would not match its golden file.
    document.set(u"nested"_s, Json{{"list", Json::array({1, 2.0, true, nullptr, Json::object()})},
                                   {"empty", Json::array()}});
    document.set(u"@@locale"_s, "he");
    document.set(u"@a"_s, "m");
    return document;
}

QStringList keysOf(const ArbDocument &document) {
    QStringList keys;
    for (const auto &member : document)
        keys.append(member.first);
    return keys;
}

QString textOf(const ArbDocument &document, const QString &key) {
    const Json *value = document.find(key);
    return value && value->is_string() ? toQString(*value) : u"<none>"_s;
}

// Builds a document exactly that many levels deep. The outer object is the first level, so
// nested(3) is {"a":[[]]}.
QByteArray nested(int levels) {
    return QByteArray("{\"a\":") + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + '}';
}

} // namespace

class TestArbDocument : public QObject {
    Q_OBJECT

private slots:
    void writersMatchGoldenFiles_data();
    void writersMatchGoldenFiles();
    void emptyDocuments_data();
    void emptyDocuments();
    void repeatedKeyKeepsFirstPlaceAndLastValue();
    void stampsNameWhatAMapHolds();
    void readsLoneSurrogateEscapesAsReplacement_data();
    void readsLoneSurrogateEscapesAsReplacement();
    void refusesWhatIsNoDocument_data();
    void refusesWhatIsNoDocument();
    void decodesStrictlyElseLeniently();
    void dropsByteOrderMark();
    void textEntriesSkipMetadataAndOtherValues();
    void writtenDocumentsReadBack();
};

void TestArbDocument::writersMatchGoldenFiles_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("goldenFile");
    const ArbDocument document = sampleDocument();
    QTest::newRow("indented") << ArbDocumentCodec::writeIndented(document) << u"indented.arb"_s;
    QTest::newRow("compact") << ArbDocumentCodec::writeCompact(document) << u"compact.arb"_s;
    QTest::newRow("translation-file writer")
        << UnicodeJsonEncoder().encodeUtf8(document) << u"unicode_encoder.arb"_s;
}

void TestArbDocument::writersMatchGoldenFiles() {
    QFETCH(QByteArray, written);
    QFETCH(QString, goldenFile);
    QCOMPARE(written, golden(goldenFile));
}

void TestArbDocument::emptyDocuments_data() {
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("indented") << ArbDocumentCodec::writeIndented({}) << QByteArray("{}");
    QTest::newRow("compact") << ArbDocumentCodec::writeCompact({}) << QByteArray("{}");
    // The translation-file writer puts a line break between the braces even with no members,
    // unlike the other two.
    QTest::newRow("translation-file writer") << UnicodeJsonEncoder().encodeUtf8({}) << QByteArray("{\n}");
}

void TestArbDocument::emptyDocuments() {
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, expected);
    QCOMPARE(written, expected);
}

void TestArbDocument::repeatedKeyKeepsFirstPlaceAndLastValue() {
    const ArbDocument document =
        ArbDocumentCodec::parse(R"({"a": "1", "b": {"x": 1, "y": 2, "x": 3}, "a": "2", "c": "3"})");
    // The second "a" replaces the value but not the position, so the order is a, b, c and "a"
    // holds "2". The inner object follows the same rule: "x" stays first and takes 3.
    QCOMPARE(keysOf(document), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(textOf(document, u"a"_s), u"2"_s);
    QCOMPARE(document.find(u"b"_s)->dump(), R"({"x":3,"y":2})");
}

// A stamp stands for the content of a map at one moment. Equal stamps mean equal content, so
// whoever keeps a stamp can tell later whether the map has changed. Two empty maps made apart
// still differ.
void TestArbDocument::stampsNameWhatAMapHolds() {
    ArbEntries first;
    const ArbEntries second;
    QVERIFY(first.stamp() != 0);
    QVERIFY(first.stamp() != second.stamp());
    const quint64 empty = first.stamp();
    first.set(u"a"_s, u"1"_s);
    QVERIFY(first.stamp() != empty);
    // A copy holds the same content and so shares the stamp, until one of the two is changed.
    const ArbEntries copy = first;
    QCOMPARE(copy.stamp(), first.stamp());
    // Setting a value that is there already is a change too.
    first.set(u"a"_s, u"2"_s);
    QVERIFY(first.stamp() != copy.stamp());
    const quint64 filled = first.stamp();
    // Moving hands the stamp over with the content. The emptied source gets a new stamp, so it
    // cannot be taken for what it held before.
    const ArbEntries moved = std::move(first);
    QCOMPARE(moved.stamp(), filled);
    QVERIFY(first.isEmpty()); // NOLINT(bugprone-use-after-move): a moved-from map is empty
    QVERIFY(first.stamp() != filled && first.stamp() != empty && first.stamp() != copy.stamp());
    ArbEntries assigned;
    // Move assignment has to follow the same rule as move construction, even when the map moved
    // from is empty.
    assigned = std::move(first);
    QVERIFY(first.stamp() != assigned.stamp()); // NOLINT(bugprone-use-after-move)
}

void TestArbDocument::readsLoneSurrogateEscapesAsReplacement_data() {
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<QString>("text");
    QTest::newRow("lone high") << QByteArray(R"(x\uD800y)") << u"x\uFFFDy"_s;
    QTest::newRow("lone low") << QByteArray(R"(\udc00)") << u"\uFFFD"_s;
    QTest::newRow("high then letter escape") << QByteArray(R"(\uD83D\u0041)") << u"\uFFFDA"_s;
    QTest::newRow("high at the end") << QByteArray(R"(a\uD83D)") << u"a\uFFFD"_s;
    QTest::newRow("pair") << QByteArray(R"(\uD83D\uDE00)") << u"😀"_s;
    // The first backslash escapes the second, so "uD800" is ordinary text and must not be taken
    // for a surrogate.
    QTest::newRow("escaped backslash") << QByteArray(R"(\\uD800)") << u"\\uD800"_s;
}

void TestArbDocument::readsLoneSurrogateEscapesAsReplacement() {
    QFETCH(QByteArray, escaped);
    QFETCH(QString, text);
    // The same text is placed directly in the document and inside a list, since the replacement
    // must also reach nested values.
    const ArbDocument document =
        ArbDocumentCodec::parse("{\"k\": \"" + escaped + "\", \"n\": [\"" + escaped + "\"]}");
    QCOMPARE(textOf(document, u"k"_s), text);
    QCOMPARE(toQString(document.find(u"n"_s)->at(0)), text);
}

void TestArbDocument::refusesWhatIsNoDocument_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("not json");
    QTest::newRow("list") << QByteArray("[1]");
    QTest::newRow("text") << QByteArray("\"x\"");
    QTest::newRow("number") << QByteArray("1");
    QTest::newRow("trailing text") << QByteArray("{} x");
    QTest::newRow("unclosed") << QByteArray("{\"a\": [1");
    // One level above the limit is refused. The last check of writtenDocumentsReadBack() shows
    // that the limit itself is still accepted.
    QTest::newRow("too deep") << nested(maxJsonDepth + 1);
}

void TestArbDocument::refusesWhatIsNoDocument() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(FormatError, ArbDocumentCodec::parse(text));
}

void TestArbDocument::decodesStrictlyElseLeniently() {
    ConsoleCapture capture;
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // escape \xfe.
    const ArbDocument document = ArbDocumentCodec::read("{\"a\": \"b\xff\xfe"
                                                        "c\", \"d\": \"\xd7\"}",
                                                        u"Reader: failed: "_s);
    QCOMPARE(capture.lines(), QStringList{u"Reader: failed: FormatException: Invalid UTF-8 text"_s});
    // Only the two ends are checked, so the test does not fix how many replacement characters the
    // two bad bytes give.
    QVERIFY(textOf(document, u"a"_s).startsWith(u"b\uFFFD"_s));
    QVERIFY(textOf(document, u"a"_s).endsWith(u"\uFFFDc"_s));
    // The broken byte sits right before the closing quote, which must survive the lenient decoding
    // or the text would not end there.
    QCOMPARE(textOf(document, u"d"_s), u"\uFFFD"_s);

    capture.clear();
    QCOMPARE(textOf(ArbDocumentCodec::read(u"{\"a\": \"שלום\"}"_s.toUtf8(), u"Reader: "_s), u"a"_s),
             u"שלום"_s);
    QVERIFY(capture.lines().isEmpty());
}

void TestArbDocument::dropsByteOrderMark() {
    // EF BB BF is the UTF-8 byte order mark. It has to be gone before parsing, since JSON text
    // cannot begin with it.
    const ArbDocument document = ArbDocumentCodec::read("\xEF\xBB\xBF{\"a\": \"b\"}", u"Reader: "_s);
    QCOMPARE(textOf(document, u"a"_s), u"b"_s);
}

void TestArbDocument::textEntriesSkipMetadataAndOtherValues() {
    const ArbDocument document = ArbDocumentCodec::parse(
        R"({"@@locale": "he", "item 1": "א", "@item 1": {}, "n": 1, "o": {"x": "y"}, "e": ""})");
    const ArbEntries entries = ArbDocumentCodec::textEntries(document);
    QStringList keys;
    for (const auto &[key, text] : entries)
        keys.append(key + u'=' + text);
    // Keys beginning with "@" and values that are no text are left out. An empty text stays, and
    // "item 1" keeps its space because keys are not normalised here.
    QCOMPARE(keys, (QStringList{u"item 1=א"_s, u"e="_s}));
}

void TestArbDocument::writtenDocumentsReadBack() {
    const ArbDocument document = sampleDocument();
    QCOMPARE(ArbDocumentCodec::parse(ArbDocumentCodec::writeIndented(document)), document);
    QCOMPARE(ArbDocumentCodec::parse(ArbDocumentCodec::writeCompact(document)), document);
    // This writer is held to a looser rule than the other two: what it writes must come out the
    // same when read and written again, but need not equal the original document.
    const QByteArray encoded = UnicodeJsonEncoder().encodeUtf8(document);
    QCOMPARE(UnicodeJsonEncoder().encodeUtf8(ArbDocumentCodec::parse(encoded)), encoded);
    QCOMPARE(ArbDocumentCodec::parse(nested(maxJsonDepth)).size(), 1);
}

KORDAL_TEST_MAIN(TestArbDocument)
#include "tst_arb_document.moc"
