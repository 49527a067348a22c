/*
 * Collects the terms of a history search and returns them as one value. ask() opens the dialog and
 * suspends until it closes, then search() reads the text fields and the two stored days. A press
 * on a date button runs _selectDate, which opens a DayPicker, waits for it, and writes the chosen
 * day both into the optional it was given and onto the button. Both waits hand control back to the
 * event loop, so each coroutine keeps a QPointer to the dialog and tests it before touching
 * members again.
 */
#include "orders_history_search_dialog.h"

#include "screens/settings/settings_style.h"
#include "utils/app_clock.h"
#include "utils/detach.h"
#include "utils/formatters.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/kit/icons.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the row labels, the text fields and the date buttons, so that they keep one text size.
constexpr int searchTextPixels = 15;

// A calendar over the pickable days, each day cell at least a touch target; a day tapped picks it.
class DayPicker : public QDialog {
public:
    // As a popup it closes when the user presses outside it. QDialog treats that close as a
    // rejection, so it ends like the cancel button, with picked empty.
    DayPicker(QDate initial, QDate first, QDate last, QWidget *parent)
        : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
        , _calendar(new QCalendarWidget(this)) {
        setObjectName(u"history_day_picker"_s);
        setAccessibleName(u"בחירת תאריך"_s);
        setAttribute(Qt::WA_StyledBackground);
        _calendar->setObjectName(u"history_calendar"_s);
        // Hebrew month and day names, as the page's texts.
        _calendar->setLocale(QLocale(QLocale::Hebrew, QLocale::Israel));
        // The range goes in before the selection because QCalendarWidget holds the selected day
        // between its minimum and maximum.
        _calendar->setDateRange(first, last);
        _calendar->setSelectedDate(initial);
        // Without the week-number column the grid is exactly seven columns wide, which the minimum
        // width below counts on.
        _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        _calendar->setGridVisible(false);
        setSettingsFont(_calendar, 16);
        // Seven rows (the day names and six weeks) of seven days.
        _calendar->setMinimumSize(7 * settingsTouchTarget, 7 * settingsTouchTarget + settingsTouchTarget);
        // The calendar emits clicked only for a day inside its range. The day is stored before
        // accept(), because accepting ends the wait in _selectDate, which then reads picked.
        connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
            picked = day;
            accept();
        });
        auto *cancel = settingsDialogButton(u"ביטול"_s, u"history_day_picker_cancel"_s, this);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(_calendar);
        layout->addWidget(cancel, 0, Qt::AlignLeading);
    }

    // Empty until a day is tapped, so a cancelled or dismissed picker carries no day.
    std::optional<QDate> picked;

protected:
    // Centring waits for the show, when the layout has already given the dialog its size.
    void showEvent(QShowEvent *event) override {
        QDialog::showEvent(event);
        centreOverOwner(this);
    }

private:
    QCalendarWidget *const _calendar;
};

} // namespace

// _field and _dateEntry can run in the initializer list because they use only the QDialog base,
// which is built by then, and no member of this class.
OrdersHistorySearchDialog::OrdersHistorySearchDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , _orderId(_field(u"מספר הזמנה"_s, u"history_search_order_id"_s))
    , _invoiceId(_field(u"מספר חשבונית"_s, u"history_search_invoice_id"_s))
    , _customerName(_field(u"שם לקוח"_s, u"history_search_customer_name"_s))
    , _customerPhone(_field(u"טלפון"_s, u"history_search_customer_phone"_s))
    , _branchName(_field(u"שם סניף"_s, u"history_search_branch_name"_s))
    , _fromEntry(_dateEntry(u"history_search_from_date"_s))
    , _toEntry(_dateEntry(u"history_search_to_date"_s)) {
    setObjectName(u"history_search_dialog"_s);
    setAccessibleName(u"חיפוש מתקדם"_s);
    setAttribute(Qt::WA_StyledBackground);
    // This guides an on-screen keyboard and is no validator: pasted text is not checked against
    // it.
    _customerPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The captions stand only until a day is picked; _selectDate then puts the date in their
    // place.
    for (const auto &[entry, text] : {std::pair(_fromEntry, u"מתאריך"_s), {_toEntry, u"עד תאריך"_s}}) {
        entry->setText(text);
        entry->setAccessibleName(text);
    }
    // The coroutine gets the address of a member, which is valid only while the dialog lives, so
    // _selectDate tests the dialog before it writes through it.
    connect(_fromEntry, &QPushButton::clicked, this,
            [this] { detach(_selectDate(&_fromDate, _fromEntry), u"OrdersHistorySearchDialog: "_s); });
    connect(_toEntry, &QPushButton::clicked, this,
            [this] { detach(_selectDate(&_toDate, _toEntry), u"OrdersHistorySearchDialog: "_s); });

    auto *form = new QFormLayout;
    form->setSpacing(10);
    // The visible label is taken from the field's accessible name, so the two cannot drift apart.
    for (QLineEdit *field : {_orderId, _invoiceId, _customerName, _customerPhone, _branchName})
        form->addRow(settingsLabel(field->accessibleName(), searchTextPixels, this), field);
    auto *dates = new QHBoxLayout;
    dates->addWidget(_fromEntry, 1);
    dates->addWidget(_toEntry, 1);
    auto *cancel = settingsDialogButton(u"ביטול"_s, u"history_search_cancel"_s, this);
    auto *search = settingsDialogButton(u"חפש"_s, u"history_search_accept"_s, this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(search, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(search);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addWidget(settingsLabel(u"חיפוש מתקדם"_s, 20, this, true));
    layout->addLayout(form);
    layout->addLayout(dates);
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

QLineEdit *OrdersHistorySearchDialog::_field(const QString &label, const QString &name) {
    auto *field = new QLineEdit(this);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setMinimumHeight(settingsTouchTarget);
    setSettingsFont(field, searchTextPixels);
    return field;
}

QPushButton *OrdersHistorySearchDialog::_dateEntry(const QString &name) {
    auto *entry = settingsDialogButton({}, name, this);
    entry->setIcon(Icons::icon(Icons::calendarToday, palette().color(QPalette::ButtonText)));
    setSettingsFont(entry, searchTextPixels);
    return entry;
}

// Reads the widgets at each call and keeps no copy. A day that was never picked stays an empty
// optional.
OrdersHistorySearch OrdersHistorySearchDialog::search() const {
    return {.orderId = OrdersHistorySearch::given(_orderId->text()),
            .invoiceId = OrdersHistorySearch::given(_invoiceId->text()),
            .customerName = OrdersHistorySearch::given(_customerName->text()),
            .customerPhone = OrdersHistorySearch::given(_customerPhone->text()),
            .branchName = OrdersHistorySearch::given(_branchName->text()),
            .fromDate = _fromDate,
            .toDate = _toDate};
}

QCoro::Task<std::optional<OrdersHistorySearch>> OrdersHistorySearchDialog::ask() {
    const QPointer<OrdersHistorySearchDialog> self(this);
    const bool accepted = co_await openAndAwait(this);
    // The dialog can be destroyed during the wait, for instance with its parent; search() would
    // then read fields that no longer exist.
    if (!accepted || !self)
        co_return std::nullopt;
    co_return search();
}

QCoro::Task<> OrdersHistorySearchDialog::_selectDate(std::optional<QDate> *entry, QPushButton *button) {
    const QPointer<OrdersHistorySearchDialog> self(this);
    // Read once, so the initial day and both ends of the range rest on the same day even if
    // midnight passes in between.
    const QDate today = AppClock::currentDateTime().date();
    const QPointer<DayPicker> picker(new DayPicker(OrdersHistorySearch::initialDay(*entry, today),
                                                   OrdersHistorySearch::firstPickableDay(today), today,
                                                   this));
    const bool picked = co_await openAndAwait(picker);
    // deleteLater() leaves the picker alive until control returns to the event loop, so its picked
    // day can still be read below.
    if (picker)
        picker->deleteLater();
    // self is tested first because entry points into the dialog. Leaving here keeps the earlier
    // day and the button's text as they were.
    if (!self || !picked || !picker || !picker->picked)
        co_return;
    *entry = picker->picked;
    button->setText(Formatters::formatDate(**entry));
    button->setAccessibleName(button->text());
}

void OrdersHistorySearchDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    centreOverOwner(this);
}
