/*
 * Checks a settings tab that edits word lists, from its list rules up to what reaches the
 * database. The rule tests call static functions of the model and need no widget. The next ones
 * build the tab alone, feed it copies and count its edit signals. The page test drives a whole
 * settings screen, waits for its signals and then reads the lists back through separate services.
 * Widgets are found by object names built from a list's key, so those names are part of what is
 * tested. A last test covers the legal section.
 */
#include "screens/settings/sections/language_filters_tab.h"

#include "screens/main_screen_fixture.h"
#include "screens/settings/models/language_filters_model.h"
#include "screens/settings/sections/legal_section.h"
#include "screens/settings/sections/word_entry_dialog.h"
#include "screens/settings/settings_screen.h"
#include "support/await_or_fail.h"
#include "support/test_main.h"
#include "widgets/kit/icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The colour lists and the hidden items as another reader of the orders database sees them.
QStringList storedWordList(const QString &key) {
    // The name is taken by value so that the coroutine frame holds its own copy across every
    // suspension.
    const auto read = [](QString name) -> QCoro::Task<QStringList> {
        // New services are built for each read, so the answer can't come from the state the page
        // holds in memory. The database is declared first and therefore outlives the display
        // service that was given its address.
        DatabaseService database;
        DisplaySettingsService display;
        co_await display.initialize(&database);
        if (name == u"red_words"_s)
            co_return co_await display.getRedWords();
        // Every key other than "red_words" ends up here, so a test for another colour needs its
        // own branch above.
        co_return co_await display.getHiddenItemNames();
    };
    // A read that gives no value becomes a list that no test expects. An empty list would let a
    // failed read pass where nothing should be stored.
    return awaitOrFail(read(key)).value_or(QStringList{u"unread"_s});
}

// Looks up the rows by object name, for example "filters_red_words_row". Visibility is judged
// relative to the card, so rows hidden inside it are left out even when the card itself isn't on
// screen. Each row's first label must be the one with the word.
QStringList rowTexts(QWidget *card, const QString &key) {
    QStringList texts;
    for (QWidget *row : card->findChildren<QWidget *>(u"filters_"_s + key + u"_row"_s)) {
        if (row->isVisibleTo(card))
            texts.append(row->findChild<QLabel *>()->text());
    }
    return texts;
}

} // namespace

class TestLanguageFiltersTab : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row as well as every plain test. The hidden item rows
    // depend on that: the first leaves a stored item behind, and the second expects to find none
    // before it leaves the page.
    void init() { QVERIFY(_world.start()); }
    void cleanup() { _world.end(); }

    void addsAndRemovesByTheRules_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("entered");
        // An empty optional means that there is no new list to pass on, which differs from passing
        // on an empty list.
        QTest::addColumn<std::optional<QStringList>>("passed");
        QTest::addColumn<bool>("closes");
        // The entry is trimmed at both ends, tab included, and goes to the end of the list.
        QTest::newRow("blanks around") << QStringList{u"חריף"_s} << u"  בצל \t"_s
                                       << std::optional(QStringList{u"חריף"_s, u"בצל"_s}) << true;
        // The no-break space counts as blank too, so nothing is left after trimming.
        QTest::newRow("blank") << QStringList() << u" \u00a0 "_s << std::optional<QStringList>() << false;
        // Trimming comes before the comparison: the trailing blank doesn't make this a new word.
        // The dialog still closes although no list is passed on.
        QTest::newRow("an exact duplicate")
            << QStringList{u"חריף"_s} << u"חריף "_s << std::optional<QStringList>() << true;
        QTest::newRow("another letter case") << QStringList{u"Spicy"_s} << u"spicy"_s
                                             << std::optional(QStringList{u"Spicy"_s, u"spicy"_s}) << true;
    }

    void addsAndRemovesByTheRules() {
        QFETCH(QStringList, list);
        QFETCH(QString, entered);
        QFETCH(std::optional<QStringList>, passed);
        QFETCH(bool, closes);
        QCOMPARE(LanguageFiltersModel::withAdded(list, entered), passed);
        // The list isn't an argument here, so closing depends on the text alone and a duplicate
        // can't keep the dialog open.
        QCOMPARE(LanguageFiltersModel::closesDialog(entered), closes);
    }

    void removesTheFirstEqualEntry() {
        // One call takes out one entry: of the two equal ones the later stays, and the order of
        // the rest is kept.
        QCOMPARE(LanguageFiltersModel::withRemoved({u"a"_s, u"b"_s, u"a"_s}, u"a"_s),
                 (QStringList{u"b"_s, u"a"_s}));
        // The comparison is case sensitive, and a word that isn't found leaves the list as it was.
        QCOMPARE(LanguageFiltersModel::withRemoved({u"a"_s}, u"A"_s), QStringList{u"a"_s});
    }

    void shouldHaveDefaultValue() {
        LanguageFiltersTab tab;
        QCOMPARE(tab.objectName(), u"settings_filters_tab"_s);
        QStringList texts;
        // No copies were applied, so every list shows its empty text. The comparison also fixes
        // the order of the labels in the widget tree: three for the hidden items, one heading,
        // then three for each of the four colours.
        for (QLabel *label : tab.findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
        QCOMPARE(texts, (QStringList{u"פריטים מוסתרים"_s, u"הוסף פריט להסתרה"_s, u"אין פריטים מוסתרים"_s,
                                     u"מילים צבעוניות"_s, u"מילים אדומות"_s, u"הוסף מילה"_s, u"אין מילים"_s,
                                     u"מילים ירוקות"_s, u"הוסף מילה"_s, u"אין מילים"_s, u"מילים כחולות"_s,
                                     u"הוסף מילה"_s, u"אין מילים"_s, u"מילים כתומות"_s, u"הוסף מילה"_s,
                                     u"אין מילים"_s}));
        auto *field = tab.findChild<QLineEdit *>(u"filters_hidden_items_field"_s);
        QCOMPARE(field->placeholderText(), u"הקלד שם פריט"_s);
        QCOMPARE(tab.findChild<QLineEdit *>(u"filters_blue_words_field"_s)->placeholderText(),
                 u"הקלד מילה"_s);
        QCOMPARE(tab.findChild<QToolButton *>(u"filters_hidden_items_add"_s)->toolTip(), u"הוסף פריט"_s);
        auto *add = tab.findChild<QToolButton *>(u"filters_orange_words_add"_s);
        QCOMPARE(add->toolTip(), u"הוסף מילה"_s);
        // The tab is never shown, so a layout pass can't be relied on; the field is therefore
        // measured by its minimum height.
        QVERIFY(add->height() >= 48 && field->minimumHeight() >= 48);
    }

    // The dialog opens with its field focused; a blank add leaves it open, a duplicate closes it
    // without a change. A refresh keeps what was typed inline.
    void theDialogAndTheInlineField() {
        QWidget window;
        auto *tab = new LanguageFiltersTab(&window);
        window.resize(800, 900);
        SettingsCopies copies;
        copies.redWords = {u"חריף"_s};
        tab->apply(copies);
        window.show();
        // Focus and visibility are checked below, and both need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy edits(tab, &LanguageFiltersTab::copiesEdited);
        auto *field = tab->findChild<QLineEdit *>(u"filters_red_words_field"_s);
        field->setText(u"מלח"_s);
        tab->apply(copies);
        QCOMPARE(field->text(), u"מלח"_s);

        tab->findChild<QToolButton *>(u"filters_red_words_add"_s)->click();
        // The click has already returned while the dialog is open, so opening it must not block in
        // a nested event loop.
        auto *dialog = window.findChild<WordEntryDialog *>(u"filters_dialog_red_words"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"הוסף מילים אדומות"_s);
        QTRY_VERIFY(dialog->field()->hasFocus());
        dialog->field()->setText(u"   "_s);
        dialog->addButton()->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(edits.size(), 0);
        dialog->field()->setText(u"חריף"_s);
        // The dialog is destroyed after closing, at a moment the test doesn't control. The guarded
        // pointer turns null then, and the raw pointer must not be used after this click.
        const QPointer<WordEntryDialog> closing(dialog);
        dialog->addButton()->click();
        QTRY_VERIFY(!closing);
        QCOMPARE(edits.size(), 0);
    }

    // On the page: a colour word is stored at once, a hidden item by the next save (leaving here).
    void storesColoursAtOnceAndHiddenItemsWithTheNextSave_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byDialog");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("red word, Enter") << u"red_words"_s << false << true;
        QTest::newRow("red word, dialog") << u"red_words"_s << true << true;
        QTest::newRow("hidden item, Enter") << u"hidden_items"_s << false << false;
        QTest::newRow("hidden item, dialog") << u"hidden_items"_s << true << false;
    }

    void storesColoursAtOnceAndHiddenItemsWithTheNextSave() {
        QFETCH(QString, key);
        QFETCH(bool, byDialog);
        QFETCH(bool, atOnce);
        SettingsScreen page([]() -> QCoro::Task<> { co_return; }, [](AppThemeKey) {});
        page.resize(1280, 800);
        page.show();
        // Loading ends some time after the page is shown, so the test waits up to ten seconds
        // before it edits anything.
        QVERIFY(QTest::qWaitFor([&page] { return page.isLoaded(); }, 10000));
        page.findChild<QTabBar *>(u"settings_tabs"_s)->setCurrentIndex(SettingsScreen::filtersTab);
        QSignalSpy saves(&page, &SettingsScreen::saveEnded);
        QSignalSpy messages(&page, &SettingsScreen::transientMessageRequested);
        // Later lookups start from this card, because the remove buttons have a name without the
        // key in it.
        auto *card = page.findChild<QWidget *>(u"filters_"_s + key);
        if (byDialog) {
            card->findChild<QToolButton *>(u"filters_"_s + key + u"_add"_s)->click();
            auto *dialog = page.findChild<WordEntryDialog *>();
            dialog->field()->setText(u" פלפל "_s);
            dialog->addButton()->click();
        } else {
            auto *field = card->findChild<QLineEdit *>(u"filters_"_s + key + u"_field"_s);
            field->setText(u" פלפל "_s);
            QTest::keyClick(field, Qt::Key_Return);
            // Enter adds the trimmed word but leaves the typed text, blanks included, in the
            // field.
            QCOMPARE(field->text(), u" פלפל "_s);
        }
        QTRY_COMPARE(rowTexts(card, key), QStringList{u"פלפל"_s});
        if (atOnce) {
            // The stored list may be read only after the save has ended; reading right after the
            // click could still find the old one.
            QTRY_COMPARE(saves.size(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), u"ההגדרות נשמרו בהצלחה"_s);
            QCOMPARE(storedWordList(key), QStringList{u"פלפל"_s});
            // The card has exactly one row at this point, so the first remove button found belongs
            // to the word just added.
            card->findChild<QToolButton *>(u"filters_remove"_s)->click();
            QTRY_COMPARE(saves.size(), 2);
            QCOMPARE(storedWordList(key), QStringList());
            QTRY_COMPARE(rowTexts(card, key), QStringList());
            return;
        }
        // The edit so far lives only in the page's copies: they have the item, while the database
        // still has none.
        QCOMPARE(saves.size(), 0);
        QCOMPARE(page.copies().hiddenItemNames, QStringList{u"פלפל"_s});
        QCOMPARE(storedWordList(key), QStringList());
        QSignalSpy finished(&page, &SettingsScreen::finished);
        // Leaving triggers the save, and the finished signal is awaited before the database is
        // read again.
        page.requestBack();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(storedWordList(key), QStringList{u"פלפל"_s});
    }

    void legalSectionShouldHaveDefaultValue() {
        LegalSection legal;
        QCOMPARE(legal.objectName(), u"settings_legal_tab"_s);
        QCOMPARE(legal.termsBlocks().size(), 2);
        QCOMPARE(legal.termsBlocks().at(0).paragraphs.size(), 5);
        QCOMPARE(legal.termsBlocks().at(1).paragraphs.size(), 2);
        QCOMPARE(legal.disclaimerBlocks().at(0).paragraphs.size(), 4);
        QCOMPARE(legal.disclaimerBlocks().at(1).paragraphs.size(), 2);
        QVERIFY(legal.termsBlocks().at(0).paragraphs.at(1).contains(u"Kordal"_s));
        QStringList headings;
        // The first label of the introduction is its title, while the other two parts begin with
        // an icon glyph.
        for (const QString &name : {u"legal_introduction"_s, u"legal_terms"_s, u"legal_disclaimer"_s})
            headings.append(legal.findChild<QWidget *>(name)->findChildren<QLabel *>().at(0)->text());
        QCOMPARE(headings,
                 (QStringList{u"תנאי שימוש והסרת אחריות"_s, Icons::gavel.text(), Icons::warning.text()}));
        QCOMPARE(legal.findChildren<QAbstractButton *>().size(), 0);
    }

private:
    MainScreenFixture::World _world;
};

KORDAL_TEST_MAIN(TestLanguageFiltersTab)
#include "tst_language_filters_tab.moc"
