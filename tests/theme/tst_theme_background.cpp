/*
 * Drives the israeliNature background through real windows and grabbed images. The window tests
 * build a page with one button, hand it to a ThemeBackground and wait for exposure, because the
 * checks on painting, spawning and input count on a shown window. Creatures are placed by hand at
 * a fixed point of their flight, so nothing depends on the random spawns. The last test goes
 * through ThemedHost instead, to see the layers come and go with the theme. One touch device is
 * shared by the whole run.
 */
#include "theme/theme_background.h"

#include "support/test_main.h"
#include "theme/ambient_creature_flight.h"
#include "theme/israeli_nature_ambient_overlay.h"
#include "theme/israeli_nature_landscape.h"
#include "theme/theme_look.h"
#include "theme/themed_host.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A transparent page with one button, as the pages lie over the israeliNature layers.
struct PageWithButton {
    // Created without a parent. ThemeBackground takes the page among its children and deletes it,
    // and the button goes with the page, so these pointers own nothing and dangle once the
    // background is gone.
    QWidget *page = new QWidget;
    QPushButton *button = new QPushButton(u"Card"_s, page);

    PageWithButton() { button->setGeometry(300, 200, 160, 120); }
};

// A butterfly held half way across, its box over the button.
AmbientCreature butterflyUnder(const QRect &target) {
    // For the button at (300, 200) sized 160×120, QRect::center() gives (379, 259). The path then
    // runs from (155, 241) to (555, 241), and its midpoint (355, 241) lies 24 left of the centre
    // and 18 above it.
    const QPointF centre = target.center();
    return {.id = 1,
            .type = AmbientCreatureType::butterfly,
            .start = QPointF(centre.x() - 24 - 200, centre.y() - 18),
            .end = QPointF(centre.x() - 24 + 200, centre.y() - 18),
            .size = 20,
            .duration = 10s,
            .direction = 1,
            .amplitude = 0};
}

// The point is given as fractions of the image, so it also holds when a grab has more pixels than
// the widget has units. The product is cut down to an int: 0.02 of 1280 is 25.6 and reads column
// 25. A fraction of 1 would lie outside the image.
QColor pixelAt(const QImage &image, QPointF share) {
    return image.pixelColor(int(share.x() * image.width()), int(share.y() * image.height()));
}

// Allows 3 steps per channel for rounding and smoothing in painting: an expected red of 174
// accepts 171 to 177. Alpha is not compared.
bool near(const QColor &actual, const QColor &expected) {
    return std::abs(actual.red() - expected.red()) <= 3 && std::abs(actual.green() - expected.green()) <= 3 &&
           std::abs(actual.blue() - expected.blue()) <= 3;
}

} // namespace

class TestThemeBackground : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and each data row, so the check on the pointer
    // keeps one device for the whole run instead of registering another each time.
    void init() {
        if (!_touchScreen)
            _touchScreen.reset(QTest::createTouchDevice());
    }

    void stacksFillLandscapeAmbientAndPages() {
        PageWithButton pages;
        ThemeBackground background(pages.page, QColor(0xF6F1E7));
        // Qt paints children in list order, later ones on top, so a smaller index means a lower
        // layer.
        const QObjectList children = background.children();
        const auto indexOf = [&children](const QObject *child) { return children.indexOf(child); };
        QVERIFY(indexOf(background.landscape()) < indexOf(background.ambientOverlay()));
        QVERIFY(indexOf(background.ambientOverlay()) < indexOf(pages.page));
        background.resize(900, 600);
        background.show();
        // Qt holds back the resize event of a hidden widget until it is shown, so the sizes of the
        // layers are compared after exposure.
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        for (const QWidget *layer : {static_cast<QWidget *>(background.landscape()),
                                     static_cast<QWidget *>(background.ambientOverlay()), pages.page})
            QCOMPARE(layer->geometry(), background.rect());
        QVERIFY(background.ambientOverlay()->pendingSpawnDelay().has_value());
    }

    // The landscape is painted into its image once per size; repaints above it only copy from it.
    void landscapeIsPaintedOncePerSize() {
        PageWithButton pages;
        ThemeBackground background(pages.page, QColor(0xF6F1E7));
        background.resize(800, 500);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        IsraeliNatureLandscape *landscape = background.landscape();
        // Exposure can be reported before the first paint is done, hence the wait. From here on
        // the count must stay at 1 until the size changes.
        QTRY_COMPARE_WITH_TIMEOUT(landscape->paintedImageCount(), 1, 2000);
        // A creature, a full grab, a button repaint and a moved flight each make the area above
        // the landscape paint again without changing its size. The id 1 set in butterflyUnder() is
        // what flight(1) looks up.
        background.ambientOverlay()->showCreatureAt(butterflyUnder(pages.button->geometry()), 0.5);
        background.grab();
        pages.button->repaint();
        background.ambientOverlay()->flight(1)->holdAt(0.6);
        background.repaint();
        QCOMPARE(landscape->paintedImageCount(), 1);
        background.resize(640, 480);
        // repaint() paints at once, so the new count can be compared without waiting.
        background.repaint();
        QCOMPARE(landscape->paintedImageCount(), 2);
    }

    void landscapeElementsStandWhereTheyBelong_data() {
        QTest::addColumn<QSize>("size");
        // Two sizes with different proportions tell positions that scale with the window from
        // lengths that stay fixed in pixels.
        QTest::newRow("1280×800") << QSize(1280, 800);
        QTest::newRow("1024×600") << QSize(1024, 600);
    }
    void landscapeElementsStandWhereTheyBelong() {
        QFETCH(QSize, size);
        IsraeliNatureLandscape landscape;
        landscape.resize(size);
        // grab() renders a widget that was never shown, so this test needs no window.
        const QImage image = landscape.grab().toImage();
        const double w = size.width();
        const double h = size.height();
        // A plain fraction moves with the window, while a term divided by w or h is a fixed number
        // of pixels from that anchor. The sun's ring is looked for 54 pixels below the centre of
        // the disc: at height 800 that is 128 + 54 = 182, at height 600 it is 96 + 54 = 150.
        const QList<std::tuple<QString, QPointF, QColor>> samples{
            {u"sky at the top"_s, QPointF(0.02, 0.002), QColor(0xAEE1F9)},
            {u"sun's disc"_s, QPointF(0.15, 0.16), QColor(0xFFD166)},
            {u"sun's ring"_s, QPointF(0.15, 0.16 + 54 / h), QColor(0xFFE8A3)},
            {u"ground"_s, QPointF(0.42, 0.97), QColor(0xE7D7A8)},
            {u"house door"_s, QPointF(0.73, 0.63 + 12 / h), QColor(0x8B5A2B)},
            {u"house roof"_s, QPointF(0.73, 0.63 - 30 / h), QColor(0xC97B36)},
            {u"house window"_s, QPointF(0.73 - 16.56 / w, 0.63 - 1.84 / h), QColor(0x9BD3F7)},
            {u"tree foliage"_s, QPointF(0.20 + 2 / w, 0.67 - 88 / h), QColor(0x6B8E23)},
            {u"tree trunk"_s, QPointF(0.20, 0.67 - 20 / h), QColor(0x8B5A2B)},
            {u"first flower's centre"_s, QPointF(0.10, 0.86), QColor(0xFFF59D)},
            {u"first flower's petal"_s, QPointF(0.10 - 7 / w, 0.86), QColor(0xF06292)},
            {u"last flower's petal"_s, QPointF(0.90, 0.84 + 7 / h), QColor(0x26A69A)},
            {u"path"_s, QPointF(0.53, 0.985), QColor(0xD0B480)},
        };
        for (const auto &[name, share, colour] : samples) {
            const QColor actual = pixelAt(image, share);
            // The message carries the sample's name and the colour found, since the loop stops at
            // the first mismatch.
            QVERIFY2(near(actual, colour), qPrintable(name + u": "_s + actual.name()));
        }
    }

    // Neither layer takes a tap: mouse and touch reach the card above a creature, and with no page
    // there the window's point hits no layer at all.
    void tapsReachThePageAboveACreature_data() {
        QTest::addColumn<bool>("touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("touch") << true;
    }
    void tapsReachThePageAboveACreature() {
        QFETCH(bool, touch);
        PageWithButton pages;
        ThemeBackground background(pages.page, QColor(0xF6F1E7));
        background.resize(800, 600);
        background.show();
        QVERIFY(QTest::qWaitForWindowExposed(&background));
        background.ambientOverlay()->showCreatureAt(butterflyUnder(pages.button->geometry()), 0.5);
        // Makes sure the creature really covers the point about to be tapped; otherwise the click
        // would prove nothing.
        QVERIFY(background.ambientOverlay()->flight(1)->paintedBounds().contains(
            QPointF(pages.button->geometry().center())));
        QSignalSpy clicked(pages.button, &QPushButton::clicked);
        // The page fills the background from its origin, so the button's position in the page is
        // also the position in the window.
        const QPoint centre = pages.button->geometry().center();
        if (touch) {
            // Each temporary sequence sends its event when it is destroyed at the end of the
            // statement, so press and release arrive as two touch events. Qt turns a touch that no
            // widget accepts into mouse events, which click the button.
            QTest::touchEvent(&background, _touchScreen.get()).press(0, centre, &background);
            QTest::touchEvent(&background, _touchScreen.get()).release(0, centre, &background);
        } else {
            // Sent to the window and not to the button, so that Qt's own hit testing picks the
            // receiver.
            QTest::mouseClick(background.windowHandle(), Qt::LeftButton, {}, centre);
        }
        QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 2000);
        // With the page hidden the two layers are all that is left at this point, and childAt()
        // passes over widgets that are transparent for mouse events.
        pages.page->hide();
        QCOMPARE(background.childAt(centre), nullptr);
    }

    // Switching away removes both layers, with the pending spawn and the flights; switching back
    // starts a fresh overlay.
    void themeSwitchRemovesAndRecreatesTheLayers() {
        auto *pages = new QWidget;
        ThemedHost host(pages);
        host.resize(800, 600);
        host.applyTheme(AppThemeKey::israeliNature);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A QPointer turns null when its object is deleted, which lets the checks after the switch
        // look at the old overlay without touching freed memory.
        QPointer<IsraeliNatureAmbientOverlay> overlay = host.findChild<IsraeliNatureAmbientOverlay *>();
        QVERIFY(overlay);
        QVERIFY(overlay->pendingSpawnDelay().has_value());
        overlay->spawnNow();
        QCOMPARE(overlay->nextId(), 1);
        // Ids count up from 0, so after one spawn nextId() is 1 and the flight just started is
        // number 0.
        const QPointer<AmbientCreatureFlight> flight = overlay->flight(0);
        QVERIFY(flight);

        host.applyTheme(AppThemeKey::hiTech);
        // No event loop runs between the switch and this check, so the layers have to be deleted
        // before applyTheme() returns; a deferred deletion would fail here.
        QVERIFY(!overlay);
        QVERIFY(!flight);
        QVERIFY(!host.findChild<IsraeliNatureLandscape *>());
        QCOMPARE(host.background(), nullptr);
        QCOMPARE(pages->parentWidget(), &host);

        host.applyTheme(AppThemeKey::israeliNature);
        overlay = host.findChild<IsraeliNatureAmbientOverlay *>();
        QVERIFY(overlay);
        // A counter back at 0 and an empty creature list show a new overlay, not the old one shown
        // again.
        QCOMPARE(overlay->nextId(), 0);
        QVERIFY(overlay->creatures().isEmpty());
        QVERIFY(overlay->pendingSpawnDelay().has_value());
        QVERIFY(host.findChild<IsraeliNatureLandscape *>());
        // The theme is applied to the application and would outlast the host, so the test ends on
        // hiTech.
        AppTheme::apply(AppTheme::themeData(AppThemeKey::hiTech));
    }

private:
    // Qt leaves the device to the test; held here so it goes with the test object.
    std::unique_ptr<QPointingDevice> _touchScreen;
};

KORDAL_TEST_MAIN(TestThemeBackground)
#include "tst_theme_background.moc"
