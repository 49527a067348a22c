/*
 * Shows fixed legal texts as a column of cards in a scroll area. The texts live in two static
 * lists of blocks, kept apart from the widgets, and the constructor passes each list to the same
 * card builder, which turns a block into a title label followed by one label per paragraph. The
 * introduction card is built separately because it has no icon and no blocks. To change the
 * wording it is enough to edit the lists.
 */
#include "legal_section.h"

#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_style.h"
#include "widgets/kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int paragraphPixels = 15;

// Replaces the margins and spacing of the common settings card with wider ones for reading. The 8
// pixels of spacing also set the gap between paragraphs.
QWidget *legalCard(const QString &name, QWidget *parent) {
    QWidget *box = settingsCard(name, parent);
    box->layout()->setContentsMargins(20, 16, 20, 20);
    box->layout()->setSpacing(8);
    return box;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Where a paragraph is split over two source lines, the compiler joins the halves into
// one string: the second half takes the u prefix of the first, and the closing _s covers both.
const QList<LegalBlock> &LegalSection::termsBlocks() {
    static const QList<LegalBlock> blocks{
        {u"תנאי שימוש"_s,
         {u"התוכנה מיועדת לשימוש עסקי חוקי בלבד, לניהול הזמנות במטבח ובבית העסק."_s,
          u"כל הזכויות בתוכנה, בקוד שלה ובעיצובה שמורות ל-Kordal."_s,
          u"לפני שימוש בסביבת עבודה אמיתית, על המשתמש לבדוק שנתוני ההזמנות, הלקוחות, המחירים, המיסים "
          "וההגדרות נכונים."_s,
          u"המשתמש אחראי לאבטחת הגישה למערכת, לנתונים המיוצאים ממנה ולמפתחות הגישה והסיסמאות שבה."_s,
          u"אין להשתמש בתוכנה באופן המפר את דיני הגנת הפרטיות, הגנת הצרכן, בטיחות המזון, העבודה או "
          "המיסים."_s}},
        {u"אחריות תפעולית"_s,
         {u"התוכנה היא כלי עזר בלבד; האחריות לתפעול המטבח, להכנת ההזמנות ולמסירתן נשארת בידי המפעיל."_s,
          u"כל שינוי בהגדרות וכל חיבור למערכת חיצונית יש לבדוק לפני השימוש בהם בפועל."_s}},
    };
    return blocks;
}

// Built once and returned by reference, in the same way as termsBlocks().
const QList<LegalBlock> &LegalSection::disclaimerBlocks() {
    static const QList<LegalBlock> blocks{
        {u"הסרת אחריות"_s,
         {u"התוכנה מסופקת כמות שהיא (AS IS), ללא אחריות מכל סוג, מפורשת או משתמעת."_s,
          u"אין התחייבות שהתוכנה תפעל ללא הפרעות, ללא שגיאות או שתתאים למטרה מסוימת."_s,
          u"לא תחול כל אחריות לנזק עקיף או תוצאתי, לרבות אובדן הכנסות, נתונים או לקוחות, הנובע מהשימוש "
          "בתוכנה."_s,
          u"גיבוי הנתונים, מעקב אחר תקינות המערכת וקיום נוהל עבודה ידני חלופי הם באחריות המפעיל."_s}},
        {u"שירותים חיצוניים"_s,
         {u"שירותים חיצוניים, כגון ממשקי API, ספקי SMS, שרתי עדכונים, מסדי נתונים, מדפסות ורשתות תקשורת, "
          "אינם בשליטת התוכנה."_s,
          u"עלויות השימוש בשירותים אלה והתקלות בהם חלות על המפעיל ועל נותני השירות."_s}},
    };
    return blocks;
}

LegalSection::LegalSection(QWidget *parent)
    : QScrollArea(parent)
    , _content(new QWidget(this)) {
    setObjectName(u"settings_legal_tab"_s);
    QVBoxLayout *layout = SettingsHelpers::buildScrollingColumn(this, _content);
    layout->addWidget(_buildIntroductionCard());
    layout->addWidget(_buildSectionCard(u"legal_terms"_s, Icons::gavel, u"תנאי שימוש"_s, termsBlocks()));
    layout->addWidget(
        _buildSectionCard(u"legal_disclaimer"_s, Icons::warning, u"הסרת אחריות"_s, disclaimerBlocks()));
    // Keeps the cards at the top when the texts are shorter than the view.
    layout->addStretch(1);
}

QWidget *LegalSection::_buildIntroductionCard() {
    QWidget *box = legalCard(u"legal_introduction"_s, _content);
    box->layout()->addWidget(settingsLabel(u"תנאי שימוש והסרת אחריות"_s, 22, box, true));
    box->layout()->addWidget(settingsLabel(
        u"אנא קראו בעיון את התנאים שלהלן. המשך השימוש בתוכנה מהווה הסכמה לתנאים המפורטים בעמוד זה."_s,
        paragraphPixels, box));
    return box;
}

// The name becomes the card's name through legalCard(). An empty list of blocks would leave a card
// with its heading alone.
QWidget *LegalSection::_buildSectionCard(const QString &name, const IconGlyph &icon, const QString &title,
                                         const QList<LegalBlock> &blocks) {
    QWidget *box = legalCard(name, _content);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    auto *glyph = new QLabel(icon.text(), box);
    glyph->setFont(Icons::font(28));
    // The glyph is an icon font character, so the title serves as its spoken name.
    glyph->setAccessibleName(title);
    heading->addWidget(glyph);
    heading->addWidget(settingsLabel(title, 20, box, true), 1);
    // layout() returns a plain QLayout, which offers addItem() but no addLayout(). The two labels
    // in the heading were created with the card as their parent, so they need no parenting here.
    box->layout()->addItem(heading);
    for (const LegalBlock &block : blocks) {
        QLabel *blockTitle = settingsLabel(block.title, 17, box, true);
        // Sets a new block apart from the text above it: 8 pixels of layout spacing plus this
        // margin of 8 make 16, against 8 between paragraphs.
        blockTitle->setContentsMargins(0, 8, 0, 0);
        box->layout()->addWidget(blockTitle);
        for (const QString &paragraph : block.paragraphs)
            box->layout()->addWidget(settingsLabel(paragraph, paragraphPixels, box));
    }
    return box;
}
