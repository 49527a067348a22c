/*
 * Lays out two cards of buttons in one scrolling column and turns each click into a parameterless
 * signal of the tab. The constructor creates the content widget, lets the two card builders fill
 * it from top to bottom, and then hands it to the scroll area. Both builders use the same two
 * helpers, one for a card's heading and one for a button. The button helper receives the signal to
 * emit as a member pointer, so adding an action takes a new signal and one more call in a builder.
 */
#include "languages_data_sub_tab.h"

#include "screens/settings/sections/icon_text_button.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/motion.h"
#include "widgets/material_colors.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cardTitlePixels = 17;
constexpr int cardIconPixels = 26;
constexpr int buttonPixels = 15;

} // namespace

// _content is made in the initialiser list because both card builders use it as the parent of
// their cards. setWidget() comes last, once the content has its layout, as QScrollArea expects.
LanguagesDataSubTab::LanguagesDataSubTab(QWidget *parent)
    : QScrollArea(parent)
    , _content(new QWidget(this)) {
    setObjectName(u"technician_languages_data_sub_tab"_s);
    // Makes the content follow the width of the viewport, so the cards and their buttons stretch
    // with it. Without this the content would keep its own size and leave a gap or be cut off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    enableTouchScrolling(this);
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(_buildLanguageManagementCard());
    layout->addWidget(_buildDataTablesCard());
    // Takes up the spare height below the cards; otherwise a tall window would stretch them apart.
    layout->addStretch(1);
    setWidget(_content);
}

QWidget *LanguagesDataSubTab::_buildLanguageManagementCard() {
    QWidget *card = settingsCard(u"languages_management_card"_s, _content);
    // Every row is added through card->layout(), so settingsCard() has to return a card that
    // already has a layout. Rows appear in the order they are added.
    card->layout()->addWidget(_cardHead(
        Icons::translate, u"ניהול שפות ותרגומים"_s,
        u"ניהול קבצי התרגום (ARB) של האפליקציה. ניתן לערוך את התרגומים עבור כל השפות הנתמכות."_s, card));
    // With std::nullopt for the colour this button is outlined, while the others in the card are
    // filled.
    card->layout()->addWidget(_fullWidthButton(Icons::edit, u"ערוך תרגומים"_s, u"languages_edit"_s,
                                               &LanguagesDataSubTab::editTranslationsRequested, std::nullopt,
                                               card));
    card->layout()->addWidget(
        _fullWidthButton(Icons::cloudDownload, u"סנכרון שפות מהענן"_s, u"languages_sync"_s,
                         &LanguagesDataSubTab::syncLanguagesRequested, MaterialColors::blue, card));
    card->layout()->addWidget(_fullWidthButton(Icons::build, u"תקן מבנה קבצי ARB"_s, u"languages_fix_arb"_s,
                                               &LanguagesDataSubTab::fixArbFilesRequested,
                                               MaterialColors::orange, card));
    card->layout()->addWidget(
        _fullWidthButton(Icons::translate, u"תרגום AI - רק מפתחות קיימים"_s, u"languages_translate"_s,
                         &LanguagesDataSubTab::translateKeysRequested, MaterialColors::purple, card));
    card->layout()->addWidget(
        _fullWidthButton(Icons::textFields, u"תקן encoding ערבית"_s, u"languages_fix_arabic"_s,
                         &LanguagesDataSubTab::fixArabicEncodingRequested, MaterialColors::teal, card));
    card->layout()->addWidget(_fullWidthButton(Icons::fileDownload, u"ייצא קבצי ARB"_s, u"languages_export"_s,
                                               &LanguagesDataSubTab::exportRequested, MaterialColors::green,
                                               card));
    return card;
}

QWidget *LanguagesDataSubTab::_buildDataTablesCard() {
    QWidget *card = settingsCard(u"data_tables_card"_s, _content);
    card->layout()->addWidget(_cardHead(Icons::tableChart, u"טבלאות נתונים"_s,
                                        u"צפייה בטבלאות ITEMS ו-PRINTERS ממסד הנתונים"_s, card));
    card->layout()->addWidget(
        _fullWidthButton(Icons::tableView, u"צפה בטבלת ITEMS (30 ראשונים)"_s, u"data_items_table"_s,
                         &LanguagesDataSubTab::itemsTableRequested, MaterialColors::blue, card));
    card->layout()->addWidget(
        _fullWidthButton(Icons::print, u"צפה בטבלת PRINTERS"_s, u"data_printers_table"_s,
                         &LanguagesDataSubTab::printersTableRequested, MaterialColors::green, card));
    return card;
}

// The icon beside the bold title, and the grey note under them.
QWidget *LanguagesDataSubTab::_cardHead(const IconGlyph &icon, const QString &title, const QString &note,
                                        QWidget *card) {
    // The head is a widget of its own, so the card's layout takes the icon, title and note as a
    // single row, with 8 pixels kept free under the note.
    auto *head = new QWidget(card);
    auto *layout = new QVBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    auto *glyph = new QLabel(icon.text(), head);
    glyph->setFont(Icons::font(cardIconPixels));
    // The label's text is a character of the icon font, which means nothing when read aloud, so a
    // screen reader gets the title instead.
    glyph->setAccessibleName(title);
    titleRow->addWidget(glyph);
    // The stretch of 1 gives the title all the width the icon leaves.
    titleRow->addWidget(settingsLabel(title, cardTitlePixels, head, true), 1);
    layout->addLayout(titleRow);
    layout->addWidget(settingsNote(note, head));
    return head;
}

// The request is a pointer to one of this class's signals. A Qt signal is an ordinary member
// function, so connect() accepts it as the receiver's method: with
// &LanguagesDataSubTab::exportRequested, a click makes this tab emit exportRequested(). The
// optional colour settles the look, the ink and the fill together.
IconTextButton *LanguagesDataSubTab::_fullWidthButton(const IconGlyph &icon, const QString &label,
                                                      const QString &name,
                                                      void (LanguagesDataSubTab::*request)(),
                                                      std::optional<QColor> colour, QWidget *card) {
    auto *button = new IconTextButton(
        label, colour ? IconTextButton::Look::filled : IconTextButton::Look::outlined, card);
    // The ink is read once, while the button is being built: white on a filled button, otherwise
    // the button text colour of the tab's palette at that moment.
    const QColor ink = colour ? QColor(Qt::white) : palette().color(QPalette::ButtonText);
    button->setIcon(Icons::icon(icon, ink, IconTextButton::iconPixels));
    button->setObjectName(name);
    button->setAccessibleName(label);
    setSettingsFont(button, buttonPixels, true);
    if (colour)
        button->setFill(*colour);
    connect(button, &IconTextButton::clicked, this, request);
    return button;
}
