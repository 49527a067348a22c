/*
 * Pins the two themes to their tables of colours, opacities and radii, then follows them to where
 * they take effect. The looks are first compared as plain values, next through AppTheme's wrapping
 * and its application-wide palette and style sheet, and last through a ThemedHost that switches
 * between them. Because palette and sheet belong to the application, cleanup() resets both between
 * tests.
 */
#include "support/test_main.h"
#include "theme/app_theme.h"
#include "theme/israeli_nature_landscape.h"
#include "theme/theme_background.h"
#include "theme/theme_look.h"
#include "theme/themed_host.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestThemeData : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void hiTechMatchesItsTable();
    void israeliNatureMatchesItsTable();
    void keepsGeneratedRolesThatAreNotListed();
    void buildsANewThemeOnEveryCall();
    void hiTechWrapperIsTheChildItself();
    void israeliNatureWrapsInTheFillUnderTheLandscape();
    void appliesPaletteAndStyleSheet();
    void switchingBackRemovesTheBackground();
    void aSwitchRestylesADeepWidgetTwice();
};

// QTest calls this after each test function, also after a failed one, so no test starts with the
// palette or sheet of the one before.
void TestThemeData::cleanup() {
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

void TestThemeData::hiTechMatchesItsTable() {
    const ThemeLook look = AppTheme::buildHiTechTheme();
    const QColor white(Qt::white);
    QCOMPARE(look.scheme.primary, QColor(0x1677FF));
    QCOMPARE(look.scheme.secondary, QColor(0x5AC8FA));
    QCOMPARE(look.scheme.surface, QColor(0xF4F7FB));
    QCOMPARE(look.pageBackground, QColor(0xF4F7FB));
    // An invalid fill means that this theme has no layer below the pages, in line with
    // hiTechWrapperIsTheChildItself().
    QVERIFY(!look.backgroundFill.isValid());
    // The extra parentheses keep the commas inside the braces from being read as further arguments
    // of the QCOMPARE macro.
    QCOMPARE(look.appBar, (ThemeLook::Surface{withOpacity(white, 88), QColor(0x0F172A), 22}));
    QCOMPARE(look.card, (ThemeLook::Card{withOpacity(white, 84), withOpacity(QColor(0x0F172A), 8),
                                         withOpacity(white, 80), 24}));
    QCOMPARE(look.dialog.background, withOpacity(white, 94));
    QCOMPARE(look.dialog.radius, 28);
    QCOMPARE(look.textField,
             (ThemeLook::TextField{withOpacity(white, 88), 20, withOpacity(look.scheme.outlineVariant, 45),
                                   QColor(0x1677FF), 1.4}));
    QCOMPARE(look.toast, (ThemeLook::Surface{QColor(0x0F172A), white, 18}));
    QCOMPARE(look.menu.background, withOpacity(white, 96));
    QCOMPARE(look.menu.radius, 18);
    QCOMPARE(look.switches, (ThemeLook::Switch{white, look.scheme.outline, QColor(0x1677FF),
                                               look.scheme.surfaceContainerHighest}));
    // Opacity is given in percent: 88 % of 255 is 224.4, stored as 224.
    QCOMPARE(withOpacity(white, 88).alpha(), 224);
}

void TestThemeData::israeliNatureMatchesItsTable() {
    const ThemeLook look = AppTheme::buildIsraeliNatureTheme();
    const QColor paper(0xFFFBF3);
    QCOMPARE(look.scheme.primary, QColor(0x5F7F2A));
    QCOMPARE(look.scheme.secondary, QColor(0x4A90A4));
    QCOMPARE(look.scheme.tertiary, QColor(0xC97B36));
    QCOMPARE(look.scheme.surface, QColor(0xF7F1E3));
    // The pages are fully transparent here and the opaque fill is a separate value, so that the
    // layers below can show through.
    QCOMPARE(look.pageBackground.alpha(), 0);
    QCOMPARE(look.backgroundFill, QColor(0xF6F1E7));
    QCOMPARE(look.appBar.background, QColor(0xF1E8D8));
    QCOMPARE(look.appBar.foreground, QColor(0x2E3A1F));
    QCOMPARE(look.card, (ThemeLook::Card{paper, withOpacity(QColor(0x6A5A43), 8),
                                         withOpacity(QColor(0xD7C7A9), 80), 22}));
    QCOMPARE(look.dialog.background, paper);
    QCOMPARE(look.dialog.radius, 24);
    QCOMPARE(look.textField,
             (ThemeLook::TextField{paper, 18, withOpacity(QColor(0xD7C7A9), 90), QColor(0x5F7F2A), 1.4}));
    QCOMPARE(look.toast, (ThemeLook::Surface{QColor(0x3E4F26), QColor(Qt::white), 18}));
    QCOMPARE(look.menu.background, paper);
    QCOMPARE(look.switches.trackOn, QColor(0x5F7F2A));
    QCOMPARE(look.switches.trackOff, QColor(0xD6CEBF));
}

// Roles without an entry in a theme's table must keep the value generated from the seed. The
// israeliNature table sets its own tertiary, so other roles are sampled for that theme.
void TestThemeData::keepsGeneratedRolesThatAreNotListed() {
    // Tonal-spot roles of the seeds, from the published colour utilities.
    QCOMPARE(AppTheme::buildHiTechTheme().scheme.tertiary, QColor(0x725573));
    QCOMPARE(AppTheme::buildHiTechTheme().scheme.outlineVariant, QColor(0xc5c6d0));
    QCOMPARE(AppTheme::buildIsraeliNatureTheme().scheme.primaryContainer, QColor(0xd2ec9f));
    QCOMPARE(AppTheme::buildIsraeliNatureTheme().scheme.outline, QColor(0x76786b));
}

void TestThemeData::buildsANewThemeOnEveryCall() {
    ThemeData first = AppTheme::themeData(AppThemeKey::israeliNature);
    // Changes the first result: if calls shared one object, the second would come back with radius
    // 0 instead of 22.
    first.look.card.radius = 0;
    const ThemeData second = AppTheme::themeData(AppThemeKey::israeliNature);
    QCOMPARE(second.look.card.radius, 22);
    QCOMPARE(second.look.key, AppThemeKey::israeliNature);
    QCOMPARE(AppTheme::themeData(AppThemeKey::hiTech).look, AppTheme::buildHiTechTheme());
}

// With hiTech no widget is created, so the result is the caller's own pointer and must not be
// deleted as a separate wrapper. That is also why the child can live on the stack here.
void TestThemeData::hiTechWrapperIsTheChildItself() {
    QWidget child;
    QCOMPARE(AppTheme::wrapWithBackground(&child, AppThemeKey::hiTech), &child);
}

// The plain fill is the bottom layer: it shows where the landscape above it is taken away.
void TestThemeData::israeliNatureWrapsInTheFillUnderTheLandscape() {
    // On the heap, because the wrapper becomes its parent and deletes it.
    auto *child = new QWidget;
    std::unique_ptr<QWidget> wrapper(AppTheme::wrapWithBackground(child, AppThemeKey::israeliNature));
    QCOMPARE(child->parentWidget(), wrapper.get());
    wrapper->resize(400, 300);
    const QImage landscape = wrapper->grab().toImage();
    // Column 8 of 400 in the top row is sky, well away from the sun and the other elements.
    QCOMPARE(landscape.pixelColor(8, 0), QColor(0xAEE1F9));
    // The cast holds for israeliNature alone, where the wrapper is a ThemeBackground. Once the
    // landscape is hidden, the middle of the 400×300 widget shows the bare fill.
    static_cast<ThemeBackground *>(wrapper.get())->landscape()->hide();
    const QImage fill = wrapper->grab().toImage();
    QCOMPARE(fill.pixelColor(200, 150), QColor(0xF6F1E7));
}

void TestThemeData::appliesPaletteAndStyleSheet() {
    AppTheme::apply(AppTheme::themeData(AppThemeKey::israeliNature));
    QCOMPARE(QApplication::palette().color(QPalette::Window).alpha(), 0);
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(0x5F7F2A));
    // The toast colour 0x3E4F26 written in decimal: 0x3E is 62, 0x4F is 79 and 0x26 is 38, with
    // full alpha.
    QVERIFY(qApp->styleSheet().contains(u"#toast { background: rgba(62, 79, 38, 255)"_s));
    QVERIFY(qApp->styleSheet().contains(u"QScrollArea"_s));
    AppTheme::apply(AppTheme::themeData(AppThemeKey::hiTech));
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xF4F7FB));
    // The QScrollArea rule belongs to israeliNature, so its absence shows that the new sheet
    // replaces the old one and is not appended to it.
    QVERIFY(!qApp->styleSheet().contains(u"QScrollArea"_s));
}

// The pages stay the host's child under both themes; the background lies under them.
void TestThemeData::switchingBackRemovesTheBackground() {
    auto *pages = new QWidget;
    pages->setObjectName(u"pages"_s);
    ThemedHost host(pages);
    host.resize(200, 100);
    host.applyTheme(AppThemeKey::hiTech);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(host.background(), nullptr);
    host.applyTheme(AppThemeKey::israeliNature);
    ThemeBackground *background = host.background();
    QVERIFY(background);
    QCOMPARE(pages->parentWidget(), &host);
    QCOMPARE(background->parentWidget(), &host);
    // Siblings are painted in list order, so the smaller index puts the background under the
    // pages.
    QVERIFY(host.children().indexOf(background) < host.children().indexOf(pages));
    // The pages and the background are siblings, and the background may get its size a little
    // later, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(background->geometry(), host.rect(), 2000);
    QCOMPARE(pages->geometry(), host.rect());
    QVERIFY(host.findChild<QWidget *>(u"theme_cross_fade"_s));
    // Switches back without waiting for the cross-fade. The background must be gone as soon as the
    // call returns, while the fade widget has up to two seconds to finish and disappear.
    host.applyTheme(AppThemeKey::hiTech);
    QCOMPARE(host.background(), nullptr);
    QCOMPARE(pages->parentWidget(), &host);
    QVERIFY(!host.findChild<ThemeBackground *>());
    QTRY_VERIFY_WITH_TIMEOUT(!host.findChild<QWidget *>(u"theme_cross_fade"_s), 2000);
}

namespace {

// Counts the style changes a widget is told of.
class StyleChangeCounter : public QObject {
public:
    int count = 0;

protected:
    // Returns false so that the event still reaches the widget; the filter counts and changes
    // nothing.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

} // namespace

// A switch restyles each widget on the pages twice (the old sheet off, the new one on), however deep it
// lies: replacing one sheet by another restyles a widget once for every widget above it as well.
void TestThemeData::aSwitchRestylesADeepWidgetTwice() {
    auto *pages = new QWidget;
    QWidget *parent = pages;
    // Puts the watched widget nine levels down: the host, the pages and seven nested widgets lie
    // above it. A restyle per ancestor would therefore push the count far above 2.
    for (int level = 0; level < 8; ++level)
        parent = new QWidget(parent);
    QWidget *deep = parent;
    ThemedHost host(pages);
    host.resize(200, 100);
    host.applyTheme(AppThemeKey::hiTech);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    StyleChangeCounter counter;
    // Installed after the first theme and the exposure, so their style changes are not counted.
    // The counter is destroyed before the host, and Qt drops a filter object that has been
    // destroyed.
    deep->installEventFilter(&counter);
    for (const AppThemeKey key : {AppThemeKey::israeliNature, AppThemeKey::hiTech}) {
        // Starting again from zero checks each direction by itself, as adding a background and
        // removing it could cost differently.
        counter.count = 0;
        host.applyTheme(key);
        QCOMPARE(counter.count, 2);
    }
}

KORDAL_TEST_MAIN(TestThemeData)
#include "tst_theme_data.moc"
