// The main screen's states and layouts: loading, empty, conversion error, the grid in its layouts,
// the header's counters, the language menu and the other languages. Each scenario
// starts from an empty orders database and its own settings.

#include "controllers/main_controller.h"
#include "database/database_service.h"
#include "main_window_setup.h"
#include "services/routing/item_printer_names.h"
#include "shot_scenario.h"
#include "support/order_samples.h"
#include "utils/app_clock.h"
#include "utils/date_time.h"
#include "utils/json_helpers.h"
#include "utils/kordal_error.h"
#include "utils/paths.h"
#include "widgets/orders_grid.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

using MainWindowSetup::Settings;

// An order of two to four lines, created a few minutes before the fixed clock.
QByteArray generatedOrder(int number) {
    static const QStringList dishes{u"שניצל"_s, u"סלט ירקות"_s, u"פלאפל"_s,
                                    u"חומוס"_s, u"שקשוקה"_s,    u"פסטה"_s};
    Json lines = Json::array();
    for (int line = 0; line < 2 + number % 3; ++line)
        lines.push_back({{"_id", toJson(QString::number(300 + line))},
                         {"name", toJson(dishes.at((number + line) % dishes.size()))},
                         {"quantity", 1 + line % 2},
                         {"selected_price", 32 + line * 6},
                         {"itemNumber", line + 1}});
    const QString id = QString::number(2000 + number);
    const Json order = {
        {"invoice_id", toJson(u"inv-"_s + id)},
        {"order_id", toJson(id)},
        {"customer_name", toJson(u"לקוח "_s + QString::number(number))},
        {"method", number % 2 ? "delivery" : "takeaway"},
        {"order", lines},
        {"addedAt", toJson(u"2026-03-05T12:%1:00.000"_s.arg(number % 30, 2, 10, QLatin1Char('0')))}};
    return dumpJson(order);
}

QList<QByteArray> generatedOrders(int count) {
    QList<QByteArray> bodies;
    for (int number = 1; number <= count; ++number)
        bodies.append(generatedOrder(number));
    return bodies;
}

void rebuild(KordalMainApp &shell) {
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(shell.mainScreen(), &change);
}

QCoro::Task<std::unique_ptr<KordalMainApp>> shellWithOrders(Settings settings, QList<QByteArray> orders) {
    co_await MainWindowSetup::resetWorld(std::move(settings));
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    shell->resize(shotSize);
    const quint16 port = MainWindowSetup::systemOf(*shell).apiServer()->listeningPort();
    for (const QByteArray &body : orders)
        MainWindowSetup::postOrder(port, body);
    if (!orders.isEmpty())
        co_await MainWindowSetup::waitForOrders(*shell, std::min<qsizetype>(orders.size(), 20));
    rebuild(*shell);
    co_return std::move(shell);
}

OrdersGrid *gridOf(const KordalMainApp &shell) {
    auto *grid = shell.findChild<OrdersGrid *>(u"orders_grid"_s);
    if (!grid)
        throw KordalError(u"the grid is missing"_s);
    return grid;
}

// The SQLite worker is held busy for a while, so start-up is still waiting for the orders database when
// the picture is taken.
QCoro::Task<std::unique_ptr<QWidget>> loading() {
    co_await MainWindowSetup::resetWorld(Settings());
    co_await MainWindowSetup::stallTheDatabase();
    co_return MainWindowSetup::shell();
}

// While it lives the orders database cannot be opened: its folder is moved aside and a plain file takes
// its name. A closed database would not do, since any later use (the translation sync's first pass
// among them) opens it again. Made while no connection is open.
class UnopenableOrdersDatabase : public QObject {
public:
    UnopenableOrdersDatabase() {
        if (!QDir().rename(_folder, _aside))
            throw KordalError(u"cannot move the orders folder aside"_s);
        QFile blocker(_folder);
        if (!blocker.open(QIODevice::WriteOnly))
            throw KordalError(u"cannot block the orders folder"_s);
    }

    ~UnopenableOrdersDatabase() override {
        QFile::remove(_folder);
        QDir().rename(_aside, _folder);
    }

private:
    const QString _folder = Paths::join(Paths::documents(), {u"ruk_orders_central"_s});
    const QString _aside = _folder + u"_aside"_s;
};

// The window keeps the database unopenable until it goes, so no health check can see it healthy while
// the picture is taken.
QCoro::Task<std::unique_ptr<QWidget>> emptyUnhealthy() {
    co_await MainWindowSetup::resetWorld(Settings());
    auto unopenable = std::make_unique<UnopenableOrdersDatabase>();
    std::unique_ptr<KordalMainApp> shell = co_await MainWindowSetup::startedShell();
    if (shell->mainScreen()->isDbHealthy())
        throw KordalError(u"the health check saw a database that cannot be opened"_s);
    unopenable.release()->setParent(shell.get());
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> conversionError() {
    const QList<QByteArray> oneOrder = MainWindowSetup::fixtureOrders().mid(0, 1);
    std::unique_ptr<KordalMainApp> shell = co_await shellWithOrders(Settings(), oneOrder);
    const auto dbService = std::make_shared<DatabaseService>();
    // Named before the await: g++ 12 cannot take an initializer list inside a co_await expression.
    const QList<SqlValue> unreadable{SqlValue(u"{\"mandatory_questions\": \"x\"}"_s)};
    co_await queryOrdersDatabase(dbService, u"UPDATE items SET metadata = ?"_s, unreadable);
    co_await MainWindowSetup::systemOf(*shell).mainController()->loadOrders();
    // A ticket that cannot be converted counts in neither counter from the next rebuild on.
    rebuild(*shell);
    co_return std::move(shell);
}

QCoro::Task<std::unique_ptr<QWidget>> twentyScrolled() {
    // Named before the await: g++ 12 cannot take an initializer list inside a co_await expression.
    const Settings settings{{u"grid_columns"_s, 3}, {u"row_height"_s, 260.0}};
    const QList<QByteArray> orders = generatedOrders(20);
    std::unique_ptr<KordalMainApp> shell = co_await shellWithOrders(settings, orders);
    shell->show();
    OrdersGrid *const grid = gridOf(*shell);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    co_return std::move(shell);
}

// The status badge lights for a status screen seen 30 seconds ago; one ticket is ready for pickup.
QCoro::Task<std::unique_ptr<QWidget>> countersWithStatus() {
    const QString recent = DateTime::fromQDateTime(AppClock::currentDateTime().addSecs(-30)).toIsoString();
    const Settings settings{{u"status_screen_last_update"_s, recent}};
    const QList<QByteArray> orders = MainWindowSetup::fixtureOrders();
    std::unique_ptr<KordalMainApp> shell = co_await shellWithOrders(settings, orders);
    MainScreen *const screen = shell->mainScreen();
    if (!screen->isStatusScreenActive()) {
        QSignalSpy status(screen, &MainScreen::statusScreenActiveChanged);
        if (!status.wait(8000))
            throw KordalError(u"the status screen was never seen"_s);
    }
    const RukCardInputs first = gridOf(*shell)->cardInputsAt(0);
    RukOrder ready = first.order;
    ready.isReadyForPickup = true;
    co_await first.callbacks.onReadyForPickup(ready);
    rebuild(*shell);
    co_return std::move(shell);
}

// A popup menu is a window of its own, so it is drawn onto the shell where it opens.
QCoro::Task<std::unique_ptr<QWidget>> languageMenuOpen() {
    const QList<QByteArray> orders = MainWindowSetup::fixtureOrders();
    std::unique_ptr<KordalMainApp> shell = co_await shellWithOrders(Settings(), orders);
    shell->show();
    auto *button = shell->findChild<QToolButton *>(u"language_button"_s);
    QMenu *const menu = button->menu();
    menu->ensurePolished();
    menu->adjustSize();
    auto *drawn = new QLabel(shell.get());
    drawn->setObjectName(u"language_menu_drawn"_s);
    // A grab of a popup that was never shown leaves out its translucent panel, which the window
    // system composes on a real screen: it is laid on white here.
    QPixmap picture(menu->size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, menu->grab());
    painter.end();
    drawn->setPixmap(picture);
    drawn->adjustSize();
    const QPoint below = button->mapTo(shell.get(), QPoint(0, button->height()));
    const int x = shell->layoutDirection() == Qt::RightToLeft ? below.x()
                                                              : below.x() + button->width() - drawn->width();
    drawn->move(std::max(0, x), below.y());
    drawn->show();
    drawn->raise();
    co_return std::move(shell);
}

// The first ticket enlarged over the grid, once its item cards know their printers.
QCoro::Task<std::unique_ptr<QWidget>> enlargedTicket() {
    const QList<QByteArray> orders = MainWindowSetup::fixtureOrders();
    std::unique_ptr<KordalMainApp> shell = co_await shellWithOrders(Settings(), orders);
    const RukCardInputs first = gridOf(*shell)->cardInputsAt(0);
    first.callbacks.onShowEnlarged(first.order);
    if (!QTest::qWaitFor([] { return ItemPrinterNames::runningLookUps() == 0; }, 5000))
        throw KordalError(u"the item cards never had their printers"_s);
    co_return std::move(shell);
}

// The fixtures are read when the scenario runs.
ShotScenario withOrders(const QString &name, Settings settings, bool fixtures = true) {
    return {name, [settings, fixtures]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                const QList<QByteArray> orders =
                    fixtures ? MainWindowSetup::fixtureOrders() : QList<QByteArray>();
                co_return co_await shellWithOrders(settings, orders);
            }};
}

QList<ShotScenario> mainScreenScenarios() {
    return {
        {u"main_screen_loading"_s, loading},
        withOrders(u"main_screen_empty"_s, {}, false),
        {u"main_screen_empty_unhealthy"_s, emptyUnhealthy},
        {u"main_screen_conversion_error"_s, conversionError},
        withOrders(u"main_screen_three_orders"_s, {}),
        {u"main_screen_twenty_orders_scrolled"_s, twentyScrolled},
        withOrders(u"main_screen_full_ticket_layout"_s, {{u"always_show_full_ruk"_s, true}}),
        withOrders(u"main_screen_one_column"_s, {{u"grid_columns"_s, 1}, {u"row_height"_s, 150.0}}),
        {u"main_screen_counters_status"_s, countersWithStatus},
        withOrders(u"main_screen_title_hidden"_s, {{u"main_show_screen_title"_s, false}}),
        {u"main_screen_language_menu"_s, languageMenuOpen},
        withOrders(u"main_screen_english"_s, {{u"app_locale"_s, u"en_US"_s}}),
        withOrders(u"main_screen_arabic"_s, {{u"app_locale"_s, u"ar_SA"_s}}),
        {u"main_screen_enlarged_ticket"_s, enlargedTicket},
    };
}

const bool registered = registerShotScenarios(mainScreenScenarios());

} // namespace
