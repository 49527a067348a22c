/*
 * Draws one log entry as a fixed-height header with an expandable list of detail rows below it.
 * The card doesn't open itself: a tap on the header only emits a request, and the owner answers by
 * calling setView() with the new state. setView() compares the new view with the current one,
 * updates the header, and rebuilds the rows only when they or the open state changed. The helper
 * functions above the class turn one row of the view into a widget according to its style. The
 * height reported for a given width depends on the open state, so the owner should ask for it
 * after setView().
 */
#include "log_entry_card.h"

#include "screens/settings/settings_style.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/tap_area.h"
#include "widgets/material_colors.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int detailPixels = 14;
// This QColor constructor ignores the alpha byte, so six hex digits give an opaque colour.
const QColor darkRed{0xB71C1C};
const QColor lightRed{0xFFEBEE};
const QColor boxGrey{0xEEEEEE};

// The theme's style sheet sets the text colour of labels, so a label takes its own colour by a sheet;
// the painted title by its palette.
void tintText(QLabel *label, const QColor &colour) {
    label->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
}

QColor badgeColour(StatusGrade grade) {
    switch (grade) {
    case StatusGrade::orange:
        return MaterialColors::orange;
    case StatusGrade::red:
        return MaterialColors::red;
    case StatusGrade::darkRed:
        return darkRed;
    }
    // Reached only by a value outside the three cases; red stands in for it, and the function
    // returns on every path.
    return MaterialColors::red;
}

// Details are copied from peers: plain text, selectable, wrapped anywhere so a long body stays inside
// the card.
QLabel *logValueLabel(const LogCardRow &row, QWidget *parent) {
    auto *label = settingsLabel(row.value, detailPixels, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // An empty value would leave a screen reader with nothing to say, so the row's label is used
    // instead.
    label->setAccessibleName(row.value.isEmpty() ? row.label : row.value);
    const bool monospace = row.style == LogCardRowStyle::inlineMonospace ||
                           row.style == LogCardRowStyle::redMonospace || row.style == LogCardRowStyle::box ||
                           row.style == LogCardRowStyle::errorBox;
    // The fixed-pitch font is set one pixel smaller than the other details, 13 instead of 14.
    if (monospace) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(detailPixels - 1);
        label->setFont(font);
    }
    if (row.style == LogCardRowStyle::redMonospace)
        tintText(label, MaterialColors::red);
    // setStyleSheet() replaces the label's whole sheet. A row has a single style, so this sheet
    // and the red tint above never meet on the same label; a style wanting both would need them in
    // one sheet.
    if (row.style == LogCardRowStyle::box || row.style == LogCardRowStyle::errorBox) {
        const QColor fill = row.style == LogCardRowStyle::errorBox ? lightRed : boxGrey;
        label->setStyleSheet(u"background: %1; border-radius: 6px; padding: 8px;"_s.arg(fill.name()));
    }
    return label;
}

QLabel *statusBadgeLabel(const LogCardRow &row, QWidget *parent) {
    auto *label = settingsLabel(row.value, detailPixels - 1, parent, true);
    label->setWordWrap(false);
    label->setAccessibleName(row.value);
    label->setStyleSheet(u"background: %1; color: white; border-radius: 4px; padding: 2px 8px;"_s.arg(
        badgeColour(row.grade).name()));
    return label;
}

// Lays a row out as its label and then its value, side by side when the row is inline and one
// above the other when not. A row with an empty label shows its value alone.
QWidget *logRowWidget(const LogCardRow &row, QWidget *parent) {
    auto *holder = new QWidget(parent);
    // The casts are needed because the two layout classes are unrelated pointer types, and the
    // conditional operator doesn't look for their common base by itself.
    QBoxLayout *layout = row.isInline() ? static_cast<QBoxLayout *>(new QHBoxLayout(holder))
                                        : static_cast<QBoxLayout *>(new QVBoxLayout(holder));
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    if (!row.label.isEmpty())
        layout->addWidget(settingsLabel(row.label, detailPixels, holder, true));
    if (row.style == LogCardRowStyle::statusBadge) {
        layout->addWidget(statusBadgeLabel(row, holder));
        // The stretch takes the remaining space, so the coloured badge stays as small as its text;
        // an ordinary value takes that space itself.
        layout->addStretch(1);
    } else {
        layout->addWidget(logValueLabel(row, holder), 1);
    }
    return holder;
}

} // namespace

// Members are initialised in the order of their declaration, so _header has to stay declared
// before the labels and the button that take it as parent. The card starts closed, with _details
// hidden to match _opened.
LogEntryCard::LogEntryCard(QWidget *parent)
    : QWidget(parent)
    , _header(new QWidget(this))
    , _icon(new QLabel(Icons::error.text(), _header))
    , _title(new ElidedLabel(_header))
    , _subtitle(new ElidedLabel(_header))
    , _copy(new QToolButton(_header))
    , _details(new QWidget(this)) {
    setObjectName(u"log_entry_card"_s);
    setProperty("kordalRole", u"card"_s);
    // A subclass of QWidget paints a background from a style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    _header->setObjectName(u"log_entry_header"_s);
    // Equal limits fix the header at 76 pixels. setView() lifts only the upper one, so an opened
    // header can grow but can't get lower than a closed one.
    _header->setMinimumHeight(closedHeight);
    _header->setMaximumHeight(closedHeight);
    _icon->setFont(Icons::font(26));
    _icon->setAccessibleName(u"שגיאה"_s);
    tintText(_icon, MaterialColors::red);
    _title->setObjectName(u"log_entry_title"_s);
    setSettingsFont(_title, 16, true);
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, MaterialColors::red);
    _title->setPalette(titlePalette);
    _subtitle->setObjectName(u"log_entry_subtitle"_s);
    setSettingsFont(_subtitle, 13);
    _copy->setObjectName(u"log_entry_copy"_s);
    _copy->setText(Icons::contentCopy.text());
    _copy->setFont(Icons::font(22));
    _copy->setToolTip(u"העתק לוג"_s);
    _copy->setAccessibleName(u"העתק לוג"_s);
    _copy->setAutoRaise(true);
    _copy->setFixedSize(settingsTouchTarget, settingsTouchTarget);
    TapArea::install(_copy);
    // The text is read from _view at the moment of the click, so a card reused for another entry
    // copies the entry it shows now.
    connect(_copy, &QToolButton::clicked, this, [this] { emit copyRequested(_view.copyText); });
    connect(TapArea::install(_header), &TapArea::tapped, this, &LogEntryCard::toggleRequested);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    auto *header = new QHBoxLayout(_header);
    header->setContentsMargins(12, 4, 4, 4);
    header->setSpacing(12);
    header->addWidget(_icon);
    header->addLayout(texts, 1);
    header->addWidget(_copy);

    _details->setObjectName(u"log_entry_details"_s);
    // The details are English labels over technical values (addresses, JSON): they read left to right.
    _details->setLayoutDirection(Qt::LeftToRight);
    auto *details = new QVBoxLayout(_details);
    details->setContentsMargins(16, 0, 16, 12);
    details->setSpacing(4);
    _details->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_header);
    layout->addWidget(_details);
}

// The owner may call this on every scroll step, so an unchanged view and state return at once
// without touching a widget.
void LogEntryCard::setView(const LogEntryCardView &view, bool opened) {
    if (view == _view && opened == _opened)
        return;
    // Has to be worked out before _view and _opened are overwritten below. A change of title alone
    // leaves the existing rows in place.
    const bool rowsChanged = view.rows != _view.rows || opened != _opened;
    _view = view;
    _opened = opened;
    _title->setText(view.title);
    // Opened, the whole message shows and the header grows with it.
    _title->setMaximumLines(opened ? 8 : 1);
    _header->setMaximumHeight(opened ? QWIDGETSIZE_MAX : closedHeight);
    _subtitle->setText(view.subtitle);
    setAccessibleName(view.title);
    if (rowsChanged)
        _showRows();
}

// The rows are made when the card opens, and only then.
void LogEntryCard::_showRows() {
    QLayout *layout = _details->layout();
    // takeAt() returns null once the layout is empty, which ends the loop. It hands over the item
    // but not the widget inside it, so both are deleted. Closing a card therefore frees its rows
    // too.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _details->setVisible(_opened);
    if (!_opened)
        return;
    // Shown at once, so the card's height counts them before the next turn of the event loop.
    for (const LogCardRow &row : std::as_const(_view.rows)) {
        QWidget *const shown = logRowWidget(row, _details);
        layout->addWidget(shown);
        shown->show();
    }
}

// A closed card has the same height at any width. An opened one asks its layout, since the wrapped
// details grow taller as the width shrinks.
int LogEntryCard::heightForWidth(int width) const {
    if (!_opened)
        return closedHeight;
    return layout()->totalHeightForWidth(width);
}
