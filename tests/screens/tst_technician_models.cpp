/*
 * Tests the logic behind the technician lock, the settings fields and the update section through
 * plain values, without building a widget. The lock tests write a preferences.json into a
 * temporary folder, load a store from it, read the code out of that store and hand the result to
 * the lock together with the typed text. The other tests pass input straight to a model function
 * and compare what comes back. Table-driven tests take their rows from the matching _data slot. No
 * state is shared between tests, so each one builds what it needs.
 */
#include "l10n/app_localizations.h"
#include "preferences/credential_protector.h"
#include "screens/settings/models/integrations_model.h"
#include "screens/settings/models/technician_lock.h"
#include "screens/settings/models/update_section_model.h"
#include "settings/technician_access_code.h"

#include "support/await_or_fail.h"
#include "support/console_capture.h"
#include "support/temporary_preference_store.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Six ASCII digits that must differ from the default code, since one row expects the default to be
// refused once this code is stored.
const QString siteCode = u"482913"_s;

// How the code stands in preferences.json before the program starts.
enum class Stored { absent, text, number, otherMachine };

// The text goes into the JSON unescaped, so it must hold no quote or backslash. For Stored::number
// it is written bare and must itself be a JSON number: 482913 gives {"technician_access_code":
// 482913}. Stored::absent ignores the text.
QByteArray preferencesWith(Stored stored, const QString &text) {
    switch (stored) {
    case Stored::absent:
        return "{}";
    case Stored::text:
        return "{\"technician_access_code\": \"" + text.toUtf8() + "\"}";
    case Stored::number:
        return "{\"technician_access_code\": " + text.toUtf8() + "}";
    case Stored::otherMachine: {
        // The key path lies in a directory of its own, apart from the folder of the store that
        // later reads the value. The directory is removed on return; only the sealed text is
        // carried out.
        const QTemporaryDir elsewhere;
        const QString sealed = CredentialProtector(elsewhere.filePath(u"credential.key"_s)).protect(text);
        return "{\"technician_access_code\": \"" + sealed.toUtf8() + "\"}";
    }
    }
    // Reached only by a value outside the enum, since the switch returns for all four enumerators.
    return {};
}

// The fixed version and build surface in two forms that the tests spell out: "2.4.0+31" in the
// section's view and "2.4.0 (31)" in the message after a check. Changing either number here means
// changing both expectations.
UpdateInfo release(const QString &changelog) {
    return {.version = u"2.4.0"_s,
            .build = 31,
            .installerUrl = u"https://127.0.0.1/kordal.exe"_s,
            .changelog = changelog};
}

} // namespace

class TestTechnicianModels : public QObject {
    Q_OBJECT

private slots:
    // The typed text against the code read from the store as a start of the program reads it.
    void unlocksOnlyWithTheSixDigitCode_data() {
        // The enum travels as an int and the test body casts it back. Values in a row must follow
        // the order and the exact types of these columns, which is why the default code is turned
        // into a QString below.
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        const int text = int(Stored::text);
        const QString defaultCode = TechnicianAccessCode::defaultCode.toString();
        QTest::newRow("the code") << text << siteCode << siteCode << true;
        // Blanks around the typed text don't count: two spaces before and a tab after still
        // unlock.
        QTest::newRow("the code with blanks around it") << text << siteCode << u"  482913\t"_s << true;
        QTest::newRow("five of its digits") << text << siteCode << u"48291"_s << false;
        QTest::newRow("a wrong code") << text << siteCode << u"111111"_s << false;
        QTest::newRow("nothing typed") << text << siteCode << QString() << false;
        // The default code opens the lock only while the entry is absent. The rows below keep it
        // from becoming a fallback for an entry that exists but can't be used.
        QTest::newRow("the default while absent") << int(Stored::absent) << QString() << defaultCode << true;
        QTest::newRow("the default once a code is set") << text << siteCode << defaultCode << false;
        // Typed and stored text are equal here and the lock still stays shut, because the stored
        // value must itself be a six-digit code before it is compared.
        QTest::newRow("five digits stored") << text << u"48291"_s << u"48291"_s << false;
        QTest::newRow("five digits stored, the default typed") << text << u"48291"_s << defaultCode << false;
        QTest::newRow("letters stored") << text << u"abcdef"_s << u"abcdef"_s << false;
        // These are the Arabic-Indic forms of 482913: six characters that Unicode classes as
        // digits. A check by Unicode category would let them through, so this row holds the rule
        // to ASCII digits.
        QTest::newRow("other digits stored") << text << u"٤٨٢٩١٣"_s << u"٤٨٢٩١٣"_s << false;
        // The digits are right but the JSON type is not: an unquoted number doesn't count as a
        // stored code.
        QTest::newRow("a number entry") << int(Stored::number) << siteCode << siteCode << false;
        QTest::newRow("another machine's sealed value")
            << int(Stored::otherMachine) << siteCode << siteCode << false;
        QTest::newRow("another machine's value, the default typed")
            << int(Stored::otherMachine) << siteCode << defaultCode << false;
    }

    void unlocksOnlyWithTheSixDigitCode() {
        QFETCH(int, stored);
        QFETCH(QString, storedText);
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        const TemporaryPreferenceStore folder;
        folder.writeFile(u"preferences.json"_s, preferencesWith(Stored(stored), storedText));
        // The capture starts before the reload and the read below, so it sees the lines of both.
        ConsoleCapture console;
        const TechnicianLock lock =
            TechnicianLock::afterAttempt(typed, TechnicianAccessCode::read(folder.reload()));
        QCOMPARE(lock.unlocked, unlocks);
        // A refusal carries the same message whatever its cause, be it a wrong code, nothing typed
        // or an unusable stored value. Success carries no error at all.
        QCOMPARE(lock.error, unlocks ? std::nullopt : std::optional<QString>(u"Wrong password"_s));
        // The stored code must not appear in any console line. The absent row has an empty stored
        // text, which every line would contain, so it is let through first. For the sealed rows
        // the text looked for is the plain code, not its sealed form.
        for (const QString &line : console.lines())
            QVERIFY2(storedText.isEmpty() || !line.contains(storedText), qPrintable(line));
    }

    // A stored value that is no code says so once, without itself; a good one says nothing.
    void aStoredValueThatIsNoCodeFailsClosed() {
        const TemporaryPreferenceStore folder;
        folder.writeFile(u"preferences.json"_s, preferencesWith(Stored::text, u"48291"_s));
        // The reload comes before the capture here, so the count of one below covers only what the
        // read writes.
        PreferenceStore &store = folder.reload();
        ConsoleCapture console;
        QCOMPARE(TechnicianAccessCode::read(store), std::nullopt);
        QCOMPARE(console.lines().size(), 1);
        QVERIFY(console.lines().at(0).startsWith(u"TechnicianAccessCode: "_s));
        QVERIFY(!console.lines().at(0).contains(u"48291"_s));
        // The good code is set in the same store without another reload, so the second read must
        // see the new value and not an earlier refusal.
        QVERIFY(awaitOrFail(store.setString(TechnicianAccessCode::key(), siteCode)));
        // Drops the complaint of the first read; otherwise the check for silence below would find
        // it.
        console.clear();
        QCOMPARE(TechnicianAccessCode::read(store), siteCode);
        QVERIFY(console.lines().isEmpty());
    }

    // Ties the key to the credential handling: a renamed key that the protector no longer
    // recognises fails here. The length check keeps the default in line with the six digits
    // demanded of a stored code.
    void theCodeIsACredential() {
        QVERIFY(CredentialProtector::isCredentialKey(TechnicianAccessCode::key()));
        QCOMPARE(TechnicianAccessCode::defaultCode.size(), 6);
    }

    // The hints are compared as ints holding the whole flag set, so an extra flag fails a row just
    // as a missing one does.
    void fieldsAskForTheirKeyboard_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("hints");
        QTest::newRow("plain") << int(TextFieldKind::plain) << int(Qt::ImhNone);
        QTest::newRow("digits") << int(TextFieldKind::digits) << int(Qt::ImhDigitsOnly);
        QTest::newRow("secret") << int(TextFieldKind::secret)
                                << int(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        QTest::newRow("address") << int(TextFieldKind::address)
                                 << int(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    }

    void fieldsAskForTheirKeyboard() {
        QFETCH(int, kind);
        QFETCH(int, hints);
        QCOMPARE(int(inputHintsOf(TextFieldKind(kind))), hints);
    }

    void secretsAndNumbersHaveTheirKinds() {
        QCOMPARE(IntegrationsControls::apiPort().kind, TextFieldKind::digits);
        QCOMPARE(IntegrationsControls::apiServerAuthSecret().kind, TextFieldKind::secret);
        // The field is reached by its position, so its label is checked first; a reordered list
        // then fails here instead of testing the kind of another field.
        QCOMPARE(IntegrationsControls::externalApiFields().at(1).label, u"מפתח API"_s);
        QCOMPARE(IntegrationsControls::externalApiFields().at(1).kind, TextFieldKind::secret);
        QCOMPARE(IntegrationsControls::updateServerUrl().kind, TextFieldKind::plain);
        QVERIFY(IntegrationsControls::statusAppApiUrl().hint.contains(u"127.0.0.1:8888"_s));
    }

    // The text as typed goes into the field and, unless the field is special, into its copy.
    void typedTextReachesFieldAndCopy() {
        // The blanks around the word must survive in both places: typed text is not trimmed on its
        // way in, unlike the technician's code.
        const TypedSettings title = withTypedText(IntegrationsControls::screenTitle(), {}, u" בר "_s);
        QCOMPARE(title.fields.screenTitle, u" בר "_s);
        QCOMPARE(title.copies.screenTitle, u" בר "_s);
        const TypedSettings port = withTypedText(IntegrationsControls::apiPort(), {}, u"8080"_s);
        QCOMPARE(port.fields.apiPort, u"8080"_s);
        // The port is such a special field: its text changes and the copies stay equal to a
        // default-constructed set.
        QCOMPARE(port.copies, SettingsCopies());
    }

    void updateSectionShowsItsState_data() {
        QTest::addColumn<UpdateSectionState>("state");
        QTest::addColumn<std::optional<QString>>("found");
        QTest::addColumn<std::optional<QString>>("changelog");
        QTest::addColumn<bool>("spins");
        QTest::addColumn<bool>("checkEnabled");
        QTest::addColumn<bool>("install");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("installing");
        // A bare std::nullopt has a type of its own and would not match the optional column, so
        // the rows use this typed empty value.
        const std::optional<QString> none;
        const std::optional<QString> version = u"2.4.0+31"_s;
        QTest::newRow("idle") << UpdateSectionState{} << none << none << false << true << false << false
                              << false;
        QTest::newRow("checking") << UpdateSectionState{.checking = true} << none << none << true << false
                                  << false << false << false;
        QTest::newRow("found with changes")
            << UpdateSectionState{.found = release(u"Faster tickets"_s)} << version
            << std::optional<QString>(u"Faster tickets"_s) << false << true << true << false << false;
        // An empty changelog gives no changelog at all, not an empty text to show.
        QTest::newRow("found without changes") << UpdateSectionState{.found = release({})} << version << none
                                               << false << true << true << false << false;
        // A new check doesn't discard the release found earlier: the button spins and is disabled,
        // yet the install button stays.
        QTest::newRow("checking again, the release still installable")
            << UpdateSectionState{.found = release({}), .checking = true} << version << none << true << false
            << true << false << false;
        // Downloading and installing each hide the install button and disable the check, but
        // neither makes the check button spin.
        QTest::newRow("downloading") << UpdateSectionState{.found = release({}), .downloading = true}
                                     << version << none << false << false << false << true << false;
        QTest::newRow("installing") << UpdateSectionState{.found = release({}), .installing = true} << version
                                    << none << false << false << false << false << true;
    }

    void updateSectionShowsItsState() {
        QFETCH(UpdateSectionState, state);
        QFETCH(std::optional<QString>, found);
        QFETCH(std::optional<QString>, changelog);
        QFETCH(bool, spins);
        QFETCH(bool, checkEnabled);
        QFETCH(bool, install);
        QFETCH(bool, downloading);
        QFETCH(bool, installing);
        // Without a catalogue the texts are the Hebrew ones, which the button text below relies
        // on.
        const UpdateSectionTexts texts = UpdateSectionTexts::of(nullptr);
        const UpdateSectionView view = UpdateSectionView::of(state, u"1.0.0+0"_s, texts);
        QCOMPARE(view.currentVersion, u"1.0.0+0"_s);
        QCOMPARE(view.foundVersion, found);
        QCOMPARE(view.changelog, changelog);
        QCOMPARE(view.checkSpins, spins);
        // The button text follows the spinning, not the enabled state: during a download the
        // button is disabled and still reads as an idle check.
        QCOMPARE(view.checkText(), spins ? u"בודק עדכונים..."_s : u"בדוק עדכונים"_s);
        QCOMPARE(view.checkEnabled, checkEnabled);
        QCOMPARE(view.installShown, install);
        QCOMPARE(view.downloadingShown, downloading);
        QCOMPARE(view.installingShown, installing);
    }

    // The nine texts of each row stand in the order in which the test body lists the fields, from
    // title to installing. A text added in one place needs the same position in the other and in
    // all three languages.
    void updateTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Hebrew") << u"he_IL"_s << QStringList{u"כתובת שרת עדכונים"_s, u"גרסה נוכחית"_s,
                                                             u"גרסה אחרונה"_s,       u"שינויים בגרסה"_s,
                                                             u"בודק עדכונים..."_s,   u"בדוק עדכונים"_s,
                                                             u"התקן עדכון"_s,        u"מוריד עדכון..."_s,
                                                             u"מתקין עדכון..."_s};
        QTest::newRow("English") << u"en_US"_s
                                 << QStringList{u"Update server URL"_s,       u"Current version"_s,
                                                u"Latest version"_s,          u"Version changes"_s,
                                                u"Checking for updates..."_s, u"Check for updates"_s,
                                                u"Install update"_s,          u"Downloading update..."_s,
                                                u"Installing update..."_s};
        QTest::newRow("Arabic") << u"ar_SA"_s << QStringList{u"عنوان خادم التحديثات"_s,
                                                             u"الإصدار الحالي"_s,
                                                             u"أحدث إصدار"_s,
                                                             u"تغييرات الإصدار"_s,
                                                             u"التحقق من التحديثات..."_s,
                                                             u"التحقق من التحديثات"_s,
                                                             u"تثبيت التحديث"_s,
                                                             u"جاري تنزيل التحديث..."_s,
                                                             u"جاري تثبيت التحديث..."_s};
    }

    void updateTextsFollowTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        const std::unique_ptr<AppLocalizations> catalogue = AppLocalizations::load(QLocale(locale));
        const UpdateSectionTexts shown = UpdateSectionTexts::of(catalogue.get());
        QCOMPARE(
            (QStringList{shown.title, shown.currentVersion, shown.latestVersion, shown.versionChanges,
                         shown.checking, shown.check, shown.install, shown.downloading, shown.installing}),
            texts);
        // Hebrew doubles as the fallback, so the texts built without a catalogue must equal those
        // loaded for he_IL, and the two sources can't drift apart.
        if (locale == u"he_IL"_s)
            QCOMPARE(UpdateSectionTexts::of(nullptr), shown);
    }

    // The messages are fixed English, independent of the catalogue. An error's text is appended
    // unchanged after the prefix, including its exception name.
    void updateMessages() {
        QCOMPARE(UpdateSectionMessages::checked(std::nullopt), u"No update available"_s);
        QCOMPARE(UpdateSectionMessages::checked(release({})), u"Update available: 2.4.0 (31)"_s);
        QCOMPARE(UpdateSectionMessages::checkFailed(u"TimeoutException: Update check timeout"_s),
                 u"Failed to check for updates: TimeoutException: Update check timeout"_s);
        QCOMPARE(UpdateSectionMessages::installFailed(u"Exception: Checksum verification failed"_s),
                 u"Failed to install update: Exception: Checksum verification failed"_s);
        QCOMPARE(UpdateSectionMessages::installerLaunched(true),
                 u"Installer launched. The app may close shortly."_s);
        QCOMPARE(UpdateSectionMessages::installerLaunched(false), u"Could not launch installer."_s);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
KORDAL_TEST_MAIN(TestTechnicianModels)
#include "tst_technician_models.moc"
