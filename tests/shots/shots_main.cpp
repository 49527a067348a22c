// The screenshot runner: builds each registered scenario with a fixed clock, time zone, fonts and data,
// and writes one PNG per scenario to <out>/<platform>/<scenario>.png. Fails when a scenario cannot be
// built or its image is a single colour.
//   kordal_shots [--list] [--only NAME] [--out FOLDER]

#include "database/database_service.h"
#include "screens/settings/settings_page_environment.h"
#include "shot_scenario.h"
#include "support/temporary_home.h"
#include "support/translation_work.h"
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "utils/app_clock.h"
#include "utils/app_random.h"
#include "utils/console.h"
#include "utils/kordal_error.h"
#include "widgets/app_fonts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs a task in the event loop, with a deadline; the error text on failure, empty on success.
QString runWithDeadline(QCoro::Task<> task, std::chrono::milliseconds deadline) {
    QEventLoop loop;
    bool finished = false;
    QString failure;
    [](QCoro::Task<> running, QString &failure, bool &finished, QEventLoop &loop) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        finished = true;
        loop.quit();
    }(std::move(task), failure, finished, loop);
    if (!finished) {
        QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!finished)
        failure = u"not done within %1 s"_s.arg(deadline.count() / 1000);
    return failure;
}

QCoro::Task<> build(const ShotScenario &scenario, std::unique_ptr<QWidget> &built) {
    built = co_await scenario.build();
}

// A destroyed main screen closes its database on the SQLite worker, which answers on the event loop; a
// round trip through the same worker lets that close end before the next scenario or the exit.
QCoro::Task<> databaseRoundTrip() {
    DatabaseService service;
    co_await service.database();
    co_await service.close();
}

// The window with every dialog it owns drawn where it stands.
QImage photograph(QWidget &window) {
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    // Dialogs and pop-ups (a dropdown's list) are windows of their own, drawn where they stand.
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (child->isWindow() && child->isVisible())
            painter.drawPixmap(child->geometry().topLeft() - window.geometry().topLeft(), child->grab());
    }
    return image;
}

bool isOneColour(const QImage &image) {
    const QImage flat = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = flat.pixel(0, 0);
    for (int y = 0; y < flat.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(flat.constScanLine(y));
        for (int x = 0; x < flat.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// Shows, settles and photographs one scenario; an empty text on success.
QString shoot(const ShotScenario &scenario, const QDir &folder) {
    std::unique_ptr<QWidget> window;
    if (const QString failure = runWithDeadline(build(scenario, window), std::chrono::seconds(30));
        !failure.isEmpty())
        return failure;
    window->resize(shotSize);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return u"the window was never exposed"_s;
    QCoreApplication::processEvents();
    const QImage image = photograph(*window);
    window.reset();
    if (!waitForTranslationWork())
        return u"the translation work of the closed window did not end"_s;
    if (const QString failure = runWithDeadline(databaseRoundTrip(), std::chrono::seconds(10));
        !failure.isEmpty())
        return u"the database work of the closed window did not end: "_s + failure;
    AppTheme::apply(AppTheme::themeData(AppThemeKey::hiTech));
    if (isOneColour(image))
        return u"the image is one colour"_s;
    const QString path = folder.filePath(scenario.name + u".png"_s);
    if (!image.save(path))
        return u"cannot write "_s + path;
    console(u"shots: wrote "_s + path);
    return {};
}

// Same pictures on every machine: fixed clock, time zone, chance, fonts at 96 DPI.
void fixTheWorld() {
    AppClock::fix(QDateTime(QDate(2026, 3, 5), QTime(12, 34, 56)));
    AppRandom::seed(20260305);
    AppFonts::install();
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_FONT_DPI", "96");
    qputenv("TZ", "Asia/Jerusalem");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TemporaryHome home;
    installConsolePattern();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Kordal"_s);
    // The shots show fixed addresses; nothing asks the machine's public one.
    SettingsPageEnvironment::current().ipEchoUrl = QUrl();
    SettingsPageEnvironment::current().folderOpener = nullptr;

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption list(u"list"_s, u"List the scenarios."_s);
    const QCommandLineOption only(u"only"_s, u"Take only this scenario."_s, u"name"_s);
    const QCommandLineOption out(u"out"_s, u"Folder of the platform folders."_s, u"folder"_s, u"shots"_s);
    parser.addOptions({list, only, out});
    parser.process(app);

    if (parser.isSet(list)) {
        for (const ShotScenario &scenario : shotScenarios())
            std::cout << scenario.name.toStdString() << '\n';
        return 0;
    }
    try {
        fixTheWorld();
    } catch (const KordalError &error) {
        console(u"shots: "_s + error.text());
        return 1;
    }
    QDir folder(parser.value(out));
    folder.mkpath(QGuiApplication::platformName());
    folder.cd(QGuiApplication::platformName());
    int failures = 0;
    int taken = 0;
    for (const ShotScenario &scenario : shotScenarios()) {
        if (parser.isSet(only) && scenario.name != parser.value(only))
            continue;
        ++taken;
        const QString failure = shoot(scenario, folder);
        if (!failure.isEmpty()) {
            console(u"shots: "_s + scenario.name + u" failed: "_s + failure);
            ++failures;
        }
    }
    if (taken == 0) {
        console(u"shots: no scenario named "_s + parser.value(only));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
