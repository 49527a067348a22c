/*
 * Checks the single steps of an SMS send without any gateway: judging the configuration,
 * normalising and masking phones, building the header, address, text and body, decoding an answer
 * and loading certificates. The table-driven checks come in pairs: Qt Test runs the "_data" slot
 * first, then the slot of the same name once for each row, which fetches the columns by name and
 * compares. Steps of the service that are not called directly are reached through the member
 * pointers of ActiveTrailSmsServiceTestAccess. The certificate path is state of the whole process,
 * so cleanup() sets it back after each test and row.
 */
#include "activetrail_sms_test_access.h"
#include "services/sms/activetrail_auth.h"
#include "services/sms/activetrail_bundled_certs.h"
#include "services/sms/activetrail_sms_service.h"
#include "services/sms/phone.h"
#include "support/coro_test.h"
#include "support/test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using OptionalText = std::optional<QString>;

namespace {

// A configuration that validate() accepts. Tests copy it and change what they are about, so a new
// rule in validate() that this one breaks would fail many rows at once.
ActiveTrailSmsConfig validActiveTrailConfig() {
    return {.enabled = true,
            .baseUrl = u"https://127.0.0.1:9"_s,
            .authHeader = u"Basic dXNlcjpwYXNz"_s,
            .fromName = u"Kordal"_s,
            .campaignPrefix = u"Order Ready - "_s};
}

// The time ends in 59.999 seconds and in "Z": the template rows expect 09:07, which shows that
// seconds are cut off, not rounded up to 09:08, and that UTC is not turned into local time.
RukOrder readyOrder() {
    RukOrder order;
    order.invoiceId = u"INV-7"_s;
    order.branchName = u"Haifa"_s;
    order.customerName = u"Noa"_s;
    order.completedAt = *DateTime::parse(u"2025-03-05T09:07:59.999Z");
    return order;
}

// Runs the loader to its end, so that tests can compare a plain value. The coroutine writes to a
// local by reference, which is sound because runCoroutine() is done with it before the return. No
// value means that no certificates were read.
std::optional<QByteArray> loadCerts() {
    std::optional<QByteArray> bytes;
    runCoroutine([&]() -> QCoro::Task<> { bytes = co_await loadBundledActiveTrailCerts(); });
    return bytes;
}

} // namespace

// Qt Test finds the private slots through the code that moc generates, hence the .moc include at
// the end of the file. A table slot must carry the name of its test plus "_data", or the test runs
// without rows.
class TestActiveTrailSmsRules : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void validatesConfiguration_data();
    void validatesConfiguration();
    void normalisesAndChecksPhones_data();
    void normalisesAndChecksPhones();
    void masksPhoneInTexts_data();
    void masksPhoneInTexts();
    void materialisesAuthorization_data();
    void materialisesAuthorization();
    void buildsEndpoint_data();
    void buildsEndpoint();
    void rendersTemplate_data();
    void rendersTemplate();
    void buildsBodyInKeyOrder_data();
    void buildsBodyInKeyOrder();
    void sendsAuthorizationOnlyWhenGiven();
    void readsBodiesAsStrictUtf8();
    void keepsBundledCertsOnceRead();
    void keepsNothingWhenCertsAreMissing();
    void hidesSecretInDebugForm();
};

// Two tests point the loader at a temporary file. Setting the path must also put an end to the
// bytes kept from it: keepsNothingWhenCertsAreMissing() expects nothing, though
// keepsBundledCertsOnceRead() has loaded a file just before.
void TestActiveTrailSmsRules::cleanup() {
    setBundledActiveTrailCertsPath(u":/assets/certs/activetrail_ca.pem"_s);
}

void TestActiveTrailSmsRules::validatesConfiguration_data() {
    QTest::addColumn<ActiveTrailSmsConfig>("config");
    QTest::addColumn<OptionalText>("error");

    const ActiveTrailSmsConfig valid = validActiveTrailConfig();
    // Changes a copy, so that no row sees the change of another. The generic parameter lets each
    // row pass its own small lambda.
    auto with = [&valid](auto change) {
        ActiveTrailSmsConfig config = valid;
        change(config);
        return config;
    };
    QTest::newRow("valid") << valid << OptionalText();
    // Unsubscribing without a text is an error in an enabled configuration, as a row below shows.
    // Here it passes, because a disabled one is not judged at all.
    QTest::newRow("disabled is never invalid")
        << ActiveTrailSmsConfig{.enabled = false, .canUnsubscribe = true} << OptionalText();
    QTest::newRow("no authorization")
        << with([](auto &c) { c.authHeader.clear(); }) << OptionalText(u"Authorization header is required"_s);
    // Blanks pass validate(), yet materializeAuthHeader() turns them into no value, so such a send
    // goes out without an Authorization header.
    QTest::newRow("blank authorization is not empty")
        << with([](auto &c) { c.authHeader = u"   "_s; }) << OptionalText();
    QTest::newRow("neither from name nor profile")
        << with([](auto &c) { c.fromName.reset(); })
        << OptionalText(u"Either from_name or sms_sending_profile_id must be provided"_s);
    // The optional is set here but holds an empty string. It gives the same error as the unset one
    // above.
    QTest::newRow("empty from name counts as none")
        << with([](auto &c) { c.fromName = QString(); })
        << OptionalText(u"Either from_name or sms_sending_profile_id must be provided"_s);
    // Either sender is enough: with a profile id, the missing name is no error.
    QTest::newRow("profile id without from name") << with([](auto &c) {
        c.fromName.reset();
        c.smsSendingProfileId = 42;
    }) << OptionalText();
    // The limit itself still passes: "KordalKitch" has 11 letters, and the next row adds one more.
    QTest::newRow("from name of 11 letters")
        << with([](auto &c) { c.fromName = u"KordalKitch"_s; }) << OptionalText();
    QTest::newRow("from name of 12 letters") << with([](auto &c) { c.fromName = u"KordalKitche"_s; })
                                             << OptionalText(u"From name must be 11 characters or less"_s);
    QTest::newRow("from name with a digit")
        << with([](auto &c) { c.fromName = u"Kordal1"_s; })
        << OptionalText(u"From name must contain only English letters (A-Z, a-z)"_s);
    // Hebrew characters are letters in Unicode, so a check with QChar::isLetter() would let them
    // through. The rule accepts A-Z and a-z alone.
    QTest::newRow("from name in Hebrew")
        << with([](auto &c) { c.fromName = u"קורדל"_s; })
        << OptionalText(u"From name must contain only English letters (A-Z, a-z)"_s);
    QTest::newRow("unsubscribe without text")
        << with([](auto &c) { c.canUnsubscribe = true; })
        << OptionalText(u"Unsubscribe text is required when can_unsubscribe is enabled"_s);
    QTest::newRow("unsubscribe with empty text") << with([](auto &c) {
        c.canUnsubscribe = true;
        c.unsubscribeText = QString();
    }) << OptionalText(u"Unsubscribe text is required when can_unsubscribe is enabled"_s);
    // Both the authorization and the name are wrong. The expected text fixes the order of the
    // checks: authorization comes before the name.
    QTest::newRow("first fault wins") << with([](auto &c) {
        c.authHeader.clear();
        c.fromName = u"Kordal1"_s;
    }) << OptionalText(u"Authorization header is required"_s);
    // An address that cannot be parsed comes to light later, in _buildUri(), which throws a
    // FormatError.
    QTest::newRow("base URL is not checked")
        << with([](auto &c) { c.baseUrl = u"::::"_s; }) << OptionalText();
}

void TestActiveTrailSmsRules::validatesConfiguration() {
    QFETCH(ActiveTrailSmsConfig, config);
    QFETCH(OptionalText, error);
    QCOMPARE(config.validate(), error);
}

// The normal form keeps the ASCII digits and puts 972 in place of a leading 0: "050-1234567"
// becomes 0501234567 and then 972501234567. The mask shows the first three and last two digits of
// that form.
void TestActiveTrailSmsRules::normalisesAndChecksPhones_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("mask");

    QTest::newRow("local with a dash") << u"050-1234567"_s << u"972501234567"_s << true << u"972***67"_s;
    // The number has its country code already, so 972 is not put in front a second time.
    QTest::newRow("plus and 972") << u"+972 50 123 4567"_s << u"972501234567"_s << true << u"972***67"_s;
    QTest::newRow("blanks") << u" 050 123 45 67 "_s << u"972501234567"_s << true << u"972***67"_s;
    QTest::newRow("letters are dropped")
        << u"tel:050abc1234567"_s << u"972501234567"_s << true << u"972***67"_s;
    // The limit counts the digits after 972: "123456" leaves six and fails, "1234567" leaves seven
    // and passes. The short number still gets a normal form, so callers must ask isValidIlMsisdn()
    // and not just look for an empty result.
    QTest::newRow("six digits are too few") << u"123456"_s << u"972123456"_s << false << u"972***56"_s;
    QTest::newRow("seven digits pass") << u"1234567"_s << u"9721234567"_s << true << u"972***67"_s;
    // Without digits no 972 is added, so the result stays empty and the mask shows no part of a
    // number.
    QTest::newRow("empty") << QString() << QString() << false << u"***"_s;
    QTest::newRow("blank") << u"   "_s << QString() << false << u"***"_s;
    QTest::newRow("letters only") << u"abc"_s << QString() << false << u"***"_s;
    // QChar::isDigit() is true for these characters, so a filter built on it would keep them. They
    // have to be dropped like letters.
    QTest::newRow("Arabic-Indic digits are not digits") << u"٠٥٠١٢٣٤٥٦٧"_s << QString() << false << u"***"_s;
}

void TestActiveTrailSmsRules::normalisesAndChecksPhones() {
    QFETCH(QString, phone);
    QFETCH(QString, normalized);
    QFETCH(bool, valid);
    QFETCH(QString, mask);
    QCOMPARE(normalizeIlMsisdn(phone), normalized);
    QCOMPARE(isValidIlMsisdn(phone), valid);
    // The mask is made from the normal form, not from the phone as typed, so every spelling of one
    // number looks the same in the log.
    QCOMPARE(ActiveTrailSmsService::_maskPhone(normalized), mask);
}

void TestActiveTrailSmsRules::masksPhoneInTexts_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");

    QTest::newRow("normalised form") << u"050-1234567"_s << u"sent to 972501234567"_s << u"sent to MASK"_s;
    QTest::newRow("as given") << u"050-1234567"_s << u"bad number 050-1234567!"_s << u"bad number MASK!"_s;
    // The typed form has a dash and the normal form starts with 972, so neither matches
    // 0501234567. The bare digits are a third form to search for.
    QTest::newRow("digits only") << u"050-1234567"_s << u"{\"to\":\"0501234567\"}"_s
                                 << u"{\"to\":\"MASK\"}"_s;
    // The form with the plus must be replaced before the bare digits. The other way round, the
    // plus would stay and the text would read "+MASK and MASK".
    QTest::newRow("with plus keeps no digits")
        << u"+972501234567"_s << u"+972501234567 and 972501234567"_s << u"MASK and MASK"_s;
    // A number this short would also hit order numbers and the like, so the text stays as it is.
    QTest::newRow("short forms are not searched")
        << u"1234"_s << u"order 1234 at 12:34"_s << u"order 1234 at 12:34"_s;
}

void TestActiveTrailSmsRules::masksPhoneInTexts() {
    QFETCH(QString, phone);
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(PhoneMask(phone, u"MASK"_s).apply(text), masked);
}

void TestActiveTrailSmsRules::materialisesAuthorization_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("header");

    QTest::newRow("basic sent whole") << u"  Basic dXNlcjpwYXNz "_s << u"Basic dXNlcjpwYXNz"_s;
    // The prefix goes and the rest is trimmed again, so three blanks after "Bearer" do no harm. A
    // Basic value keeps its prefix, as the row above shows.
    QTest::newRow("bearer prefix stripped") << u"Bearer   abc.def "_s << u"abc.def"_s;
    QTest::newRow("other value as entered") << u" 0f3e-key "_s << u"0f3e-key"_s;
    QTest::newRow("prefix is case-sensitive") << u"bearer abc"_s << u"bearer abc"_s;
    QTest::newRow("BASIC is no prefix") << u"BASIC abc"_s << u"BASIC abc"_s;
    QTest::newRow("blank gives no header") << u" \t "_s << QString();
    // Trimming comes first and takes the blank that belongs to the prefix. What is left no longer
    // matches "Bearer " and is sent as it stands.
    QTest::newRow("Bearer alone stays as it stands") << u"Bearer "_s << u"Bearer"_s;
}

void TestActiveTrailSmsRules::materialisesAuthorization() {
    QFETCH(QString, value);
    QFETCH(QString, header);
    QCOMPARE(materializeAuthHeader(value), header);
}

void TestActiveTrailSmsRules::buildsEndpoint_data() {
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("url");

    const QString path = ActiveTrailSmsService::endpointPath;
    QTest::newRow("https kept") << u"https://sms.test"_s << u"https://sms.test"_s + path;
    // Only the scheme changes; the port 8080 is kept, although it was given for http.
    QTest::newRow("http becomes https") << u"http://sms.test:8080"_s << u"https://sms.test:8080"_s + path;
    QTest::newRow("no scheme gets https") << u" sms.test/v2 "_s << u"https://sms.test/v2"_s + path;
    // The path starts with a slash of its own and is appended unchanged, so the slash at the end
    // of the base address is kept beside it.
    QTest::newRow("trailing slash gives a double slash")
        << u"https://sms.test/"_s << u"https://sms.test/"_s + path;
    QTest::newRow("blank address does not parse") << u"https://sms test"_s << QString();
    QTest::newRow("broken host does not parse") << u"http://[::1"_s << QString();
}

void TestActiveTrailSmsRules::buildsEndpoint() {
    QFETCH(QString, baseUrl);
    QFETCH(QString, url);
    // An empty expected address marks the rows in which the base address must be refused with an
    // exception.
    if (url.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(FormatError, ActiveTrailSmsServiceTestAccess::_buildUri(baseUrl));
        return;
    }
    QCOMPARE(ActiveTrailSmsServiceTestAccess::_buildUri(baseUrl).toString(), url);
}

void TestActiveTrailSmsRules::rendersTemplate_data() {
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<RukOrder>("order");
    QTest::addColumn<QString>("text");

    const RukOrder full = readyOrder();
    RukOrder bare;
    bare.invoiceId = u"INV-8"_s;
    RukOrder local = full;
    // This time has no zone, so it is read as local time and must come out as written, 23:05,
    // whatever zone the machine is in.
    local.completedAt = *DateTime::parse(u"2025-03-05T23:05:00");
    // Two placeholders, order_id and ruk_number, both give the invoice id.
    QTest::newRow("every placeholder")
        << u"{{order_id}}|{{branch_name}}|{{pickup_time}}|{{customer_name}}|{{ruk_number}}"_s << full
        << u"INV-7|Haifa|09:07|Noa|INV-7"_s;
    QTest::newRow("UTC time stays in UTC") << u"at {{pickup_time}}"_s << full << u"at 09:07"_s;
    QTest::newRow("local time as read") << u"at {{pickup_time}}"_s << local << u"at 23:05"_s;
    QTest::newRow("missing values give empty text")
        << u"[{{branch_name}}][{{pickup_time}}][{{customer_name}}]"_s << bare << u"[][][]"_s;
    QTest::newRow("repeated placeholder") << u"{{order_id}} {{order_id}}"_s << full << u"INV-7 INV-7"_s;
    // A name with blanks inside the braces is not recognised either, so both parts stay visible in
    // the text.
    QTest::newRow("unknown placeholder stays")
        << u"{{table}} {{ order_id }}"_s << full << u"{{table}} {{ order_id }}"_s;
    // The customer name is itself a placeholder. Replacing one placeholder after another could
    // turn it into "INV-7"; a value that was put in must not be searched again.
    RukOrder tricky = full;
    tricky.customerName = u"{{order_id}}"_s;
    QTest::newRow("a value is not rendered again") << u"{{customer_name}}"_s << tricky << u"{{order_id}}"_s;
}

void TestActiveTrailSmsRules::rendersTemplate() {
    QFETCH(QString, templateText);
    QFETCH(RukOrder, order);
    QFETCH(QString, text);
    QCOMPARE(ActiveTrailSmsService::renderTemplate(templateText, order), text);
}

void TestActiveTrailSmsRules::buildsBodyInKeyOrder_data() {
    QTest::addColumn<ActiveTrailSmsConfig>("config");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("body");

    // A name of blanks is left out of the body, while the name and the unsubscribe text of the
    // full configuration are trimmed: " Kordal " goes out as "Kordal".
    ActiveTrailSmsConfig minimal = validActiveTrailConfig();
    minimal.fromName = u"  "_s;
    ActiveTrailSmsConfig full = validActiveTrailConfig();
    full.fromName = u" Kordal "_s;
    full.smsSendingProfileId = 42;
    full.unsubscribeText = u" stop "_s;
    full.canUnsubscribe = true;
    const QByteArray tail = R"("scheduling":{"send_now":true},"mobiles":[{"phone_number":"972501234567"}]})";
    QTest::newRow("blank from name left out")
        << minimal << u"Ready"_s << QByteArray(R"({"details":{"name":"C-1","content":"Ready"},)") + tail;
    QTest::newRow("every optional key")
        << full << u"Ready"_s
        << QByteArray(R"({"details":{"name":"C-1","content":"Ready","unsubscribe_text":"stop",)"
                      R"("can_unsubscribe":true,"from_name":"Kordal","sms_sending_profile_id":42},)") +
               tail;
    QTest::newRow("message stays a JSON string")
        << minimal << u"\"quoted\"\n{}\u05d4"_s
        << QByteArray(R"({"details":{"name":"C-1","content":"\"quoted\"\n{})") + "\xd7\x94" + R"("},)" + tail;
}

void TestActiveTrailSmsRules::buildsBodyInKeyOrder() {
    QFETCH(ActiveTrailSmsConfig, config);
    QFETCH(QString, message);
    QFETCH(QByteArray, body);
    const Json built =
        ActiveTrailSmsServiceTestAccess::_buildRequestBody(config, message, u"C-1"_s, u"972501234567"_s);
    // Compares the dumped bytes and not two parsed objects, because parsed objects would be equal
    // whatever the order of their keys.
    QCOMPARE(dumpJson(built), body);
}

void TestActiveTrailSmsRules::sendsAuthorizationOnlyWhenGiven() {
    ActiveTrailSmsConfig config = validActiveTrailConfig();
    config.authHeader = u"Bearer tok"_s;
    const HttpHeaderList expected = {
        {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"Authorization", "tok"}};
    QCOMPARE(ActiveTrailSmsServiceTestAccess::_buildHeaders(config), expected);
    config.authHeader = u"  "_s;
    // With a blank value, the first two headers remain and no empty Authorization header is sent.
    QCOMPARE(ActiveTrailSmsServiceTestAccess::_buildHeaders(config), expected.mid(0, 2));
}

void TestActiveTrailSmsRules::readsBodiesAsStrictUtf8() {
    QCOMPARE(ActiveTrailSmsService::_readBody("{\"ok\":\"\xd7\x94\"}"), u"{\"ok\":\"ה\"}"_s);
    QCOMPARE(ActiveTrailSmsService::_readBody({}), QString());
    // QString::fromUtf8() would quietly put replacement characters here. Both bytes that cannot
    // occur in UTF-8 and, in the next line, a lead byte D7 without its second byte must throw
    // instead.
    QVERIFY_THROWS_EXCEPTION(FormatError, ActiveTrailSmsService::_readBody("ok \xff\xfe"));
    QVERIFY_THROWS_EXCEPTION(FormatError, ActiveTrailSmsService::_readBody("cut \xd7"));
}

void TestActiveTrailSmsRules::keepsBundledCertsOnceRead() {
    QTemporaryDir folder;
    const QString path = folder.filePath(u"ca.pem"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN CERTIFICATE-----\n");
    file.close();
    setBundledActiveTrailCertsPath(path);
    QCOMPARE(loadCerts(), std::optional<QByteArray>("-----BEGIN CERTIFICATE-----\n"));
    // Kept for the process: the file going away changes nothing.
    QVERIFY(QFile::remove(path));
    QCOMPARE(loadCerts(), std::optional<QByteArray>("-----BEGIN CERTIFICATE-----\n"));
}

void TestActiveTrailSmsRules::keepsNothingWhenCertsAreMissing() {
    // No authority is shipped until the gateway's issuer is confirmed.
    QCOMPARE(loadCerts(), std::nullopt);
    // The file does not exist yet. A failed read must not be kept: once the file is there, the
    // same path gives its bytes without being set again.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"later.pem"_s);
    setBundledActiveTrailCertsPath(path);
    QCOMPARE(loadCerts(), std::nullopt);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pem");
    file.close();
    QCOMPARE(loadCerts(), std::optional<QByteArray>("pem"));
}

void TestActiveTrailSmsRules::hidesSecretInDebugForm() {
    QString text;
    // The temporary QDebug ends with this statement, so the text is complete before the checks
    // read it.
    QDebug(&text) << validActiveTrailConfig();
    QVERIFY2(text.contains(u"<hidden>"_s), qPrintable(text));
    QVERIFY(!text.contains(u"dXNlcjpwYXNz"_s));
}

KORDAL_TEST_MAIN(TestActiveTrailSmsRules)
#include "tst_activetrail_sms_rules.moc"
