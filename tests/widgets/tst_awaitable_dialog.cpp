/*
 * Checks a dialog whose ask() shows it and lets a coroutine wait for yes or no. startAsking begins
 * the question and returns a shared slot that stays empty until the answer comes, so a test can
 * tell "not answered yet" from "answered no". The tests then close the dialog by button, Esc, a
 * press beside it or destruction, and wait for the slot to fill. Answers may arrive through the
 * event loop, hence the QTRY checks.
 */
#include "widgets/awaitable_dialog.h"

#include "support/test_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using Answer = std::function<void(AwaitableDialog &, QWidget &window)>;

// Starts the question and gives where its answer lands: none until it has come.
std::shared_ptr<std::optional<bool>> startAsking(AwaitableDialog &dialog) {
    auto answer = std::make_shared<std::optional<bool>>();
    // The lambda captures nothing on purpose. The closure is a temporary that is gone once the
    // coroutine first suspends, while parameters are kept in the coroutine's frame. The dialog is
    // held by reference and is not touched after the answer, so it may be deleted while the
    // question is open.
    [](AwaitableDialog &asked, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
        const bool accepted = co_await asked.ask();
        *into = accepted;
    }(dialog, answer);
    return answer;
}

} // namespace

// Lets QFETCH and addColumn carry the type. The macro has to stand at global scope, so it comes
// after the namespace closes.
Q_DECLARE_METATYPE(Answer)

class TestAwaitableDialog : public QObject {
    Q_OBJECT

private slots:
    void shouldHaveDefaultValue() {
        QWidget window;
        // The four texts are, in order, title, text, reject label and accept label.
        AwaitableDialog dialog({u"מחיקת לוגים"_s, u"בטוח?"_s, u"ביטול"_s, u"מחק"_s}, &window);
        QCOMPARE(dialog.accessibleName(), u"מחיקת לוגים"_s);
        QCOMPARE(dialog.rejectButton()->accessibleName(), u"ביטול"_s);
        QCOMPARE(dialog.acceptButton()->text(), u"מחק"_s);
        QVERIFY(dialog.acceptButton()->minimumHeight() >= 48);
        QVERIFY(!dialog.isVisible());
    }

    // A further piece stands under the text and above the buttons.
    void putsContentUnderTheText() {
        QWidget window;
        AwaitableDialog dialog({u"t"_s, u"x"_s, u"no"_s, u"yes"_s}, &window);
        auto *field = new QLineEdit(&dialog);
        dialog.addContent(field);
        // The dialog is not shown in this test, so it is sized explicitly before the positions are
        // compared.
        dialog.adjustSize();
        const auto *text = dialog.findChild<QWidget *>(u"dialog_text"_s);
        QVERIFY(field->geometry().top() >= text->geometry().bottom());
        QVERIFY(field->geometry().bottom() <= dialog.acceptButton()->geometry().top());
    }

    void answersAsItWasClosed_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accept button") << Answer([](AwaitableDialog &dialog, QWidget &) {
            QTest::mouseClick(dialog.acceptButton(), Qt::LeftButton);
        }) << true;
        QTest::newRow("reject button") << Answer([](AwaitableDialog &dialog, QWidget &) {
            QTest::mouseClick(dialog.rejectButton(), Qt::LeftButton);
        }) << false;
        QTest::newRow("escape") << Answer([](AwaitableDialog &dialog, QWidget &) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }) << false;
        // The press is sent to the dialog itself, at a point 20 pixels left of and above its top
        // left corner.
        QTest::newRow("a press beside it") << Answer([](AwaitableDialog &dialog, QWidget &) {
            QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(-20, -20));
        }) << false;
    }

    void answersAsItWasClosed() {
        QFETCH(Answer, answer);
        QFETCH(bool, accepted);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AwaitableDialog dialog({u"t"_s, u"x"_s, u"no"_s, u"yes"_s}, &window);
        const auto given = startAsking(dialog);
        // Checked without waiting: ask() must show the dialog before it first suspends.
        QVERIFY(dialog.isVisible());
        answer(dialog, window);
        // The slot goes from empty to true or false, so an answer that never comes fails even the
        // rows that expect false.
        QTRY_COMPARE_WITH_TIMEOUT(*given, std::optional(accepted), 2000);
        QVERIFY(!dialog.isVisible());
    }

    // A dialog that must not be dismissed (a progress note) stays open at Esc and at a press beside
    // it; its own button still answers. Parts without text are left out.
    void staysOpenUnlessAnsweredWhenNotDismissible() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Title, text and accept label are empty, leaving only the reject button; the last
        // argument turns dismissing off.
        AwaitableDialog dialog({{}, {}, u"no"_s, {}}, &window, false);
        QVERIFY(!dialog.isDismissible());
        // The dialog is not shown yet, so isVisible() would be false for every child. isVisibleTo
        // asks whether the part would appear together with the dialog.
        QVERIFY(!dialog.findChild<QWidget *>(u"dialog_title"_s)->isVisibleTo(&dialog));
        QVERIFY(!dialog.findChild<QWidget *>(u"dialog_text"_s)->isVisibleTo(&dialog));
        QVERIFY(!dialog.acceptButton()->isVisibleTo(&dialog));
        const auto given = startAsking(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(-20, -20));
        // Gives a wrongly sent answer the chance to arrive before the slot is checked to be still
        // empty.
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
        QCOMPARE(*given, std::nullopt);
        QTest::mouseClick(dialog.rejectButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(*given, std::optional(false), 2000);
    }

    // The window can go while the question is open; the waiter then hears no.
    void answersNoWhenDestroyedUnanswered() {
        // Without a parent the test is the sole owner, so the delete below is the only one.
        auto *dialog = new AwaitableDialog({u"t"_s, u"x"_s, u"no"_s, u"yes"_s}, nullptr);
        const auto given = startAsking(*dialog);
        // The coroutine is still suspended in ask() here; destruction has to resume it with false,
        // or it would wait for ever.
        delete dialog;
        QTRY_COMPARE_WITH_TIMEOUT(*given, std::optional(false), 2000);
    }
};

KORDAL_TEST_MAIN(TestAwaitableDialog)
#include "tst_awaitable_dialog.moc"
