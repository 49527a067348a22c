#include "screens/main_screen.h"

#include "preferences/preference_store.h"
#include "screens/main_screen_fixture.h"
#include "support/test_main.h"
#include "widgets/app_fonts.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/ruk_card.h"
#include "widgets/kit/tap_area.h"
#include "widgets/orders_grid.h"

#include <QDialog>
#include <QMenu>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The kitchen screen.
constexpr QSize screenSize(1280, 800);

enum class Shown { empty, ticket, phoneDialog, languageMenu };

// An order of three one-line items with a customer, so the card has its phone row.
QByteArray threeItemOrder() {
    Json order = parseJson(MainScreenFixture::orderBody(u"T1"_s));
    order["order"] =
        Json::array({{{"_id", "201"}, {"name", "המבורגר"}, {"quantity", 1}, {"selected_price", 48.9}},
                     {{"_id", "202"}, {"name", "צ'יפס"}, {"quantity", 1}, {"selected_price", 14}},
                     {{"_id", "203"}, {"name", "Lemonade"}, {"quantity", 1}, {"selected_price", 12}}});
    return dumpJson(order);
}

// The main screen alone on the kitchen screen, shown, with its controller started.
struct KitchenScreen {
    MainScreenFixture::Source source;
    MainScreen screen{source};

    [[nodiscard]] bool open() {
        screen.resize(screenSize);
        screen.show();
        return QTest::qWaitForWindowExposed(&screen) && source.start();
    }
};

} // namespace

Q_DECLARE_METATYPE(Shown)

// Every control of the main screen, the ticket card and the phone dialog that a finger is to hit, on
// the 1280 × 800 kitchen screen at the program's own 14-pixel font.
class TestTouchTargets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::install(); }

    void init() {
        QVERIFY(_world.start());
        // A usable label printer gives the card its print button; the customer row its phone button.
        PreferenceStore &preferences = PreferenceStore::instance();
        QVERIFY(awaitOrFail(preferences.setBool(u"label_printer_enabled"_s, true)));
        QVERIFY(awaitOrFail(preferences.setString(u"label_printer_ip"_s, u"127.0.0.1"_s)));
        QVERIFY(awaitOrFail(preferences.setBool(u"show_customer"_s, true)));
    }

    void cleanup() { _world.end(); }

    void controlsAreLargeEnoughForAFinger_data() {
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QString>("name");
        QTest::newRow("settings gear") << Shown::empty << u"settings_button"_s;
        QTest::newRow("language button") << Shown::empty << u"language_button"_s;
        QTest::newRow("refresh of the empty state") << Shown::empty << u"body_refresh_button"_s;
        QTest::newRow("card: enlarge") << Shown::ticket << u"card_enlarge_button"_s;
        QTest::newRow("card: print all") << Shown::ticket << u"card_print_button"_s;
        QTest::newRow("card: edit phone") << Shown::ticket << u"card_edit_phone_button"_s;
        QTest::newRow("phone dialog: save") << Shown::phoneDialog << u"phone_save"_s;
        QTest::newRow("phone dialog: cancel") << Shown::phoneDialog << u"phone_cancel"_s;
        QTest::newRow("language menu: Hebrew") << Shown::languageMenu << u"language_he_IL"_s;
        QTest::newRow("language menu: English") << Shown::languageMenu << u"language_en_US"_s;
        QTest::newRow("language menu: Arabic") << Shown::languageMenu << u"language_ar_SA"_s;
    }

    void controlsAreLargeEnoughForAFinger() {
        QFETCH(Shown, shown);
        QFETCH(QString, name);
        KitchenScreen kitchen;
        QVERIFY(kitchen.open());
        MainScreen &screen = kitchen.screen;
        if (shown != Shown::empty)
            QVERIFY(kitchen.source.addOrder(threeItemOrder()));
        QSize size;
        if (shown == Shown::languageMenu) {
            auto *menu = screen.findChild<QMenu *>(u"language_menu"_s);
            menu->popup(screen.mapToGlobal(QPoint(0, 0)));
            QAction *entry = menu->findChild<QAction *>(name);
            QVERIFY(entry);
            size = menu->actionGeometry(entry).size();
            menu->close();
        } else {
            if (shown == Shown::phoneDialog)
                QTest::mouseClick(screen.findChild<QWidget *>(u"card_edit_phone_button"_s), Qt::LeftButton);
            QWidget *control = screen.findChild<QWidget *>(name);
            QVERIFY(control);
            QVERIFY(control->isVisible());
            size = control->size();
        }
        QVERIFY2(size.width() >= TapArea::minimumSide && size.height() >= TapArea::minimumSide,
                 qPrintable(u"%1 × %2"_s.arg(size.width()).arg(size.height())));
    }

    // The item blocks keep their boxes and the 6 pixels between them, and each block's tap area is its
    // whole row: from the list's edge or the middle of the gap above to the middle of the gap below,
    // across the list's width.
    void itemRowsReachTheirNeighbours() {
        KitchenScreen kitchen;
        QVERIFY(kitchen.open());
        QVERIFY(kitchen.source.addOrder(threeItemOrder()));
        MainScreen &screen = kitchen.screen;
        RukCard *card = screen.findChild<OrdersGrid *>(u"orders_grid"_s)->cardAt(0);
        QVERIFY(QTest::qWaitForWindowExposed(card));
        auto *list = card->findChild<ItemsList *>(u"card_items"_s);
        const QList<ItemWidget *> rows = list->itemWidgets();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first()->geometry().top(), 0);
        QCOMPARE(rows.last()->geometry().bottom(), list->height() - 1);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QRect row = rows[i]->geometry();
            QCOMPARE(row.left(), 0);
            QCOMPARE(row.width(), list->width());
            // A one-line block is drawn as tall as before at the 14-pixel card font.
            QCOMPARE(rows[i]->boxRect().height(), 32);
            if (i == 0)
                continue;
            const QRect above = rows[i - 1]->geometry();
            QCOMPARE(row.top(), above.bottom() + 1);
            const int boxGap = rows[i]->boxRect().translated(row.topLeft()).top() -
                               rows[i - 1]->boxRect().translated(above.topLeft()).bottom() - 1;
            QCOMPARE(boxGap, 6);
        }
    }

private:
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestTouchTargets)
#include "tst_touch_targets.moc"
