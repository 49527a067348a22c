/*
 * Checks the rules around sending an SMS without making a send: whether a configuration is valid,
 * how the address is joined, how phone numbers are normalised and masked, which identifiers an
 * order gives, what the request body looks like and which answers count as acknowledged. Each rule
 * is a static function or a method of a plain value, so table rows feed it directly and compare
 * the result. The one shared state is the clock set on MessengerSmsService, which cleanup() takes
 * out again.
 */
#include "services/sms/messenger_sms_service.h"
#include "support/test_main.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The steps of a send, which only the gateway uses.
struct MessengerSmsServiceTestAccess {
    // The tests call these pointers without an object, so the four steps have to stay static. A
    // second overload of one of them would make its address ambiguous and stop the build.
    static constexpr auto _shortMask = &MessengerSmsService::_shortMask;
    static constexpr auto _longMask = &MessengerSmsService::_longMask;
    static constexpr auto _buildRequestBody = &MessengerSmsService::_buildRequestBody;
    static constexpr auto _isAcknowledged = &MessengerSmsService::_isAcknowledged;
};

using OptionalText = std::optional<QString>;

namespace {

// A configuration that passes validate(); the rows change single fields of it, so an expected
// error can come only from the change. The placeholder in branchId is left unfilled, as validation
// does not look into it.
MessengerSmsConfig validMessengerConfig() {
    return {.enabled = true,
            .baseUrl = u"https://sms.example.test"_s,
            .port = 8443,
            .branchId = u"branch-{{branch_name}}"_s,
            .parentBranchId = u"parent-7"_s};
}

// The phone is written with dashes on purpose of comparison: getCustomerId() must give it back
// exactly so, not normalised.
RukOrder sampleOrder() {
    RukOrder order;
    order.invoiceId = u"INV-7"_s;
    order.malvoId = u"M-31"_s;
    order.branchName = u"Haifa"_s;
    order.customerName = u"Noa"_s;
    order.customerPhone = u"050-123-4567"_s;
    return order;
}

} // namespace

class TestMessengerSmsRules : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void validatesConfiguration_data();
    void validatesConfiguration();
    void joinsFullUrlAsText_data();
    void joinsFullUrlAsText();
    void normalisesAndChecksPhones_data();
    void normalisesAndChecksPhones();
    void fillsIdentifiers_data();
    void fillsIdentifiers();
    void buildsBodyInKeyOrder_data();
    void buildsBodyInKeyOrder();
    void acceptsOnlyAcknowledgedAnswers_data();
    void acceptsOnlyAcknowledgedAnswers();
};

// The clock belongs to the class and would otherwise outlive the row that set it. The empty
// function removes the fixed time.
void TestMessengerSmsRules::cleanup() {
    MessengerSmsService::setEpochClock({});
}

void TestMessengerSmsRules::validatesConfiguration_data() {
    QTest::addColumn<MessengerSmsConfig>("config");
    QTest::addColumn<OptionalText>("error");

    const MessengerSmsConfig valid = validMessengerConfig();
    // Works on a copy, so the changes of one row do not reach the next.
    auto with = [&valid](auto change) {
        MessengerSmsConfig config = valid;
        change(config);
        return config;
    };
    QTest::newRow("valid") << valid << OptionalText();
    // The empty texts and port 0 would each be an error, but a configuration that is switched off
    // is not checked.
    QTest::newRow("disabled is never invalid")
        << MessengerSmsConfig{.enabled = false, .port = 0} << OptionalText();
    QTest::newRow("no base URL") << with([](auto &c) { c.baseUrl.clear(); })
                                 << OptionalText(u"Base URL is required"_s);
    QTest::newRow("no branch id") << with([](auto &c) { c.branchId.clear(); })
                                  << OptionalText(u"Branch ID is required"_s);
    // Only an empty text counts as missing; the value is not trimmed first, so a single blank
    // passes.
    QTest::newRow("blank branch id is not empty")
        << with([](auto &c) { c.branchId = u" "_s; }) << OptionalText();
    QTest::newRow("no parent branch id")
        << with([](auto &c) { c.parentBranchId.clear(); }) << OptionalText(u"Parent branch ID is required"_s);
    QTest::newRow("port 0") << with([](auto &c) { c.port = 0; })
                            << OptionalText(u"Port must be between 1 and 65535"_s);
    QTest::newRow("port 70000") << with([](auto &c) { c.port = 70000; })
                                << OptionalText(u"Port must be between 1 and 65535"_s);
    // Both ends of the range are allowed, 1 and 65535.
    QTest::newRow("port 1") << with([](auto &c) { c.port = 1; }) << OptionalText();
    QTest::newRow("port 65535") << with([](auto &c) { c.port = 65535; }) << OptionalText();
    // Only one error is reported, and the base URL is checked before the port, so its message wins
    // when both are wrong.
    QTest::newRow("first fault wins") << with([](auto &c) {
        c.baseUrl.clear();
        c.port = 0;
    }) << OptionalText(u"Base URL is required"_s);
}

void TestMessengerSmsRules::validatesConfiguration() {
    QFETCH(MessengerSmsConfig, config);
    QFETCH(OptionalText, error);
    QCOMPARE(config.validate(), error);
}

void TestMessengerSmsRules::joinsFullUrlAsText_data() {
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("fullUrl");

    // The address is put together as text: base URL, colon, port, "/sms". Nothing parses or tidies
    // it, which is why a trailing slash ends up before the colon in the next row.
    QTest::newRow("plain") << u"http://127.0.0.1"_s << 8080 << u"http://127.0.0.1:8080/sms"_s;
    QTest::newRow("trailing slash stays before the colon")
        << u"http://127.0.0.1/"_s << 8080 << u"http://127.0.0.1/:8080/sms"_s;
    QTest::newRow("no scheme is not added") << u"sms.example.test"_s << 443 << u"sms.example.test:443/sms"_s;
    // Joining does not check the range; a port such as 70000 is caught by validate() alone.
    QTest::newRow("port out of range as it stands") << u"https://h"_s << 70000 << u"https://h:70000/sms"_s;
}

void TestMessengerSmsRules::joinsFullUrlAsText() {
    QFETCH(QString, baseUrl);
    QFETCH(int, port);
    QFETCH(QString, fullUrl);
    const MessengerSmsConfig config{.enabled = true, .baseUrl = baseUrl, .port = port};
    QCOMPARE(config.fullUrl(), fullUrl);
}

void TestMessengerSmsRules::normalisesAndChecksPhones_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shortMask");
    QTest::addColumn<QString>("longMask");

    // Everything but digits is dropped and the leading 0 gives way to 972: 0501234567 becomes
    // 972501234567. The short mask keeps the first three digits and the last two, the long one the
    // first five and the last two.
    QTest::newRow("10 digits with a leading 0")
        << u"0501234567"_s << u"972501234567"_s << true << u"972***67"_s << u"97250***67"_s;
    QTest::newRow("written with dashes")
        << u"050-123-4567"_s << u"972501234567"_s << true << u"972***67"_s << u"97250***67"_s;
    QTest::newRow("written with blanks")
        << u" 050 123 45 67 "_s << u"972501234567"_s << true << u"972***67"_s << u"97250***67"_s;
    QTest::newRow("with plus and 972")
        << u"+972-50-1234567"_s << u"972501234567"_s << true << u"972***67"_s << u"97250***67"_s;
    QTest::newRow("9 digits without a 0 get 972")
        << u"501234567"_s << u"972501234567"_s << true << u"972***67"_s << u"97250***67"_s;
    // Eight digits are too few to be taken as a number without its prefix, so no 972 is added.
    QTest::newRow("8 digits stay and are too few")
        << u"12345678"_s << u"12345678"_s << false << u"123***78"_s << u"12345***78"_s;
    // The 0 is replaced all the same, which gives 97250123456. That is 11 digits, one fewer than
    // in the valid rows above.
    QTest::newRow("9 digits with a leading 0 are too few")
        << u"050123456"_s << u"97250123456"_s << false << u"972***56"_s << u"97250***56"_s;
    QTest::newRow("10 digits without a 0 get 972")
        << u"5012345678"_s << u"9725012345678"_s << true << u"972***78"_s << u"97250***78"_s;
    // The number already starts with 972, so the prefix is not put in front a second time, and the
    // length check then refuses it.
    QTest::newRow("972 with too few digits stays")
        << u"97250123"_s << u"97250123"_s << false << u"972***23"_s << u"97250***23"_s;
    QTest::newRow("empty") << QString() << QString() << false << u"***"_s << u"***"_s;
    QTest::newRow("blank is not empty but has no digits")
        << u"  "_s << QString() << false << u"***"_s << u"***"_s;
    // With so few digits the first and last parts of a mask would show the whole number, so only
    // the stars are given.
    QTest::newRow("four digits") << u"1234"_s << u"1234"_s << false << u"***"_s << u"***"_s;
}

void TestMessengerSmsRules::normalisesAndChecksPhones() {
    QFETCH(QString, phone);
    QFETCH(QString, normalized);
    QFETCH(bool, valid);
    QFETCH(QString, shortMask);
    QFETCH(QString, longMask);
    // Normalising and checking both take the phone as it was typed, so the check has to normalise
    // for itself. The masks take the normalised number.
    QCOMPARE(MessengerSmsService::normalizePhoneNumber(phone), normalized);
    QCOMPARE(MessengerSmsService::isValidPhoneNumber(phone), valid);
    QCOMPARE(MessengerSmsServiceTestAccess::_shortMask(normalized), shortMask);
    QCOMPARE(MessengerSmsServiceTestAccess::_longMask(normalized), longMask);
}

void TestMessengerSmsRules::fillsIdentifiers_data() {
    QTest::addColumn<RukOrder>("order");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("branchId");
    QTest::addColumn<QString>("customerId");

    const RukOrder order = sampleOrder();
    // An order with the optional values unset, to show what stands in for them.
    RukOrder bare = order;
    bare.branchName.reset();
    bare.malvoId.clear();
    bare.customerPhone.reset();
    bare.customerName.reset();
    RukOrder indexed = order;
    indexed.phoneIndexed = u"052-7654321"_s;
    QTest::newRow("every known placeholder") << order << u"{{branch_name}}/{{malvo_id}}/{{order_id}}"_s
                                             << u"Haifa/M-31/INV-7"_s << u"050-123-4567"_s;
    // A placeholder is replaced wherever it stands, not just the first time.
    QTest::newRow("each occurrence") << order << u"{{order_id}}-{{order_id}}"_s << u"INV-7-INV-7"_s
                                     << u"050-123-4567"_s;
    QTest::newRow("unknown placeholder stays")
        << order << u"{{branch_code}}-{{branch_name}}"_s << u"{{branch_code}}-Haifa"_s << u"050-123-4567"_s;
    // Missing values leave nothing between the brackets; the placeholder itself must not remain.
    // The customer id falls back from the indexed phone to the customer's phone and then to the
    // invoice id.
    QTest::newRow("missing values give empty texts, no phone gives the invoice id")
        << bare << u"[{{branch_name}}][{{malvo_id}}]"_s << u"[][]"_s << u"INV-7"_s;
    // Both phones are set here, and the indexed one wins. Like the other, it keeps its dash.
    QTest::newRow("the indexed phone comes first") << indexed << u"b"_s << u"b"_s << u"052-7654321"_s;
}

void TestMessengerSmsRules::fillsIdentifiers() {
    QFETCH(RukOrder, order);
    QFETCH(QString, templateText);
    QFETCH(QString, branchId);
    QFETCH(QString, customerId);
    QCOMPARE(MessengerSmsService::getBranchId(order, templateText), branchId);
    QCOMPARE(MessengerSmsService::getCustomerId(order), customerId);
}

void TestMessengerSmsRules::buildsBodyInKeyOrder_data() {
    QTest::addColumn<MessengerSmsConfig>("config");
    QTest::addColumn<QString>("body");

    // The part common to all rows. The values come from the identifiers passed to the builder, so
    // "b1" appears and not the configured branch id, and the timestamp is a bare number.
    const QString ids =
        uR"("branch_id":"b1","customer_id":"c1","parent_branch_id":"p1","timestamp":1741190400123)"_s;
    const MessengerSmsConfig plain = validMessengerConfig();
    auto with = [&plain](auto change) {
        MessengerSmsConfig config = plain;
        change(config);
        return config;
    };
    QTest::newRow("plain order message")
        << plain
        << uR"({"sms":{"message":"Ready","phoneNumber":"972501234567"},"category":"order",)"_s + ids + u"}"_s;
    // The optional keys have fixed places: sender inside "sms", the group and the record flag
    // after the timestamp. The placeholder in the group id stays, since the builder does not fill
    // it in.
    QTest::newRow("everything configured")
        << with([](auto &c) {
               c.sender = u"Kordal"_s;
               c.category = MessageCategory::marketing;
               c.branchGroupId = u"group-{{branch_name}}"_s;
               c.shouldNotSaveRecord = true;
           })
        << uR"({"sms":{"message":"Ready","phoneNumber":"972501234567","sender":"Kordal"},"category":"marketing",)"_s +
               ids + uR"(,"branch_group_id":"group-{{branch_name}}","shouldNotSaveRecord":true})"_s;
    // A group id that is set but empty is left out just like one that is not set, so no empty
    // "branch_group_id" is sent.
    QTest::newRow("notification, empty group left out")
        << with([](auto &c) {
               c.category = MessageCategory::notification;
               c.branchGroupId = QString();
           })
        << uR"({"sms":{"message":"Ready","phoneNumber":"972501234567"},"category":"notification",)"_s + ids +
               u"}"_s;
}

void TestMessengerSmsRules::buildsBodyInKeyOrder() {
    QFETCH(MessengerSmsConfig, config);
    QFETCH(QString, body);
    // Has to be set before the body is built, because the timestamp is read from this clock during
    // the building. With the real time the text could not be compared as a whole.
    MessengerSmsService::setEpochClock([] { return qint64(1741190400123); });
    const Json built = MessengerSmsServiceTestAccess::_buildRequestBody(
        config, u"Ready"_s, u"972501234567"_s,
        {.branchId = u"b1"_s, .customerId = u"c1"_s, .parentBranchId = u"p1"_s});
    // Compared as text, since comparing parsed objects could miss a change in key order.
    QCOMPARE(dumpJsonText(built), body);
}

void TestMessengerSmsRules::acceptsOnlyAcknowledgedAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("acknowledged");

    // Two things must hold together: a status in the 200s and a JSON object whose "ack" is the
    // boolean true. The text "true" and the number 1 are not converted.
    QTest::newRow("200 with ack true") << 200 << uR"({"ack":true,"id":"m1"})"_s << true;
    QTest::newRow("204 with ack true") << 204 << uR"({"ack":true})"_s << true;
    QTest::newRow("ack false") << 200 << uR"({"ack":false})"_s << false;
    QTest::newRow("ack as a text") << 200 << uR"({"ack":"true"})"_s << false;
    QTest::newRow("ack as a number") << 200 << uR"({"ack":1})"_s << false;
    QTest::newRow("no ack") << 200 << uR"({"ok":true})"_s << false;
    // A body that is empty or not JSON means not acknowledged; it must give false instead of
    // throwing.
    QTest::newRow("empty body") << 200 << QString() << false;
    QTest::newRow("not JSON") << 200 << u"OK"_s << false;
    QTest::newRow("a list holding ack") << 200 << uR"([{"ack":true}])"_s << false;
    // The status is needed as well: an error or a redirect is refused even when its body says ack
    // true.
    QTest::newRow("500 with ack true") << 500 << uR"({"ack":true})"_s << false;
    QTest::newRow("302 with ack true") << 302 << uR"({"ack":true})"_s << false;
}

void TestMessengerSmsRules::acceptsOnlyAcknowledgedAnswers() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, acknowledged);
    QCOMPARE(MessengerSmsServiceTestAccess::_isAcknowledged(status, body), acknowledged);
}

KORDAL_TEST_MAIN(TestMessengerSmsRules)
#include "tst_messenger_sms_rules.moc"
