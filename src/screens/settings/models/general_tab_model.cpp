/*
 * Describes the general settings tab as data. Each switch and slider names its field in
 * SettingsCopies by a member pointer, so code can show and change a setting without knowing which
 * one it is: value reads the field, and withValue returns copies with it changed. Each also says
 * when its change is to be written. The controls are built at the first call of their function and
 * shared by const reference afterwards. The free functions turn slider values, addresses and the
 * port into the texts the tab shows.
 */
#include "general_tab_model.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using C = SettingsCopies;
constexpr SettingsWrite nextSave = SettingsWrite::nextSave;
constexpr SettingsWrite atOnce = SettingsWrite::atOnce;

// An empty address counts as unknown, the same as none.
bool isKnown(const std::optional<QString> &value) {
    return value && !value->isEmpty();
}

} // namespace

double GeneralTabSlider::value(const SettingsCopies &copies) const {
    // The visitor is instantiated for the int and the double member alike; an int converts to
    // double without loss.
    return std::visit([&copies](auto member) { return double(copies.*member); }, copy);
}

// Works on its own copy, so the caller's settings stay as they were and the result has to be kept.
SettingsCopies GeneralTabSlider::withValue(SettingsCopies copies, double value) const {
    // Truncation, not rounding: 3.9 is stored as 3. The variant has two alternatives, so once int
    // is ruled out the get for double cannot throw.
    if (const auto *integer = std::get_if<int C::*>(&copy))
        copies.**integer = int(std::trunc(value));
    else
        copies.*std::get<double C::*>(copy) = value;
    return copies;
}

const GeneralTabSwitch &GeneralTabControls::allowClose() {
    static const GeneralTabSwitch control{u"allow_close_order_without_ready_items"_s,
                                          u"אפשר לסגור הזמנה בלי לסמן פריטים כמוכנים"_s,
                                          &C::allowCloseOrderWithoutReadyItems, nextSave};
    return control;
}

const QList<GeneralTabSwitch> &GeneralTabControls::displaySwitches() {
    // All of these wait for the next complete save, so flipping one starts no write by itself. A
    // key also forms its control's object name, so changing it breaks lookups by that name.
    static const QList<GeneralTabSwitch> controls{
        {u"show_ingredients"_s, u"הצג מרכיבים"_s, &C::showIngredients, nextSave},
        {u"show_terminal"_s, u"הצג מסוף"_s, &C::showTerminal, nextSave},
        {u"show_order_time"_s, u"הצג זמן הזמנה"_s, &C::showOrderTime, nextSave},
        {u"show_branch"_s, u"הצג סניף"_s, &C::showBranch, nextSave},
        {u"show_cashier"_s, u"הצג קופאי"_s, &C::showCashier, nextSave},
        {u"show_customer"_s, u"הצג לקוח"_s, &C::showCustomer, nextSave},
        {u"show_order_id"_s, u"הצג מספר הזמנה"_s, &C::showOrderId, nextSave},
        {u"show_amount"_s, u"הצג סכום"_s, &C::showAmount, nextSave},
        {u"show_item_number"_s, u"הצג מספר פריט"_s, &C::showItemNumber, nextSave},
        {u"show_igul_agorot"_s, u"הצג עיגול אגורות"_s, &C::showIgulAgorot, nextSave},
        {u"show_active_time"_s, u"הצג זמן פעיל"_s, &C::showActiveTime, nextSave},
        {u"flexible_ruk_size"_s, u"גודל קוז גמיש"_s, &C::flexibleRukSize, nextSave},
        {u"always_show_full_ruk"_s, u"הצג תמיד קוז מלא"_s, &C::alwaysShowFullRuk, nextSave},
        {u"show_comments_as_list"_s, u"הצג הערות כרשימה"_s, &C::showCommentsAsList, nextSave},
        {u"hide_negative_price_items"_s, u"הסתר פריטים במחיר שלילי"_s, &C::hideNegativePriceItems, nextSave},
        {u"promote_updated_orders_to_top"_s, u"העבר הזמנה שעודכנה לראש המסך"_s, &C::promoteUpdatedOrdersToTop,
         nextSave},
    };
    return controls;
}

const QList<GeneralTabSlider> &GeneralTabControls::gridSliders() {
    // The two numbers are the minimum and maximum. The three layout sliders wait for the next
    // save, while the delivery wait is written at once.
    static const QList<GeneralTabSlider> controls{
        {u"grid_columns"_s, u"מספר עמודות"_s, &C::columns, 1, 6, nextSave},
        {u"row_height"_s, u"גובה שורה"_s, &C::rowHeight, 100, 400, nextSave},
        {u"ruk_font_size"_s, u"גודל גופן קוז"_s, &C::rukFontSize, 8, 24, nextSave},
        {u"max_delivery_wait_minutes"_s, u"זמן מקסימלי למסירה (דקות)"_s, &C::maxDeliveryWaitMinutes, 1, 60,
         atOnce},
    };
    return controls;
}

const GeneralTabSwitch &GeneralTabControls::customerUpdates() {
    // Unlike the display switches, this one is saved as soon as it changes.
    static const GeneralTabSwitch control{u"customer_order_updates_enabled"_s,
                                          u"הפעל עדכון לקוח במהלך ההזמנה"_s, &C::customerOrderUpdatesEnabled,
                                          atOnce};
    return control;
}

const GeneralTabSwitch &GeneralTabControls::itemTapPrint() {
    static const GeneralTabSwitch control{u"print_single_ruk_on_item_tap"_s,
                                          u"הדפס קוז בודד בלחיצה על פריט"_s, &C::printSingleRukOnItemTap,
                                          atOnce};
    return control;
}

const QList<GeneralTabSwitch> &GeneralTabControls::publicStatusSwitches() {
    // Both are written at once, so the public page's settings do not wait for another save.
    static const QList<GeneralTabSwitch> controls{
        {u"public_order_status_enabled"_s, u"הפעל מסך סטטוס ציבורי ברשת המקומית"_s,
         &C::publicOrderStatusEnabled, atOnce},
        {u"public_order_status_show_customer_name"_s, u"הצג שם לקוח במסך הציבורי"_s,
         &C::publicOrderStatusShowCustomerName, atOnce},
    };
    return controls;
}

const GeneralTabSlider &GeneralTabControls::readyDisplayMinutes() {
    // The range of 1 to 60 gives 59 steps of one minute each in sliderDivisions.
    static const GeneralTabSlider control{u"public_order_status_ready_display_minutes"_s,
                                          u"משך הצגת הזמנות מוכנות (דקות)"_s,
                                          &C::publicOrderStatusReadyDisplayMinutes,
                                          1,
                                          60,
                                          atOnce};
    return control;
}

QString sliderValueText(double value) {
    // 12.0 reads "12" and 12.5 reads "12.5". A value just off a whole number keeps its decimal, so
    // 12.04 reads "12.0".
    if (value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 1);
}

int sliderDivisions(double minimum, double maximum) {
    // Only the maximum decides whether there are steps: a range from 0 to 2.5 gives 0 and moves
    // freely.
    if (maximum != std::trunc(maximum))
        return 0;
    // Counts the steps, not the positions: 1 to 6 gives 5 steps, and so six values to stop at.
    return int(maximum - minimum);
}

QList<IpRowView> ipRows(const std::optional<QString> &localAddress,
                        const std::optional<QString> &publicAddress, int apiPort) {
    const auto row = [](QString label, const std::optional<QString> &value, QString copyName) {
        // The placeholder replaces a missing value only; an empty one stays empty. Whether it can
        // be copied is decided from the original value, so "..." is never offered for copying.
        return IpRowView{std::move(label), value.value_or(u"..."_s), isKnown(value), std::move(copyName)};
    };
    // The port is always a non-empty number text, so its row can be copied even while both
    // addresses are unknown.
    return {
        row(u"כתובת IP פנימית (רשת מקומית)"_s, localAddress, u"כתובת IP פנימית"_s),
        row(u"כתובת IP חיצונית (אינטרנט)"_s, publicAddress, u"כתובת IP חיצונית"_s),
        row(u"פורט ה-API שמקבל קוזים"_s, QString::number(apiPort), u"פורט API"_s),
    };
}

QString statusPageLink(const std::optional<QString> &localAddress, int apiPort) {
    // An empty address must fall back too, or the link would have nothing between the scheme and
    // the port.
    const QString host = isKnown(localAddress) ? *localAddress : u"localhost"_s;
    return u"http://"_s + host + u':' + QString::number(apiPort) + u"/orders-status"_s;
}

// The name comes first, so it has to read as the sentence's subject: "פורט API" gives "פורט API
// הועתק ללוח".
QString copiedMessage(const QString &name) {
    return name + u" הועתק ללוח"_s;
}
