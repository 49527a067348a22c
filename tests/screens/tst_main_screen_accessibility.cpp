#include "screens/main_screen.h"

#include "screens/main_screen_fixture.h"
#include "support/test_main.h"
#include "widgets/card/item_widgets.h"
#include "widgets/card/ruk_card.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/rich_run_text.h"
#include "widgets/orders_grid.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An intake order of one item with a comment.
QByteArray orderWithComment(const QString &orderId, const QString &itemName, const QString &comment) {
    const Json order = {{"invoice_id", toJson(u"inv-"_s + orderId)},
                        {"order_id", toJson(orderId)},
                        {"order", Json::array({{{"_id", "201"},
                                                {"name", toJson(itemName)},
                                                {"comment", toJson(comment)},
                                                {"quantity", 1},
                                                {"selected_price", 48.9},
                                                {"itemNumber", 1}}})},
                        {"addedAt", "2025-03-01T12:00:00.000"}};
    return dumpJson(order);
}

// What screen readers and UI automation reach from the window: each object's interface by its object.
void walk(QAccessibleInterface *node, QHash<QObject *, QAccessibleInterface *> &reached) {
    if (!node || !node->isValid())
        return;
    if (node->object())
        reached.insert(node->object(), node);
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), reached);
}

// An icon glyph of the symbol font stands in the private use area; it names nothing.
bool readsAsWords(const QString &name) {
    return !name.trimmed().isEmpty() && std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.category() == QChar::Other_PrivateUse;
    });
}

QString shownText(const QWidget *widget) {
    if (const auto *elided = qobject_cast<const ElidedLabel *>(widget))
        return elided->text();
    if (const auto *runs = qobject_cast<const RichRunText *>(widget))
        return runs->plainText();
    return qobject_cast<const QLabel *>(widget)->text();
}

} // namespace

class TestMainScreenAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(_world.start()); }

    void cleanup() { _world.end(); }

    void everyTextAndControlIsNamedAndAnItemPressesAsATap() {
        MainScreenFixture::Source source;
        MainScreen screen(source);
        QVERIFY(source.start());
        QVERIFY(source.addOrder(orderWithComment(u"A1"_s, u"המבורגר"_s, u"בלי בצל"_s)));
        QVERIFY(source.addOrder(orderWithComment(u"A2"_s, u"סלט ירוק"_s, u"רוטב בצד"_s)));
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const auto *grid = screen.findChild<OrdersGrid *>(u"orders_grid"_s);
        QCOMPARE(grid->cardCount(), 2);

        QHash<QObject *, QAccessibleInterface *> reached;
        walk(QAccessible::queryAccessibleInterface(&screen), reached);
        const auto nameOf = [&reached](QObject *object) {
            QAccessibleInterface *node = reached.value(object);
            return node ? node->text(QAccessible::Name) : u"(not reached)"_s;
        };
        QStringList names;
        for (QAccessibleInterface *node : std::as_const(reached))
            names.append(node->text(QAccessible::Name));
        for (const QString &text : {u"המבורגר"_s, u"בלי בצל"_s, u"סלט ירוק"_s, u"רוטב בצד"_s})
            QVERIFY2(std::any_of(names.cbegin(), names.cend(),
                                 [&text](const QString &name) { return name.contains(text); }),
                     qPrintable(text));

        for (int index = 0; index < grid->cardCount(); ++index) {
            RukCard *card = grid->cardAt(index);
            const auto *number = card->findChild<ElidedLabel *>(u"card_invoice_id"_s);
            const auto *activeTime = card->findChild<ElidedLabel *>(u"card_active_time"_s);
            QVERIFY(!number->text().isEmpty());
            QCOMPARE(nameOf(const_cast<ElidedLabel *>(number)), number->text());
            QCOMPARE(nameOf(card), number->text());
            QVERIFY(activeTime->isVisibleTo(card) && !activeTime->text().isEmpty());
            for (QWidget *shown : card->findChildren<QWidget *>()) {
                const bool isText = qobject_cast<ElidedLabel *>(shown) ||
                                    qobject_cast<RichRunText *>(shown) || qobject_cast<QLabel *>(shown);
                if (!isText || !shown->isVisibleTo(&screen) || shownText(shown).isEmpty())
                    continue;
                // A glyph is named by its tooltip's words.
                const bool named = readsAsWords(shownText(shown)) ? nameOf(shown) == shownText(shown)
                                                                  : readsAsWords(nameOf(shown));
                QVERIFY2(named, qPrintable(shown->objectName() + u": "_s + nameOf(shown)));
            }
            auto *item = card->findChild<ItemWidget *>(u"card_item_0"_s);
            QCOMPARE(nameOf(item), item->header()->name()->plainText());
        }
        for (QAbstractButton *control : screen.findChildren<QAbstractButton *>()) {
            if (control->isVisibleTo(&screen))
                QVERIFY2(readsAsWords(nameOf(control)),
                         qPrintable(control->objectName() + u": "_s + nameOf(control)));
        }

        RukCard *second = grid->cardAt(1);
        QVERIFY(!second->currentOrder().items.at(0).isReady);
        QAccessibleInterface *item = reached.value(second->findChild<ItemWidget *>(u"card_item_0"_s));
        QVERIFY(item && item->actionInterface());
        QCOMPARE(item->role(), QAccessible::Button);
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(second->currentOrder().items.at(0).isReady);
        QVERIFY(!grid->cardAt(0)->currentOrder().items.at(0).isReady);
    }

private:
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestMainScreenAccessibility)

#include "tst_main_screen_accessibility.moc"
