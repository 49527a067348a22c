// The settings page in the real shell over a running system (its HTTP server on a loopback port) with
// 20 active orders, the page's keys all but a few set away from their defaults and 200 keys of no
// service beside them in the preference store. The public-address look-up is
// off, so nothing leaves the machine.
//   a. From the settings button until the page has loaded and painted the frame after it (20 runs;
//      each run leaves the page again, which saves).
//   b. From the save button until the page's message (30 runs).
//   c. 20 steps of the delivery-wait slider back to back, each stored at once: until the 20th message.
//   d. 20 characters typed into the technician area's "Screen Title", each keystroke a complete save:
//      until the 20th message, and whether the last text is the one stored.
// (b), (c) and (d) also give the event loop's longest stall meanwhile.
#include "app/kordal_main_app.h"
#include "app/running_system.h"
#include "bench_http.h"
#include "controllers/main_controller.h"
#include "database/database_service.h"
#include "event_loop_timing.h"
#include "preferences/preference_store.h"
#include "run_until.h"
#include "running_shell.h"
#include "screens/settings/settings_page_environment.h"
#include "screens/settings/settings_screen.h"
#include "settings/display_settings_service.h"
#include "settings/screen_settings_service.h"
#include "settings/technician_access_code.h"
#include "support/temporary_home.h"
#include "utils/date_time.h"
#include "widgets/kit/motion.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QSlider>
#include <QTabBar>

#include <QCoroFuture>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int activeOrders = 20;
constexpr int otherKeys = 200;
constexpr int openings = 20;
constexpr int saves = 30;
constexpr int sliderSteps = 20;
constexpr int typedCharacters = 20;

// Keys left as they are: the server's port and scheme and the request check would cut the bench's own
// connections off, and two keys take one of a few names this bench does not pick from.
const QStringList keptKeys{u"api_port"_s, u"use_https"_s, u"api_server_auth_enabled"_s, u"sms_provider"_s,
                           u"status_mode"_s};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A value other than the key's default that the program can live with: addresses on the loopback.
SettingValue otherThanDefault(const SettingKey &key) {
    static const QHash<QString, SettingValue> chosen{
        {u"grid_columns"_s, 5},
        {u"row_height"_s, 150.0},
        {u"app_theme"_s, u"israeliNature"_s},
        {u"label_printer_profile"_s, u"epson"_s},
        {u"default_customer_notification_mode"_s, u"in_progress"_s},
    };
    if (chosen.contains(key.name))
        return chosen.value(key.name);
    switch (key.type) {
    case SettingType::Bool:
        return key.defaultValue ? !std::get<bool>(*key.defaultValue) : true;
    case SettingType::Int:
        return key.defaultValue ? std::get<int>(*key.defaultValue) + 1 : 1234;
    case SettingType::Double:
        return std::get<double>(key.defaultValue.value_or(0.0)) + 2;
    case SettingType::String:
        if (key.name.endsWith(u"_url"_s))
            return u"http://127.0.0.1:9/"_s + key.name;
        if (key.name.endsWith(u"_ip"_s))
            return u"127.0.0.1"_s;
        return u"bench "_s + key.name;
    case SettingType::StringList:
        return QStringList{u"bench"_s, key.name};
    }
    return {};
}

QList<SettingChange> changesOf(const QList<SettingKey> &keys) {
    QList<SettingChange> changes;
    for (const SettingKey &key : keys) {
        if (!keptKeys.contains(key.name))
            changes.append({key.name, otherThanDefault(key)});
    }
    return changes;
}

// Gives how many of the page's keys it set.
QCoro::Task<qsizetype> storeSettings() {
    const auto database = std::make_shared<DatabaseService>();
    DisplaySettingsService display;
    ScreenSettingsService screen;
    co_await display.initialize(database.get());
    co_await screen.initialize(database.get());
    const QList<SettingChange> displayChanges = changesOf(displaySettingKeys());
    const QList<SettingChange> screenChanges = changesOf(screenSettingKeys());
    co_await display.setMany(displayChanges);
    co_await screen.setMany(screenChanges);
    for (int number = 0; number < otherKeys; ++number) {
        const QString name = u"bench_other_key_%1"_s.arg(number);
        const QString value = u"value %1"_s.arg(number);
        co_await PreferenceStore::instance().setString(name, value);
    }
    co_return displayChanges.size() + screenChanges.size();
}

void postActiveOrders(quint16 port, MainController *controller) {
    std::thread client([port] {
        BlockingHttpClient http(port);
        for (int number = 1; number <= activeOrders; ++number) {
            if (http.request("POST", "/api/orders", benchOrderBody(number)) != 201)
                std::fprintf(stderr, "order %d was not stored\n", number);
        }
    });
    while (
        !runUntil([&] { return controller->orders().size() >= activeOrders; }, std::chrono::milliseconds(50)))
        ;
    client.join();
}

// The messages the page asks the shell to show, with the time of each.
struct Messages {
    std::vector<Clock::time_point> times;
    QString last;

    void watch(SettingsScreen *page) {
        QObject::connect(page, &SettingsScreen::transientMessageRequested, page, [this](const QString &text) {
            times.push_back(Clock::now());
            last = text;
        });
    }
};

QCoro::Task<> waitForMessages(const Messages &messages, size_t count) {
    while (messages.times.size() < count)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

// Opens the page and gives it with the time until the frame after its load has painted.
std::pair<SettingsScreen *, double> openPage(KordalMainApp &shell) {
    auto *button = shell.findChild<QAbstractButton *>(u"settings_button"_s);
    const Clock::time_point started = Clock::now();
    button->click();
    auto *page = shell.findChild<SettingsScreen *>();
    std::optional<Clock::time_point> painted;
    runUntil([page] { return page->isLoaded(); }, std::chrono::seconds(10));
    afterNextFrame(page, [&painted] { painted = Clock::now(); });
    page->update();
    runUntil([&painted] { return painted.has_value(); }, std::chrono::seconds(10));
    return {page, painted ? millisecondsBetween(started, *painted) : -1};
}

void leavePage(SettingsScreen *page) {
    const QPointer<SettingsScreen> open(page);
    bool finished = false;
    QObject::connect(page, &SettingsScreen::finished, page, [&finished] { finished = true; });
    page->requestBack();
    runUntil([&] { return finished || !open; }, std::chrono::seconds(10));
    QCoreApplication::processEvents();
}

// One key press with its character, as a keyboard gives it to the focused field.
void typeCharacter(QWidget *field, QChar character) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
    QApplication::sendEvent(field, &press);
}

// The technician tab unlocked with the code in force, its Integrations sub-tab shown.
QLineEdit *unlockedScreenTitle(SettingsScreen *page) {
    page->findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::technicianTab);
    auto *code = page->findChild<QLineEdit *>(u"technician_code"_s);
    for (const QChar character : TechnicianAccessCode::defaultCode)
        typeCharacter(code, character);
    page->findChild<QAbstractButton *>(u"technician_unlock"_s)->click();
    page->findChild<QTabBar *>(u"technician_sub_tabs"_s)->setCurrentIndex(1);
    auto *title = page->findChild<QLineEdit *>(u"settings_field_main_screen_title"_s);
    title->setFocus();
    title->selectAll();
    return title;
}

} // namespace

int main(int argc, char *argv[]) {
    const ProgramBenchApplication app(argc, argv);
    SettingsPageEnvironment::current().ipEchoUrl = QUrl();

    QCoro::waitFor(PreferenceStore::instance().setString(u"last_update_check"_s,
                                                         DateTime::currentLocal().toIsoString()));
    const qsizetype changedKeys = QCoro::waitFor(storeSettings());
    RunningShell running;
    RunningSystem &system = running.system;
    KordalMainApp &shell = running.shell;
    postActiveOrders(system.apiServer()->listeningPort(), system.mainController());

    std::vector<double> openingMs;
    for (int run = 0; run < openings; ++run) {
        const auto [page, ms] = openPage(shell);
        openingMs.push_back(ms);
        leavePage(page);
    }

    SettingsScreen *const page = openPage(shell).first;
    Messages messages;
    messages.watch(page);
    auto *save = page->findChild<QAbstractButton *>(u"settings_save"_s);
    std::vector<double> saveMs;
    double saveStall = 0;
    for (int run = 0; run < saves; ++run) {
        const Clock::time_point clicked = Clock::now();
        const StallTiming timing = timedWithStall([&]() -> QCoro::Task<> {
            save->click();
            co_await waitForMessages(messages, messages.times.size() + 1);
        });
        saveMs.push_back(millisecondsBetween(clicked, messages.times.back()));
        saveStall = std::max(saveStall, timing.longestStallMs);
    }
    const QString saveMessage = messages.last;

    auto *slider =
        page->findChild<QWidget *>(u"settings_slider_max_delivery_wait_minutes"_s)->findChild<QSlider *>();
    const int firstValue = slider->value();
    const size_t before = messages.times.size();
    const Clock::time_point stepped = Clock::now();
    const StallTiming sliding = timedWithStall([&]() -> QCoro::Task<> {
        for (int step = 0; step < sliderSteps; ++step)
            slider->setValue(step % 2 == 0 ? firstValue + 1 : firstValue);
        co_await waitForMessages(messages, before + sliderSteps);
    });
    const double slidingMs = millisecondsBetween(stepped, messages.times.back());
    const size_t slidingMessages = messages.times.size() - before;

    QLineEdit *const title = unlockedScreenTitle(page);
    const QString typed = u"Kitchen line number 2"_s.left(typedCharacters);
    const size_t beforeTyping = messages.times.size();
    const Clock::time_point typingStarted = Clock::now();
    const StallTiming typing = timedWithStall([&]() -> QCoro::Task<> {
        for (const QChar character : typed)
            typeCharacter(title, character);
        co_await waitForMessages(messages, beforeTyping + typedCharacters);
    });
    const double typingMs = millisecondsBetween(typingStarted, messages.times.back());
    const bool lastStored = PreferenceStore::instance().getString(u"main_screen_title"_s) == typed;

    std::printf("%d active orders, %lld of the page's keys away from their defaults, %d other keys\n",
                activeOrders, static_cast<long long>(changedKeys), otherKeys);
    std::printf("a. settings button -> loaded and painted: median %.1f ms, worst %.1f ms (%d runs)\n",
                median(openingMs), *std::max_element(openingMs.begin(), openingMs.end()), openings);
    std::printf("b. save button -> message \"%s\": median %.1f ms, worst %.1f ms (%d runs); longest stall "
                "%.1f ms\n",
                qPrintable(saveMessage), median(saveMs), *std::max_element(saveMs.begin(), saveMs.end()),
                saves, saveStall);
    std::printf("c. %d slider steps back to back -> %zu messages in %.1f ms; longest stall %.1f ms\n",
                sliderSteps, slidingMessages, slidingMs, sliding.longestStallMs);
    std::printf("d. %d characters typed into Screen Title -> %zu messages in %.1f ms, last text stored: %s; "
                "longest stall %.1f ms\n",
                typedCharacters, messages.times.size() - beforeTyping, typingMs, lastStored ? "yes" : "no",
                typing.longestStallMs);
    std::printf(
        "targets: a under 200 ms; b under 50 ms; c and d 20 messages within 1000 ms; stalls under 30 ms\n");
    return 0;
}
