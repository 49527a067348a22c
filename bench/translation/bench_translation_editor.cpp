// The translation-file editor over a 10 000-key Hebrew item file: opening until the text is editable,
// 100 typed characters (change detection, character count, a two-letter query's matches, repaint), a
// step to the next of 10 000 matches, a keystroke in the search field, a save of the text as written
// and of an edited one, and the switch to the English file; each with the event loop's longest stall.
// Offscreen, in a temporary HOME and working folder.
#include "arb/arb_document.h"
#include "screens/arb_editor_screen.h"
#include "support/temporary_home.h"
#include "support/temporary_working_directory.h"

#include "event_loop_timing.h"

#include <QApplication>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int keys = 10'000;

QByteArray itemFile(const QString &locale, const QString &text) {
    ArbDocument document;
    document.set(u"@@locale"_s, ArbDocumentCodec::jsonText(locale));
    for (int i = 0; i < keys; ++i)
        document.set(u"item"_s + QString::number(i), ArbDocumentCodec::jsonText(text + QString::number(i)));
    return ArbDocumentCodec::writeIndented(document);
}

struct Figures {
    std::vector<double> times;
    void add(double ms) { times.push_back(ms); }
    double at(double share) {
        std::sort(times.begin(), times.end());
        return times[std::min(times.size() - 1, size_t(share * double(times.size())))];
    }
};

// One synchronous action and the repaint it causes, in milliseconds.
template<typename Action> double timed(QWidget &painted, Action action) {
    QElapsedTimer clock;
    clock.start();
    action();
    painted.repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

void report(const char *what, const StallTiming &timing, const char *target) {
    std::printf("%s: %.1f ms, longest stall %.1f ms (target %s)\n", what, timing.milliseconds,
                timing.longestStallMs, target);
}

StallTiming untilSignal(ArbEditorScreen &page, void (ArbEditorScreen::*signal)(),
                        const std::function<void()> &start) {
    return timedWithStall([&]() -> QCoro::Task<> {
        start();
        co_await qCoro(&page, signal);
    });
}

void benchTyping(ArbEditorScreen &page) {
    auto *editor = page.findChild<QPlainTextEdit *>(u"arb_editor"_s);
    auto *field = page.findChild<QLineEdit *>(u"arb_search"_s);
    field->setText(u"it"_s);
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    editor->moveCursor(QTextCursor::Down);
    Figures typed;
    for (int i = 0; i < 100; ++i)
        typed.add(timed(page, [editor] { QTest::keyClick(editor, Qt::Key_X); }));
    std::printf(
        "typed character (change detection, count, matches of \"it\", repaint), 100 keys: p50 %.1f ms, "
        "p99 %.1f ms, worst %.1f ms (targets p50 < 8, p99 < 16)\n",
        typed.at(0.5), typed.at(0.99), typed.at(1.0));
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    if (page.hasUnsavedChanges())
        std::fprintf(stderr, "deleting the typed characters left the page unsaved\n");
}

void benchSearch(ArbEditorScreen &page) {
    auto *field = page.findChild<QLineEdit *>(u"arb_search"_s);
    auto *next = page.findChild<QWidget *>(u"arb_next"_s);
    field->setText(u"item"_s);
    Figures steps;
    for (int i = 0; i < 50; ++i)
        steps.add(timed(page, [next] { QTest::mouseClick(next, Qt::LeftButton); }));
    std::printf("step to the next of %d matches: median %.1f ms, worst %.1f ms (target < 16)\n", keys,
                steps.at(0.5), steps.at(1.0));
    Figures keystrokes;
    field->setFocus();
    for (int i = 0; i < 25; ++i) {
        keystrokes.add(timed(page, [field] { QTest::keyClick(field, Qt::Key_Backspace); }));
        keystrokes.add(timed(page, [field] { QTest::keyClick(field, Qt::Key_M); }));
    }
    std::printf(
        "search-field keystroke (\"ite\" <-> \"item\", every match found again): median %.1f ms, worst "
        "%.1f ms (target < 16)\n",
        keystrokes.at(0.5), keystrokes.at(1.0));
    field->clear();
}

void benchSaves(ArbEditorScreen &page) {
    auto *save = page.findChild<QPushButton *>(u"arb_unsaved_save"_s);
    report("save of the text as written (no refill)",
           untilSignal(page, &ArbEditorScreen::saveEnded, [save] { save->click(); }), "< 300 ms, stall < 16");
    auto *editor = page.findChild<QPlainTextEdit *>(u"arb_editor"_s);
    // Blank lines above: the written text differs, so the editor is filled again.
    editor->moveCursor(QTextCursor::Start);
    editor->insertPlainText(u"\n\n"_s);
    report("save of an edited text (written anew and refilled)",
           untilSignal(page, &ArbEditorScreen::saveEnded, [save] { save->click(); }), "< 300 ms, stall < 16");
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryHome home;
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kordal"_s);
    TemporaryWorkingDirectory folder;
    const QByteArray hebrew = itemFile(u"he"_s, u"שניצל בצלחת עם צ'יפס וסלט מספר "_s);
    folder.writeFile(u"lib/l10n/items/app_he.arb"_s, hebrew);
    folder.writeFile(u"lib/l10n/items/app_en.arb"_s,
                     itemFile(u"en"_s, u"Schnitzel plate with fries and salad "_s));
    std::printf("Hebrew item file: %d keys, %lld bytes\n", keys, qint64(hebrew.size()));

    std::unique_ptr<ArbEditorScreen> page;
    // The first page of a process sets up its fonts and styles once (in the program the main screen
    // has paid for most of that); the page opened after it is what every later opening costs.
    for (const char *what : {"opening until editable, first page of the process", "opening until editable"}) {
        page.reset();
        report(what, timedWithStall([&]() -> QCoro::Task<> {
                   page = std::make_unique<ArbEditorScreen>();
                   page->resize(1280, 800);
                   page->show();
                   co_await qCoro(page.get(), &ArbEditorScreen::loadEnded);
               }),
               "< 500 ms, stall < 16");
    }
    benchTyping(*page);
    benchSearch(*page);
    benchSaves(*page);
    auto *english = page->findChild<QMenu *>(u"arb_language_menu"_s)->actions().at(1);
    report("switch to the English file",
           untilSignal(*page, &ArbEditorScreen::loadEnded, [english] { english->trigger(); }), "stall < 16");
    return 0;
}
