// The gallery of shared widgets, in each UI language under each theme.

#include "l10n/app_localizations.h"
#include "shot_scenario.h"
#include "theme/app_theme.h"
#include "theme/theme_look.h"
#include "widgets/card/highlighted_spans.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/flow_layout.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/rich_run_text.h"
#include "widgets/order_primary_action_button.h"
#include "widgets/toast_host.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Plain text stops QLabel from guessing that a title is rich text. The label's current font is
// copied, changed and set back, so its family comes from whatever theme is active when the card is
// built.
QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A themed card panel holding one example.
QFrame *card(QWidget *parent) {
    auto *frame = new QFrame(parent);
    // The role is set before the frame is first shown, because a style sheet rule that selects on
    // a dynamic property is not evaluated again by itself when the property changes later.
    frame->setProperty("kordalRole", u"card"_s);
    frame->setAttribute(Qt::WA_StyledBackground);
    // This must stay a QVBoxLayout: icons() and gallery() cast the frame's layout to that type
    // without a check.
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    return frame;
}

QWidget *buttons(QWidget *parent) {
    QFrame *frame = card(parent);
    frame->layout()->addWidget(heading(u"OrderPrimaryActionButton"_s, frame));
    // The same button in both states, enabled above disabled; it stays visible in both.
    for (const bool enabled : {true, false}) {
        auto *button = new OrderPrimaryActionButton(frame);
        button->setFontSize(18);
        button->setState({.visible = true, .enabled = enabled});
        frame->layout()->addWidget(button);
    }
    return frame;
}

QWidget *toasts(QWidget *parent) {
    QFrame *frame = card(parent);
    frame->layout()->addWidget(heading(u"Toasts"_s, frame));
    const QList<std::pair<QString, ToastHost::Variant>> messages{
        {u"ההזמנה נשמרה"_s, ToastHost::Variant::plain},
        {u"✅ Label printed"_s, ToastHost::Variant::success},
        {u"❌ فشل الإرسال"_s, ToastHost::Variant::failure}};
    for (const auto &[text, variant] : messages) {
        // Each toast gets a stage of its own, so the three stand one under another. The frame's
        // layout has not run yet, so the explicit resize gives the stage a real size before the
        // message is shown.
        auto *stage = new QWidget(frame);
        stage->setFixedHeight(92);
        auto *toast = new ToastHost(stage);
        frame->layout()->addWidget(stage);
        stage->resize(360, 92);
        // An hour of display time keeps the toast up until the picture is taken.
        toast->showMessage(text, variant, 3600s);
    }
    return frame;
}

QList<TextRun> coloured(const QString &text) {
    // The trailing space in "no " matters: without it the keyword would also be a substring of
    // "not bold" in richText()'s second sample.
    const QList<HighlightedSpan> spans =
        buildHighlightedSpans(text, {u"חריף"_s, u"spicy"_s}, {u"טבעוני"_s, u"vegan"_s}, {u"בלי"_s, u"no "_s},
                              {u"extra"_s, u"إضافي"_s});
    QList<TextRun> runs;
    for (const HighlightedSpan &span : spans) {
        // Spans without a highlight become runs too, with the default colour and weight, so the
        // plain words between the keywords stay in the line.
        TextRun run{text.mid(span.start, span.length)};
        if (span.isHighlighted()) {
            run.color = highlightColor(span.colorIndex);
            run.weight = 700;
        }
        runs.append(run);
    }
    return runs;
}

QWidget *richText(QWidget *parent) {
    QFrame *frame = card(parent);
    frame->layout()->addWidget(heading(u"RichRunText"_s, frame));
    // The first sample mixes right-to-left and left-to-right words. The second carries tags and an
    // ampersand as ordinary characters: a widget that read its runs as markup would swallow the
    // tags and turn the words bold.
    for (const QString &text : {u"שווארמה חריף בלי בצל, extra tahini, salad טבעוני"_s,
                                u"Burger spicy, no onion — <b>not bold</b> & plain"_s}) {
        auto *line = new RichRunText(frame);
        line->setPixelSize(17);
        line->setRuns(coloured(text));
        frame->layout()->addWidget(line);
    }
    auto *struck = new RichRunText(frame);
    struck->setPixelSize(17);
    // Runs are filled by position, so the order of TextRun's fields matters here. The empty braces
    // leave the first run's colour at its default, and QColor ignores the missing alpha byte of
    // 0x9E9E9E, which gives an opaque grey.
    struck->setRuns(
        {{u"2 × פלאפל "_s, {}, 400, false, true}, {u"(cancelled)"_s, QColor(0x9E9E9E), 400, true}});
    frame->layout()->addWidget(struck);
    return frame;
}

QWidget *elided(QWidget *parent) {
    QFrame *frame = card(parent);
    frame->layout()->addWidget(heading(u"ElidedLabel"_s, frame));
    const QString longText =
        u"סלט ירקות גדול עם טחינה, חמוצים, עמבה, צ'יפס בצד ושתייה קלה לבחירה — Large salad with everything"_s;
    // One long text under both limits, so the two results can be compared at the same width.
    for (const int lines : {1, 2}) {
        auto *label = new ElidedLabel(frame);
        label->setMaximumLines(lines);
        label->setText(longText);
        frame->layout()->addWidget(label);
    }
    auto *chips = new QWidget(frame);
    // The chips are numbered, so their order can be followed across wrapped rows in either layout
    // direction.
    auto *flow = new FlowLayout(chips, 6);
    for (const QString &text : {u"1. חומוס"_s, u"2. Falafel"_s, u"3. شاورما"_s, u"4. צ'יפס"_s, u"5. Cola"_s,
                                u"6. סלט"_s, u"7. Pita"_s}) {
        auto *chip = new QLabel(text, chips);
        chip->setTextFormat(Qt::PlainText);
        chip->setStyleSheet(u"background: #E3F2FD; border-radius: 10px; padding: 3px 10px;"_s);
        flow->addWidget(chip);
    }
    frame->layout()->addWidget(chips);
    auto *field = new QLineEdit(u"050-1234567"_s, frame);
    frame->layout()->addWidget(field);
    return frame;
}

QWidget *icons(QWidget *parent) {
    QFrame *frame = card(parent);
    frame->layout()->addWidget(heading(u"Icons"_s, frame));
    // Made without a parent, since the frame already has a layout; addLayout() below places the
    // grid and takes ownership of it.
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    int index = 0;
    for (const IconGlyph &icon : Icons::all()) {
        auto *glyph = new QLabel(icon.text(), frame);
        glyph->setFont(Icons::font(22));
        auto *name = new QLabel(icon.name, frame);
        QFont small = name->font();
        small.setPixelSize(11);
        name->setFont(small);
        // Four icons to a row, each taking two columns, glyph then name. Index 5 gives row 1 and
        // column 2 for the glyph, with the name in column 3.
        const int row = index / 4;
        const int column = (index % 4) * 2;
        grid->addWidget(glyph, row, column);
        grid->addWidget(name, row, column + 1);
        ++index;
    }
    // QLayout itself has no addLayout(), hence the cast to the box layout that card() installs.
    static_cast<QVBoxLayout *>(frame->layout())->addLayout(grid);
    return frame;
}

// Language, direction and theme are application-wide, so each call sets all three and does not
// depend on the scenario before it. They come before the widgets because heading() and icons()
// derive fonts from the ones in force at construction.
std::unique_ptr<QWidget> gallery(const QLocale &locale, AppThemeKey key) {
    AppLocalizations::install(locale);
    QApplication::setLayoutDirection(locale.textDirection());
    AppTheme::apply(AppTheme::themeData(key));
    auto *page = new QWidget;
    page->setObjectName(u"gallery"_s);
    page->setLocale(locale);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(16);
    const QList<QWidget *> cards{buttons(page), toasts(page), richText(page), elided(page), icons(page)};
    // Cards in one grid row share its height, so the stretch keeps the content of a shorter card
    // at the top instead of spreading it out.
    for (QWidget *each : cards)
        static_cast<QVBoxLayout *>(each->layout())->addStretch();
    grid->addWidget(cards[0], 0, 0);
    grid->addWidget(cards[1], 1, 0);
    grid->addWidget(cards[2], 0, 1);
    grid->addWidget(cards[3], 1, 1);
    // The icon list is the tallest content, so it takes the third column over both rows.
    grid->addWidget(cards[4], 0, 2, 2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 4);
    grid->setColumnStretch(2, 4);
    return std::unique_ptr<QWidget>(AppTheme::wrapWithBackground(page, key));
}

QList<ShotScenario> galleryScenarios() {
    QList<ShotScenario> scenarios;
    for (const AppThemeKey key : {AppThemeKey::hiTech, AppThemeKey::israeliNature}) {
        for (const QString &language : {u"he_IL"_s, u"en_US"_s, u"ar_SA"_s}) {
            const QString name = u"gallery_%1_%2"_s.arg(language.left(2), AppTheme::storageName(key));
            // The captures are copies, since the loop variables are gone when the scenario runs.
            // With the first two letters of the locale, he_IL gives a name starting with
            // gallery_he_.
            scenarios.append({name, [language, key]() -> QCoro::Task<std::unique_ptr<QWidget>> {
                                  co_return gallery(QLocale(language), key);
                              }});
        }
    }
    return scenarios;
}

// The initializer runs during static initialization, before a QApplication exists. Building the
// list must therefore create no widgets; they are made only when a scenario's function is called.
const bool registered = registerShotScenarios(galleryScenarios());

} // namespace
