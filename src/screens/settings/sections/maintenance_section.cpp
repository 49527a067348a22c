/*
 * Builds a scrolling page of tool cards and runs each tool as a coroutine started by a button
 * click. A tool puts up its dialog, waits for the answer in toolAnswerOf, then takes its service
 * from the page and reports the outcome as a page message. Marking and resetting end in
 * _applyChanges, which starts the page's callback, while cleaning ends with its message. The page
 * can go during a wait, so the tools hold it in a QPointer and test it before they touch it again.
 */
#include "maintenance_section.h"

#include "database/order_maintenance.h"
#include "screens/settings/settings_helpers.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/settings_screen_services.h"
#include "screens/settings/settings_style.h"
#include "utils/detach.h"
#include "utils/kordal_error.h"
#include "widgets/awaitable_dialog.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/motion.h"
#include "widgets/material_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int toolTitlePixels = 16;
constexpr int toolTextPixels = 13;
constexpr int toolButtonPixels = 15;
constexpr int toolIconPixels = 22;
// Must stay in upper case: isResetWord raises the typed text before comparing, so a lower-case
// letter here could not be matched. The prompt label in _resetSystem spells the word out
// separately and has to change with it.
const QString resetWord = u"RESET"_s;

// The pressed colour is derived from the fill: darker(120) divides its brightness by 1.2, so a
// brightness of 240 becomes 200.
QPushButton *toolButton(const IconGlyph &glyph, const QString &text, const QString &name, const QColor &fill,
                        QWidget *parent) {
    auto *button = new QPushButton(Icons::icon(glyph, Qt::white, toolIconPixels), text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setMinimumHeight(settingsTouchTarget);
    button->setIconSize({toolIconPixels, toolIconPixels});
    // The button takes the full width of its card and keeps its own height.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSettingsFont(button, toolButtonPixels, true);
    button->setStyleSheet(
        u"QPushButton { background: %1; color: white; border: none; border-radius: 12px; text-align: center; "
        u"padding: 8px 16px; } QPushButton:pressed { background: %2; }"_s.arg(fill.name(),
                                                                              fill.darker(120).name()));
    return button;
}

// The icon is drawn in the parent's text colour as it is at this call, while the style sheet names
// palette roles for the text and the border.
QPushButton *maintenanceLockButton(QWidget *parent) {
    auto *button = new QPushButton(
        Icons::icon(Icons::lock, parent->palette().color(QPalette::WindowText), toolIconPixels), u"Lock"_s,
        parent);
    button->setObjectName(u"maintenance_lock"_s);
    button->setAccessibleName(button->text());
    button->setMinimumHeight(settingsTouchTarget);
    button->setIconSize({toolIconPixels, toolIconPixels});
    setSettingsFont(button, toolButtonPixels);
    button->setStyleSheet(u"QPushButton { background: transparent; color: palette(window-text); border: 1px "
                          u"solid palette(dark); "
                          u"border-radius: 20px; padding: 8px 20px; }"_s);
    return button;
}

// A dialog of the tools over the given window; the caller asks it through toolAnswerOf.
AwaitableDialog *toolDialog(const QString &name, const QString &title, const QString &text,
                            const QString &acceptText, QWidget *owner) {
    auto *dialog = new AwaitableDialog(
        {.title = title, .text = text, .rejectText = u"Cancel"_s, .acceptText = acceptText}, owner);
    dialog->setObjectName(name);
    // Its texts are English: they read left to right on the right-to-left page.
    dialog->setLayoutDirection(Qt::LeftToRight);
    return dialog;
}

// Carries the result by value, because the dialog is already on its way out when the caller looks
// at it.
struct ToolAnswer {
    bool accepted = false;
    // What the dialog's field holds as it closes; empty without one.
    QString typed;
};

// Opens the dialog, reads its answer and field and lets it go.
QCoro::Task<ToolAnswer> toolAnswerOf(AwaitableDialog *dialog) {
    // The dialog can be destroyed during the wait, which a plain pointer would not show. The
    // QPointer then turns null, the typed text stays empty and nothing is left to delete.
    const QPointer<AwaitableDialog> open(dialog);
    const bool accepted = co_await dialog->ask();
    ToolAnswer answer;
    answer.accepted = accepted;
    if (open) {
        // The search goes through all descendants and takes the first line edit, so a dialog asked
        // through here should hold one field at most.
        if (const auto *field = open->findChild<QLineEdit *>())
            answer.typed = field->text();
        // The text has been copied out by now. deleteLater puts the deletion off until control is
        // back in the event loop, so dialog code still on the call stack can finish.
        open->deleteLater();
    }
    co_return answer;
}

// The word with blanks around it or in lower case also counts.
bool isResetWord(const QString &typed) {
    // " reset " becomes "RESET" and matches; "RESET1", "RE SET" and an empty field do not.
    return typed.trimmed().toUpper() == resetWord;
}

} // namespace

// The buttons are created as children of _content, so _content has to stay declared before them in
// the class: members are initialised in the order of their declaration.
MaintenanceSection::MaintenanceSection(SettingsScreen *page, QWidget *parent)
    : QScrollArea(parent)
    , _page(page)
    , _content(new QWidget(this))
    , _lock(maintenanceLockButton(_content))
    , _markAll(toolButton(Icons::doneAll, u"סמן את כל הקוזים כנמסרו"_s, u"maintenance_mark_all"_s,
                          MaterialColors::orange, _content))
    , _clean(toolButton(Icons::cleaningServices, u"נקה קוזים לא תקינים"_s, u"maintenance_clean"_s,
                        MaterialColors::orange, _content))
    , _reset(toolButton(Icons::warning, u"איפוס מערכת"_s, u"maintenance_reset"_s, MaterialColors::red,
                        _content)) {
    setObjectName(u"maintenance_section"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    enableTouchScrolling(this);
    connect(_lock, &QPushButton::clicked, this, &MaintenanceSection::lockRequested);
    // The page pointer and the window are read at the click and passed as arguments, so the
    // running tool needs nothing from this object. The dialog is given the window as its owner,
    // not the section, which may go while the tool waits.
    connect(_markAll, &QPushButton::clicked, this, [this] {
        detach(_markAllDelivered(_page, window()), u"MaintenanceSection: Error marking orders: "_s);
    });
    connect(_clean, &QPushButton::clicked, this, [this] {
        detach(_cleanInvalidOrders(_page, window()), u"MaintenanceSection: Error cleaning orders: "_s);
    });
    connect(_reset, &QPushButton::clicked, this,
            [this] { detach(_resetSystem(_page, window()), u"MaintenanceSection: Error resetting: "_s); });

    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // On the left whatever the reading direction.
    layout->addWidget(_lock, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    layout->addWidget(SettingsHelpers::buildSectionTitle(u"ניקוי קוזים"_s, _content));
    layout->addWidget(
        _buildToolCard(u"maintenance_mark_all_card"_s, u"סמן את כל הקוזים כנמסרו"_s,
                       u"פעולה זו תסמן את כל ההזמנות הפתוחות במערכת כנמסרו – הן ייעלמו מהמסך."_s, _markAll));
    layout->addWidget(
        _buildToolCard(u"maintenance_clean_card"_s, u"ניקוי קוזים לא תקינים"_s,
                       u"פעולה זו תמחק קוזים שאין להם מספר הזמנה או שה-JSON שלהם ריק מפריטים."_s, _clean));
    layout->addWidget(SettingsHelpers::buildSectionTitle(u"איפוס מערכת"_s, _content));
    layout->addWidget(_buildResetCard());
    layout->addStretch(1);
    // Set once the layout is filled. The scroll area owns the content and, being resizable, fits
    // it to the viewport's width.
    setWidget(_content);
}

// Relies on settingsCard returning a widget that already has a layout. The button exists before
// its card does; adding it to that layout moves it from _content to the card as its parent.
QWidget *MaintenanceSection::_buildToolCard(const QString &name, const QString &title, const QString &text,
                                            QPushButton *button) {
    QWidget *box = settingsCard(name, _content);
    box->layout()->addWidget(settingsLabel(title, toolTitlePixels, box, true));
    box->layout()->addWidget(settingsLabel(text, toolTextPixels, box));
    box->layout()->addWidget(button);
    return box;
}

QWidget *MaintenanceSection::_buildResetCard() {
    QWidget *box = settingsCard(u"maintenance_reset_card"_s, _content);
    QLabel *warning =
        settingsLabel(u"אזהרה: פעולה זו תמחק את כל הנתונים במסד הנתונים!"_s, toolTitlePixels, box, true);
    // The same red as the fill of the reset button below it.
    warning->setStyleSheet(u"color: %1;"_s.arg(MaterialColors::red.name()));
    box->layout()->addWidget(warning);
    box->layout()->addWidget(
        settingsLabel(u"כל ההזמנות, הפריטים וההגדרות יימחקו לצמיתות."_s, toolTextPixels, box));
    box->layout()->addWidget(_reset);
    return box;
}

// One statement straight on the page's orders connection, not through its queue.
QCoro::Task<> MaintenanceSection::_markAllDelivered(QPointer<SettingsScreen> page, QWidget *owner) {
    // The owner is a plain pointer and may dangle once the tool is waiting, so it is used here,
    // before the first suspension, and not again.
    AwaitableDialog *const dialog =
        toolDialog(u"maintenance_mark_all_dialog"_s, u"Mark all orders as delivered"_s,
                   u"This will mark all open orders as delivered and remove them from the main screen."_s,
                   u"Confirm"_s, owner);
    const ToolAnswer answer = co_await toolAnswerOf(dialog);
    if (!answer.accepted || !page)
        co_return;
    // This copy of the shared pointer keeps the service alive through the waits below, even if the
    // page goes meanwhile.
    const std::shared_ptr<DatabaseService> database = page->_services->database;
    if (!database)
        co_return;
    try {
        const DatabaseConnection connection = co_await database->database();
        // Read once the connection is there, so the wait for it does not age the time handed to
        // markAllDelivered.
        const DateTime now = DateTime::currentLocal();
        const int changed = co_await OrderMaintenance::markAllDelivered(connection, now);
        // The statement has ended by now: a page that has gone costs the message and the callback,
        // not the marking.
        if (!page)
            co_return;
        page->_showMessage(u"Marked %1 orders as delivered"_s.arg(changed));
        _applyChanges(*page);
    } catch (const std::exception &error) {
        // The exception may come out of a wait during which the page went, so it is tested here
        // too.
        if (page)
            page->_showMessage(u"Failed to mark orders: "_s + errorText(error));
    }
}

// The main screen shows what the clean-up removed at its next reload: no callback.
QCoro::Task<> MaintenanceSection::_cleanInvalidOrders(QPointer<SettingsScreen> page, QWidget *owner) {
    AwaitableDialog *const dialog =
        toolDialog(u"maintenance_clean_dialog"_s, u"Clean invalid orders"_s,
                   u"This will delete orders with no order number or no items."_s, u"Clean"_s, owner);
    const ToolAnswer answer = co_await toolAnswerOf(dialog);
    if (!answer.accepted || !page)
        co_return;
    // Held by a pointer of its own for the same reason as the database in _markAllDelivered: the
    // deletion may outlast the page.
    const std::shared_ptr<OrderRepository> orders = page->_services->orders;
    if (!orders)
        co_return;
    try {
        // A result of 0 is a success as well and is reported as "Deleted 0 invalid orders".
        const int deleted = co_await orders->deleteInvalidOrders();
        if (page)
            page->_showMessage(u"Deleted %1 invalid orders"_s.arg(deleted));
    } catch (const std::exception &error) {
        if (page)
            page->_showMessage(u"Failed to clean invalid orders: "_s + errorText(error));
    }
}

// The word is checked once the dialog has closed; "Reset" is never disabled. A cancelled dialog shows
// nothing. After the reset the page reads its settings again, so it shows the defaults of the table's.
QCoro::Task<> MaintenanceSection::_resetSystem(QPointer<SettingsScreen> page, QWidget *owner) {
    AwaitableDialog *const dialog = toolDialog(
        u"maintenance_reset_dialog"_s, u"Danger zone - reset system"_s,
        u"This will permanently delete all local orders, items and settings."_s, u"Reset"_s, owner);
    dialog->addContent(settingsLabel(u"Type RESET to continue:"_s, toolButtonPixels, dialog));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(u"maintenance_reset_word"_s);
    field->setPlaceholderText(resetWord);
    field->setAccessibleName(resetWord);
    field->setInputMethodHints(Qt::ImhPreferUppercase);
    field->setMinimumHeight(settingsTouchTarget);
    // The field has to be inside the dialog before toolAnswerOf runs, which finds it by its type
    // and not by its object name.
    dialog->addContent(field);
    // Given the focus when the dialog opens.
    field->setFocus();
    const ToolAnswer answer = co_await toolAnswerOf(dialog);
    if (!answer.accepted || !page)
        co_return;
    // Stands before the first use of the database, so a wrong or empty word ends the tool with
    // nothing deleted.
    if (!isResetWord(answer.typed)) {
        page->_showMessage(u"Reset canceled: invalid verification code"_s);
        co_return;
    }
    const std::shared_ptr<DatabaseService> database = page->_services->database;
    if (!database)
        co_return;
    try {
        co_await database->resetDatabase();
        if (!page)
            co_return;
        // Awaited rather than detached, so the message and the callback come after the page has
        // read its settings. The page may go during this second wait, hence the second test below.
        co_await page->_loadSettings();
        if (!page)
            co_return;
        page->_showMessage(u"System reset completed"_s);
        _applyChanges(*page);
    } catch (const std::exception &error) {
        if (page)
            page->_showMessage(u"Failed to reset system: "_s + errorText(error));
    }
}

// The main screen reloads its settings and active orders.
void MaintenanceSection::_applyChanges(SettingsScreen &page) {
    // A page without a callback is skipped. The task is detached, so the calling tool ends without
    // waiting for the reload, and a failure inside that task does not reach the tool's catch
    // block.
    if (page.onSettingsChanged())
        detach(page.onSettingsChanged()(), u"MaintenanceSection: Error applying the changes: "_s);
}
