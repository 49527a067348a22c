/*
 * Drives PhoneNumberDialog through its keypad, field and buttons, and checks the field's text, the
 * saved order and the toast that result. Tests call open(), which parents the dialog to the window
 * made in init() and, unless given another callback, records saved orders in _saved. Keys arrive
 * through onKeyPressed() or as real mouse and touch events; pressing save then either reaches the
 * callback or stops at a failure toast with the dialog still open. The catalogue and the layout
 * direction are application-wide, so a test sets them before open() and cleanup() takes them back.
 */
#include "l10n/app_localizations.h"
#include "support/console_capture.h"
#include "support/test_main.h"
#include "utils/kordal_error.h"
#include "widgets/card/keypad_button.h"
#include "widgets/card/phone_field.h"
#include "widgets/card/phone_number_dialog.h"
#include "widgets/card/touch_screen_keypad.h"
#include "widgets/toast_host.h"

#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The source decides which phone field a save writes to. The number has ten characters, which the
// cursor check in tapPutsTheCursorAtTheEnd() counts on.
RukOrder phoneOrder(const QString &source) {
    RukOrder order;
    order.invoiceId = u"INV-5"_s;
    order.source = source;
    order.customerPhone = u"0520000000"_s;
    return order;
}

} // namespace

// A test with a _data twin runs once per row, with init() and cleanup() around each row.
class TestPhoneNumberDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shouldHaveDefaultState();
    void textsFollowTheCatalogue_data();
    void textsFollowTheCatalogue();
    void keySequencesWithASelection_data();
    void keySequencesWithASelection();
    void fieldTakesNoOtherInput();
    void tapPutsTheCursorAtTheEnd();
    void saves_data();
    void saves();
    void savesIntoThePhoneOfTheSource_data();
    void savesIntoThePhoneOfTheSource();
    void failingSaveKeepsTheDialogOpen();
    void keyOrderFollowsTheReadingDirection_data();
    void keyOrderFollowsTheReadingDirection();
    void keysReactToMouseAndTouch();
    void fiveHundredPresses();

private:
    PhoneNumberDialog *open(const RukOrder &order, PhoneNumberDialog::SaveOrder onSave = {});

    // Parent of the dialogs, so resetting it also destroys a dialog that a test left open;
    // pointers from open() are not valid beyond that.
    std::unique_ptr<QWidget> _window;
    // One entry per call of the default save callback; stays empty when a save is refused or the
    // dialog is cancelled.
    QList<RukOrder> _saved;
};

// Waits until the window is on screen, because the dialog's exposure and focus depend on it.
// _saved is cleared because Qt Test runs all tests on the same object.
void TestPhoneNumberDialog::init() {
    _window = std::make_unique<QWidget>();
    _window->resize(900, 900);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _saved.clear();
}

// The window goes first, so the dialog is gone before the catalogue it was built with. A catalogue
// left installed would spoil the "no catalogue" row, and a leftover direction would mirror later
// dialogs.
void TestPhoneNumberDialog::cleanup() {
    _window.reset();
    AppLocalizations::uninstall();
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// An empty onSave is replaced by one that records the order and finishes at once. The catalogue is
// read here, at construction, so a test must install its locale before calling this.
PhoneNumberDialog *TestPhoneNumberDialog::open(const RukOrder &order, PhoneNumberDialog::SaveOrder onSave) {
    if (!onSave) {
        QList<RukOrder> *saved = &_saved;
        onSave = [saved](const RukOrder &updated) -> QCoro::Task<> {
            saved->append(updated);
            // Makes the lambda a coroutine; without it there would be no Task to return.
            co_return;
        };
    }
    auto *dialog =
        new PhoneNumberDialog(order, AppLocalizations::current(), std::move(onSave), _window.get());
    // Returns right away, where exec() would block the test in a nested event loop.
    dialog->open();
    return dialog;
}

void TestPhoneNumberDialog::shouldHaveDefaultState() {
    RukOrder order = phoneOrder(u"POS"_s);
    // With neither customerPhone nor phoneIndexed set, phoneNumber() has to find the number in the
    // name.
    order.customerPhone.reset();
    order.customerName = u"דנה 054-1234567"_s;
    PhoneNumberDialog *dialog = open(order);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->objectName(), u"phone_number_dialog"_s);
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->width() <= 400);
    // The number found in the customer's name.
    QCOMPARE(dialog->field()->text(), order.phoneNumber().value_or(QString()));
    // The comparison above would also hold if no number were found and both sides were empty, so
    // this rules that case out.
    QVERIFY(!dialog->field()->text().isEmpty());
    // Focus follows window activation, which the window system may deliver late, hence the
    // polling.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->field()->hasFocus(), 2000);
    // Not read-only, although typed characters are ignored; the cursor and selection must still
    // work. The input method is off, so the platform has no cause to raise its own keyboard over
    // the keypad.
    QVERIFY(!dialog->field()->isReadOnly());
    QVERIFY(!dialog->field()->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(static_cast<QWidget *>(dialog->field())->inputMethodQuery(Qt::ImEnabled).toBool(), false);
    QCOMPARE(dialog->field()->contextMenuPolicy(), Qt::NoContextMenu);
    for (const QString &name : {u"phone_dialog_title"_s, u"phone_field_label"_s, u"phone_keypad"_s,
                                u"phone_cancel"_s, u"phone_save"_s, u"phone_key_0"_s, u"phone_key_dot"_s,
                                u"phone_key_dash"_s, u"phone_key_backspace"_s})
        QVERIFY2(dialog->findChild<QWidget *>(name), qPrintable(name));
    for (KeypadButton *key : dialog->findChildren<KeypadButton *>()) {
        QCOMPARE(key->height(), 50);
        // A key that took the focus would pull it away from the field on each tap.
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
    }
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_cancel"_s), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(_saved.isEmpty());
}

// The texts are listed as title, label, placeholder, cancel and save, and the test reads them by
// that index. An empty locale installs nothing and so checks the built-in wording, which differs
// from the Hebrew catalogue in the title and the label.
void TestPhoneNumberDialog::textsFollowTheCatalogue_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("he") << u"he_IL"_s
                        << QStringList{u"ערוך טלפון"_s, u"טלפון"_s, u"הזן מספר טלפון"_s, u"ביטול"_s,
                                       u"שמור"_s};
    QTest::newRow("en") << u"en_US"_s
                        << QStringList{u"Edit Phone"_s, u"Phone"_s, u"Enter Phone Number"_s, u"Cancel"_s,
                                       u"Save"_s};
    QTest::newRow("ar") << u"ar_SA"_s
                        << QStringList{u"تعديل الهاتف"_s, u"هاتف"_s, u"أدخل رقم الهاتف"_s, u"إلغاء"_s,
                                       u"حفظ"_s};
    QTest::newRow("no catalogue") << QString()
                                  << QStringList{u"ערוך מספר טלפון"_s, u"מספר טלפון"_s, u"הזן מספר טלפון"_s,
                                                 u"ביטול"_s, u"שמור"_s};
}

void TestPhoneNumberDialog::textsFollowTheCatalogue() {
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    if (!locale.isEmpty())
        AppLocalizations::install(QLocale(locale));
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    QCOMPARE(dialog->findChild<QLabel *>(u"phone_dialog_title"_s)->text(), texts[0]);
    QCOMPARE(dialog->findChild<QLabel *>(u"phone_field_label"_s)->text(), texts[1]);
    QCOMPARE(dialog->field()->placeholderText(), texts[2]);
    QCOMPARE(dialog->findChild<QPushButton *>(u"phone_cancel"_s)->text(), texts[3]);
    QCOMPARE(dialog->findChild<QPushButton *>(u"phone_save"_s)->text(), texts[4]);
}

// A negative selectionLength selects backwards from selectionStart. The anchor is the end where
// the selection began, and the selected text is kept. In "0512", start 1 and length 2 anchor at 1,
// so "7" gives "07512"; start 3 and length -2 anchor at 3, so it gives "05172". The cursor ends
// just behind the new character.
void TestPhoneNumberDialog::keySequencesWithASelection_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor");

    QTest::newRow("digits at the end")
        << u"05"_s << 2 << 0 << QStringList{u"2"_s, u"-"_s, u"."_s} << u"052-."_s << 5;
    QTest::newRow("a digit in the middle") << u"0512"_s << 2 << 0 << QStringList{u"9"_s} << u"05912"_s << 3;
    QTest::newRow("a forward selection writes at its anchor, keeping it")
        << u"0512"_s << 1 << 2 << QStringList{u"7"_s} << u"07512"_s << 2;
    QTest::newRow("a backward selection writes at its anchor")
        << u"0512"_s << 3 << -2 << QStringList{u"7"_s} << u"05172"_s << 4;
    QTest::newRow("backspace removes the character before")
        << u"0512"_s << 2 << 0 << QStringList{u"backspace"_s} << u"012"_s << 1;
    QTest::newRow("backspace at the start does nothing")
        << u"0512"_s << 0 << 0 << QStringList{u"backspace"_s} << u"0512"_s << 0;
    QTest::newRow("backspace in an empty field does nothing")
        << QString() << 0 << 0 << QStringList{u"backspace"_s} << QString() << 0;
    QTest::newRow("type, delete, type")
        << u"1"_s << 1 << 0 << QStringList{u"2"_s, u"backspace"_s, u"backspace"_s, u"3"_s} << u"3"_s << 1;
}

void TestPhoneNumberDialog::keySequencesWithASelection() {
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QStringList, keys);
    QFETCH(QString, expected);
    QFETCH(int, cursor);
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    dialog->field()->setText(text);
    if (selectionLength == 0)
        dialog->field()->setCursorPosition(selectionStart);
    else
        dialog->field()->setSelection(selectionStart, selectionLength);
    for (const QString &key : keys)
        dialog->onKeyPressed(key);
    QCOMPARE(dialog->field()->text(), expected);
    QCOMPARE(dialog->field()->cursorPosition(), cursor);
    QVERIFY(!dialog->field()->hasSelectedText());
    // Without a selection the pure rule writes at the end.
    QCOMPARE(PhoneNumberDialog::applyKey(u"05"_s, -1, u"4"_s), (PhoneFieldEdit{u"054"_s, 3}));
}

void TestPhoneNumberDialog::fieldTakesNoOtherInput() {
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    PhoneField *field = dialog->field();
    // Gives a paste something to insert, so one that got through would show in the text.
    QGuiApplication::clipboard()->setText(u"999"_s);
    QTest::keyClicks(field, u"123abc"_s);
    QTest::keySequence(field, QKeySequence::Paste);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keySequence(field, QKeySequence::Cut);
    QTest::keySequence(field, QKeySequence::Undo);
    QTest::mouseClick(field, Qt::MiddleButton);
    // Still the order's own number: typing, pasting, deleting, cutting and undoing all left it
    // alone.
    QCOMPARE(field->text(), u"0520000000"_s);
    // Moving and selecting still work.
    QTest::keyClick(field, Qt::Key_Home);
    QCOMPARE(field->cursorPosition(), 0);
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(field->selectedText(), u"0"_s);
}

void TestPhoneNumberDialog::tapPutsTheCursorAtTheEnd() {
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Moves the cursor away from the end first, so that finding it at 10 must be the click's
    // doing. A plain line edit would place it near the clicked character instead.
    dialog->field()->setCursorPosition(2);
    QTest::mouseClick(dialog->field(), Qt::LeftButton, {}, QPoint(dialog->field()->width() / 2, 10));
    QCOMPARE(dialog->field()->cursorPosition(), 10);
}

// An empty stored value means the save is refused. Digits and a leading plus are kept and the rest
// is dropped: "+1-2.3" becomes "+123", while "05+2" loses its inner plus and becomes "052".
// Refusals come with two messages: blank input asks for a number, and input without a digit, such
// as "+" or ".-", is called invalid.
void TestPhoneNumberDialog::saves_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");

    QTest::newRow("+1-2.3") << u"+1-2.3"_s << u"+123"_s << u"שמור"_s;
    QTest::newRow("0-5 6") << u"0-5 6"_s << u"056"_s << u"שמור"_s;
    QTest::newRow("blanks around") << u"  050 1 "_s << u"0501"_s << u"שמור"_s;
    QTest::newRow("a plus alone") << u"+"_s << QString() << u"מספר טלפון לא תקין"_s;
    QTest::newRow("dots and dashes") << u".-"_s << QString() << u"מספר טלפון לא תקין"_s;
    QTest::newRow("a plus inside is dropped") << u"05+2"_s << u"052"_s << u"שמור"_s;
    QTest::newRow("empty") << QString() << QString() << u"הזן מספר טלפון"_s;
    QTest::newRow("blanks only") << u"   "_s << QString() << u"הזן מספר טלפון"_s;
}

void TestPhoneNumberDialog::saves() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    AppLocalizations::install(QLocale(u"he_IL"_s));
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->field()->setText(text);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_save"_s), Qt::LeftButton);
    // Looked up once, after the click, so the host must exist by then; the wait covers only its
    // becoming visible.
    auto *toast = _window->findChild<ToastHost *>();
    QTRY_VERIFY_WITH_TIMEOUT(toast && toast->isShowing(), 2000);
    QCOMPARE(toast->text(), message);
    // A refusal leaves the dialog open for correction and shows its toast for 4 seconds; a success
    // closes it and shows the toast for 2.
    if (stored.isEmpty()) {
        QVERIFY(_saved.isEmpty());
        QVERIFY(dialog->isVisible());
        QCOMPARE(toast->variant(), ToastHost::Variant::failure);
        QCOMPARE(toast->duration(), 4000ms);
        return;
    }
    QCOMPARE(_saved.size(), 1);
    QCOMPARE(_saved[0].customerPhone, stored);
    QCOMPARE(toast->variant(), ToastHost::Variant::success);
    QCOMPARE(toast->duration(), 2000ms);
    QVERIFY(!dialog->isVisible());
}

// A save writes to phoneIndexed for INMANAGE and to customerPhone for the other source, leaving
// the other field as it was. phoneNumber() prefers the indexed phone, so in the last row the new
// 0531112222 is stored while 0549999999 is still shown. Empty strings stand for a field without a
// value.
void TestPhoneNumberDialog::savesIntoThePhoneOfTheSource_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("indexedBefore");
    QTest::addColumn<QString>("customerAfter");
    QTest::addColumn<QString>("indexedAfter");
    QTest::addColumn<QString>("shown");

    QTest::newRow("INMANAGE: the indexed phone")
        << u"INMANAGE"_s << QString() << u"0520000000"_s << u"0531112222"_s << u"0531112222"_s;
    QTest::newRow("another source: the customer phone")
        << u"POS"_s << QString() << u"0531112222"_s << QString() << u"0531112222"_s;
    QTest::newRow("another source with an indexed phone: that one still shows")
        << u"POS"_s << u"0549999999"_s << u"0531112222"_s << u"0549999999"_s << u"0549999999"_s;
}

void TestPhoneNumberDialog::savesIntoThePhoneOfTheSource() {
    QFETCH(QString, source);
    QFETCH(QString, indexedBefore);
    QFETCH(QString, customerAfter);
    QFETCH(QString, indexedAfter);
    QFETCH(QString, shown);
    RukOrder order = phoneOrder(source);
    // Leaves the optional unset for an empty column, which is not the same as holding an empty
    // string.
    if (!indexedBefore.isEmpty())
        order.phoneIndexed = indexedBefore;
    PhoneNumberDialog *dialog = open(order);
    dialog->field()->setText(u"053-111-2222"_s);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_save"_s), Qt::LeftButton);
    // The save runs as a coroutine, so the entry is waited for rather than expected right after
    // the click.
    QTRY_COMPARE_WITH_TIMEOUT(_saved.size(), 1, 2000);
    QCOMPARE(_saved[0].customerPhone.value_or(QString()), customerAfter);
    QCOMPARE(_saved[0].phoneIndexed.value_or(QString()), indexedAfter);
    QCOMPARE(_saved[0].phoneNumber().value_or(QString()), shown);
}

void TestPhoneNumberDialog::failingSaveKeepsTheDialogOpen() {
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s), [](const RukOrder &) -> QCoro::Task<> {
        throw KordalError(u"disk full"_s);
        // Never reached, yet needed: it makes the lambda a coroutine, so the exception is stored
        // in the Task and surfaces where that is awaited. Without it the throw would leave the
        // call itself.
        co_return;
    });
    // Has to exist before the click, or the logged error would be missed.
    ConsoleCapture console;
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_save"_s), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(console.contains(u"Error saving phone number: Exception: disk full"_s), 2000);
    auto *toast = _window->findChild<ToastHost *>();
    QVERIFY(toast && toast->isShowing());
    // No catalogue is installed in this test, so this is the built-in wording, followed by the
    // same "Exception: disk full" as in the log.
    QCOMPARE(toast->text(), u"שגיאה בשמירה: Exception: disk full"_s);
    QCOMPARE(toast->variant(), ToastHost::Variant::failure);
    QCOMPARE(toast->duration(), ToastHost::defaultDuration);
    QVERIFY(dialog->isVisible());
    // The button must be usable again, so that the user can retry after the failure.
    QVERIFY(dialog->findChild<QWidget *>(u"phone_save"_s)->isEnabled());
}

// Keys are written as they appear on screen from left to right, one group per row. The layouts
// mirror each other: 9 stands on the leading side, which is the left in English ("987") and the
// right in Hebrew and Arabic ("789").
void TestPhoneNumberDialog::keyOrderFollowsTheReadingDirection_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("leftToRight");

    QTest::newRow("he: right to left") << u"he_IL"_s << u"789 456 123 -0. ⌫"_s;
    QTest::newRow("ar: right to left") << u"ar_SA"_s << u"789 456 123 -0. ⌫"_s;
    QTest::newRow("en: left to right") << u"en_US"_s << u"987 654 321 .0- ⌫"_s;
}

void TestPhoneNumberDialog::keyOrderFollowsTheReadingDirection() {
    QFETCH(QString, locale);
    QFETCH(QString, leftToRight);
    AppLocalizations::install(QLocale(locale));
    // Set apart from the catalogue and before open(), so that the keypad is laid out in this
    // direction from the start.
    QApplication::setLayoutDirection(QLocale(locale).textDirection());
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QStringList rows;
    // Each row is a copy, so sorting it by x leaves the keypad's own list alone. Positions are
    // meaningful here because the dialog has been exposed and laid out.
    for (QList<KeypadButton *> row : dialog->keypad()->rows()) {
        std::sort(row.begin(), row.end(), [](KeypadButton *a, KeypadButton *b) { return a->x() < b->x(); });
        QString line;
        for (KeypadButton *key : row)
            line += key->text();
        rows.append(line);
    }
    QCOMPARE(rows.join(u' '), leftToRight);
    // The keys of a row share its width; "⌫" takes the whole width.
    const QList<KeypadButton *> first = dialog->keypad()->rows().first();
    // One pixel of difference is allowed, since a row's width need not divide evenly by three. The
    // backspace key exceeds three key widths because it also spans the gaps between them.
    QVERIFY(qAbs(first[0]->width() - first[2]->width()) <= 1);
    QVERIFY(dialog->keypad()->rows().last()[0]->width() > 3 * first[0]->width());
}

void TestPhoneNumberDialog::keysReactToMouseAndTouch() {
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->field()->clear();
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_key_5"_s), Qt::LeftButton);
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QWidget *seven = dialog->findChild<QWidget *>(u"phone_key_7"_s);
    // The touch events are sent to the dialog, so the key's centre is converted to the dialog's
    // coordinates.
    const QPoint at = seven->mapTo(dialog, seven->rect().center());
    // Each touch sequence is a temporary that sends its event when destroyed at the end of the
    // statement, so press and release arrive separately.
    QTest::touchEvent(dialog, touchScreen.get()).press(0, at, dialog);
    QTest::touchEvent(dialog, touchScreen.get()).release(0, at, dialog);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->field()->text(), u"57"_s, 2000);
    // A press that slides off past the drag distance enters nothing.
    QWidget *zero = dialog->findChild<QWidget *>(u"phone_key_0"_s);
    const QPoint centre = zero->rect().center();
    QTest::mousePress(zero, Qt::LeftButton, {}, centre);
    // Three pixels past the drag distance, so the press counts as a slide whatever threshold the
    // platform sets.
    QTest::mouseMove(zero, centre + QPoint(QApplication::startDragDistance() + 3, 0));
    QTest::mouseRelease(zero, Qt::LeftButton, {}, centre + QPoint(QApplication::startDragDistance() + 3, 0));
    QCOMPARE(dialog->field()->text(), u"57"_s);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_key_backspace"_s), Qt::LeftButton);
    QCOMPARE(dialog->field()->text(), u"5"_s);
    // The field has kept the focus through the mouse and touch presses on the keys.
    QVERIFY(dialog->field()->hasFocus());
}

// Shows that neither the field nor the save cuts a long entry short. i % 10 yields digits only, so
// cleaning the number removes nothing and all 500 reach customerPhone, the field used for this
// source.
void TestPhoneNumberDialog::fiveHundredPresses() {
    PhoneNumberDialog *dialog = open(phoneOrder(u"POS"_s));
    dialog->field()->clear();
    for (int i = 0; i < 500; ++i)
        dialog->onKeyPressed(QString::number(i % 10));
    QCOMPARE(dialog->field()->text().size(), 500);
    QCOMPARE(dialog->field()->cursorPosition(), 500);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"phone_save"_s), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(_saved.size(), 1, 2000);
    QCOMPARE(_saved[0].customerPhone->size(), 500);
}

KORDAL_TEST_MAIN(TestPhoneNumberDialog)
#include "tst_phone_number_dialog.moc"
