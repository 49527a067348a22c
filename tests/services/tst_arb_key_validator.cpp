/*
 * Table-driven checks of how translation keys are judged, repaired and merged, and of how text is
 * tested for Hebrew or Arabic characters. A slot whose name ends in _data fills a table, and the
 * slot without that ending runs once per row. Normalizing also writes to the console, so the tests
 * of it hold a ConsoleCapture, which some of them read back to check the wording. The filter tests
 * pass lists of pairs through mapOf and pairsOf, so that the order of the entries is compared
 * along with their content.
 */
#include "support/console_capture.h"
#include "support/test_main.h"
#include "translation/arb_key_validator.h"
#include "utils/json_helpers.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Pairs = QList<std::pair<QString, QString>>;

// Entries are set in the order of the list, because the filter's result depends on which of two
// similar keys comes first.
OrderedMap<Json> mapOf(const Pairs &pairs) {
    OrderedMap<Json> map;
    for (const auto &[key, value] : pairs)
        map.set(key, toJson(value));
    return map;
}

// Turns the map back into a list in iteration order; comparing lists makes a wrong position fail
// as well as a wrong value.
Pairs pairsOf(const OrderedMap<Json> &map) {
    Pairs pairs;
    for (const auto &[key, value] : map)
        pairs.append({key, toQString(value)});
    return pairs;
}

} // namespace

// Qt Test calls the private slots in the order of declaration and uses the _data ones only to
// supply rows.
class TestArbKeyValidator : public QObject {
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void normalizesKey_data();
    void normalizesKey();
    void normalizationLines_data();
    void normalizationLines();
    void validateGivesNormalizedKey();
    void filtersKeys_data();
    void filtersKeys();
    void filterLeavesArgumentAndReportsDuplicate();
    void scriptTests_data();
    void scriptTests();
};

void TestArbKeyValidator::validity_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << u""_s << false;
    // A leading @ is enough: this key also holds Hebrew letters, a space, a hyphen and a colon,
    // which make an ordinary key invalid in the rows below.
    QTest::newRow("metadata with anything") << u"@שם -:"_s << true;
    QTest::newRow("letters, digits, underscore") << u"item_12ab"_s << true;
    QTest::newRow("starts with a digit") << u"1item"_s << false;
    QTest::newRow("starts with underscore") << u"_item"_s << false;
    QTest::newRow("Hebrew letter") << u"itemש"_s << false;
    QTest::newRow("space") << u"item 1"_s << false;
    QTest::newRow("hyphen") << u"item-1"_s << false;
    QTest::newRow("colon") << u"item:1"_s << false;
    QTest::newRow("double underscores are fine") << u"subitem__x__"_s << true;
}

void TestArbKeyValidator::validity() {
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QCOMPARE(ArbKeyValidator::isValidKey(key), valid);
}

void TestArbKeyValidator::normalizesKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("normalized");
    // The empty key has a result of its own, item_empty, while a key whose characters are all
    // replaced ends as plain item.
    QTest::newRow("empty") << u""_s << u"item_empty"_s;
    QTest::newRow("digits") << u"123"_s << u"item123"_s;
    QTest::newRow("leading underscore") << u"_abc"_s << u"item_abc"_s;
    QTest::newRow("digit then space") << u"9 lives"_s << u"item9_lives"_s;
    QTest::newRow("space and hyphen") << u"a b-c"_s << u"a_b_c"_s;
    // The hyphen would become an underscore, but one left at the end by the repair is removed.
    QTest::newRow("trailing hyphen") << u"A-"_s << u"A"_s;
    QTest::newRow("locale") << u"@@locale"_s << u"@@locale"_s;
    QTest::newRow("metadata") << u"@item 1"_s << u"@item 1"_s;
    // A key that is already valid comes back as it is, so its double and trailing underscores
    // survive; they are reduced only in a key that needs repair.
    QTest::newRow("valid key untouched") << u"subitem__x__"_s << u"subitem__x__"_s;
    QTest::newRow("Hebrew only") << u"פלאפל"_s << u"item"_s;
    QTest::newRow("comment and Hebrew") << u"commentבלי בצל"_s << u"comment"_s;
    QTest::newRow("all replaced") << u"---"_s << u"item"_s;
    // The emoji is a surrogate pair, two QChar units that are both invalid, yet the result has a
    // single underscore between a and b.
    QTest::newRow("emoji gives two units") << u"a😀b"_s << u"a_b"_s;
    // The hyphen turns into a leading underscore, which a key may not start with, so item is put
    // in front: "-x" gives "_x" and then "item_x".
    QTest::newRow("leading hyphen") << u"-x"_s << u"item_x"_s;
}

void TestArbKeyValidator::normalizesKey() {
    QFETCH(QString, key);
    QFETCH(QString, normalized);
    ConsoleCapture capture;
    QCOMPARE(ArbKeyValidator::normalizeKey(key), normalized);
    // The comparison above has passed by now, so checking the expected text also checks the real
    // result: what normalizing returns must itself be a valid key.
    QVERIFY(ArbKeyValidator::isValidKey(normalized));
}

void TestArbKeyValidator::normalizationLines_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << u""_s
                           << QStringList{u"ArbKeyValidator: Empty key provided, returning \"item_empty\""_s};
    // Two steps, two lines. The prefix comes first, giving "item9 lives", then the space is
    // replaced, giving "item9_lives"; the second line still quotes the key as it was passed in.
    QTest::newRow("digit first")
        << u"9 lives"_s
        << QStringList{
               u"ArbKeyValidator: Key \"9 lives\" starts with number/underscore, normalized to \"item9 lives\""_s,
               u"ArbKeyValidator: Normalized invalid key \"9 lives\" to \"item9_lives\""_s};
    QTest::newRow("invalid character")
        << u"a-b"_s << QStringList{u"ArbKeyValidator: Normalized invalid key \"a-b\" to \"a_b\""_s};
    QTest::newRow("valid") << u"item_1"_s << QStringList();
}

void TestArbKeyValidator::normalizationLines() {
    QFETCH(QString, key);
    QFETCH(QStringList, lines);
    ConsoleCapture capture;
    ArbKeyValidator::normalizeKey(key);
    // Compares the whole list, so an extra, missing or reordered line fails, and a valid key must
    // write nothing.
    QCOMPARE(capture.lines(), lines);
}

// Even the empty key gives a value and not an empty optional.
void TestArbKeyValidator::validateGivesNormalizedKey() {
    ConsoleCapture capture;
    QCOMPARE(ArbKeyValidator::validateAndNormalizeKey(u"a b"_s), std::optional<QString>(u"a_b"_s));
    QCOMPARE(ArbKeyValidator::validateAndNormalizeKey(u""_s), std::optional<QString>(u"item_empty"_s));
}

void TestArbKeyValidator::filtersKeys_data() {
    QTest::addColumn<Pairs>("entries");
    QTest::addColumn<Pairs>("filtered");
    // A key that needs no repair beats one that only becomes equal to it, whichever comes first;
    // the next row has the reverse order.
    QTest::newRow("exact key after its look-alike wins")
        << Pairs{{u"item 1"_s, u"A"_s}, {u"item_1"_s, u"B"_s}} << Pairs{{u"item_1"_s, u"B"_s}};
    QTest::newRow("exact key before its look-alike stays")
        << Pairs{{u"item_1"_s, u"B"_s}, {u"item 1"_s, u"A"_s}} << Pairs{{u"item_1"_s, u"B"_s}};
    // Neither key is exact. Both become a_b, so the earlier value X stays and Y is dropped.
    QTest::newRow("first look-alike wins")
        << Pairs{{u"a b"_s, u"X"_s}, {u"a-b"_s, u"Y"_s}} << Pairs{{u"a_b"_s, u"X"_s}};
    // "a b" claims the place of a_b with X, z follows, and the exact a_b then replaces the value
    // but not the position: the result is a_b with W, then z.
    QTest::newRow("last exact key wins in the first place")
        << Pairs{{u"a b"_s, u"X"_s}, {u"z"_s, u"Z"_s}, {u"a_b"_s, u"Y"_s}, {u"a_b"_s, u"W"_s}}
        << Pairs{{u"a_b"_s, u"W"_s}, {u"z"_s, u"Z"_s}};
    QTest::newRow("metadata passes")
        << Pairs{{u"@@locale"_s, u"he"_s}, {u"@x y"_s, u"m"_s}, {u"1"_s, u"one"_s}}
        << Pairs{{u"@@locale"_s, u"he"_s}, {u"@x y"_s, u"m"_s}, {u"item1"_s, u"one"_s}};
}

void TestArbKeyValidator::filtersKeys() {
    QFETCH(Pairs, entries);
    QFETCH(Pairs, filtered);
    ConsoleCapture capture;
    QCOMPARE(pairsOf(ArbKeyValidator::filterAndNormalizeKeys(mapOf(entries))), filtered);
}

void TestArbKeyValidator::filterLeavesArgumentAndReportsDuplicate() {
    const OrderedMap<Json> entries = mapOf({{u"a b"_s, u"X"_s}, {u"a-b"_s, u"Y"_s}});
    ConsoleCapture capture;
    // The result is dropped on purpose; what counts is that the argument keeps both original keys
    // and that the skipped one is reported.
    ArbKeyValidator::filterAndNormalizeKeys(entries);
    QCOMPARE(pairsOf(entries), (Pairs{{u"a b"_s, u"X"_s}, {u"a-b"_s, u"Y"_s}}));
    QVERIFY(capture.lines().contains(
        u"ArbKeyValidator: Key \"a-b\" normalized to \"a_b\" which already exists, skipping duplicate"_s));
}

void TestArbKeyValidator::scriptTests_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hebrew");
    QTest::addColumn<bool>("arabic");
    QTest::newRow("empty") << u""_s << false << false;
    QTest::newRow("Latin") << u"Coke"_s << false << false;
    QTest::newRow("Hebrew letter") << u"a ב"_s << true << false;
    // A vowel point without a letter counts, since the test goes by code block and not by letters.
    QTest::newRow("Hebrew point only") << u"\u05B0"_s << true << false;
    // U+05FF is the last code of the Hebrew block, so the upper bound is inclusive; U+06FF below
    // does the same for Arabic.
    QTest::newRow("Hebrew block end") << u"\u05FF"_s << true << false;
    // U+FB2A is a Hebrew letter form, but it lies outside the main block and is not counted.
    QTest::newRow("presentation form is outside") << u"\uFB2A"_s << false << false;
    QTest::newRow("Arabic letter") << u"شاي"_s << false << true;
    QTest::newRow("Arabic block end") << u"\u06FF"_s << false << true;
    // The two tests are independent, so mixed text answers true to both.
    QTest::newRow("both") << u"ב ش"_s << true << true;
}

void TestArbKeyValidator::scriptTests() {
    QFETCH(QString, text);
    QFETCH(bool, hebrew);
    QFETCH(bool, arabic);
    QCOMPARE(ArbKeyValidator::holdsHebrew(text), hebrew);
    QCOMPARE(ArbKeyValidator::holdsArabic(text), arabic);
}

KORDAL_TEST_MAIN(TestArbKeyValidator)
#include "tst_arb_key_validator.moc"
