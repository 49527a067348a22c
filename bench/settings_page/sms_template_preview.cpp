// The SMS template page's preview under typing: a stored template of 2 000 characters with every
// placeholder in it, and 200 keystrokes at its end. Each keystroke is timed from the key until the
// preview shows the edit, its layout done. Five runs, each on a page opened anew.
#include "database/database_service.h"
#include "run_until.h"
#include "running_shell.h"
#include "screens/sms_template_screen.h"
#include "settings/screen_settings_service.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int templateLength = 2000;
constexpr int keystrokes = 200;
constexpr int runs = 5;

// Whole pieces are added until the text reaches the length, then the surplus is cut, so it holds
// exactly templateLength characters wherever in a piece the cut falls.
QString longTemplate() {
    const QString piece =
        u"הזמנה {{order_id}} ({{ruk_number}}) מסניף {{branch_name}} מוכנה ב-{{pickup_time}}, "
        "{{customer_name}}. "_s;
    QString text;
    while (text.size() < templateLength)
        text += piece;
    text.truncate(templateLength);
    return text;
}

void finish(QCoro::Task<> task) {
    bool done = false;
    // The task and the flag are parameters, not captures: parameters live in the coroutine's own
    // frame, while the closure is gone once this statement ends.
    auto wait = [](QCoro::Task<> work, bool *flag) -> QCoro::Task<> {
        co_await std::move(work);
        *flag = true;
    }(std::move(task), &done);
    runUntil([&done] { return done; }, std::chrono::seconds(10));
}

// Takes a copy, so the caller's values keep their order. With an even count it gives the upper of
// the two middle values: index 100 of 200. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    const auto database = std::make_shared<DatabaseService>();
    const auto settings = std::make_shared<ScreenSettingsService>();
    finish(settings->initialize(database.get()));
    finish(settings->setSmsTemplate(longTemplate()));

    std::vector<double> all;
    std::vector<double> runMedians;
    std::vector<double> runMaxima;
    for (int run = 0; run < runs; ++run) {
        SmsTemplateScreen page(settings);
        page.resize(1280, 800);
        page.show();
        runUntil([&page] { return !page.isLoading(); }, std::chrono::seconds(10));
        auto *field = page.findChild<QPlainTextEdit *>(u"sms_template_text"_s);
        auto *preview = page.findChild<QWidget *>(u"sms_template_preview_text"_s);
        field->setFocus();
        // The x's have to land behind the whole template, since the wait below looks at how the
        // preview's text ends.
        field->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        std::vector<double> times;
        for (int key = 0; key < keystrokes; ++key) {
            // One x more than before this key: "xxx" for key 2. The preview still showing "xx"
            // does not match, so an earlier state cannot end the wait. Built before the clock
            // starts, to stay out of the figure.
            const QString expected = QString(key + 1, u'x');
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(field, Qt::Key_X, Qt::NoModifier);
            // Delivers the pending layout requests at once, so that layout work counts towards
            // this keystroke.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A keystroke that never shows up ends the wait after a second and enters the figures
            // at about 1000 ms.
            runUntil([&] { return preview->accessibleName().endsWith(expected); }, std::chrono::seconds(1));
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            // Painting is outside the figure, as it is outside the edit.
            QCoreApplication::processEvents();
        }
        all.insert(all.end(), times.begin(), times.end());
        runMedians.push_back(median(times));
        runMaxima.push_back(*std::max_element(times.begin(), times.end()));
        std::printf("run %d: median %.3f ms, max %.3f ms\n", run + 1, runMedians.back(), runMaxima.back());
    }
    // The overall median is taken over the 1000 pooled keystrokes, not over the five runs'
    // medians, which give only the range in brackets.
    std::printf(
        "b. %d keystrokes into a %d-character template, until the preview holds each: median %.3f ms "
        "(runs' medians from %.3f to %.3f), max %.3f ms (%d runs; target median under 2 ms, max 8 ms)\n",
        keystrokes, templateLength, median(all), *std::min_element(runMedians.begin(), runMedians.end()),
        *std::max_element(runMedians.begin(), runMedians.end()),
        *std::max_element(runMaxima.begin(), runMaxima.end()), runs);
    return 0;
}
