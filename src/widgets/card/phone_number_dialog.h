#pragma once

#include "models/ruk_order.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>

class AppLocalizations;
class PhoneField;
class QLabel;
class QPushButton;
class ToastHost;
class TouchScreenKeypad;

// The texts of the phone dialog in the catalogue's language, or the fixed Hebrew ones without a
// catalogue.
struct PhoneDialogTexts {
    QString title{};
    QString fieldLabel{};
    QString hint{};
    QString cancel{};
    QString save{};
    // The message after a save.
    QString saved{};

    static PhoneDialogTexts forCatalogue(const AppLocalizations *catalogue);
};

// The field's text and cursor after a key.
struct PhoneFieldEdit {
    QString text{};
    int cursor = 0;

    friend bool operator==(const PhoneFieldEdit &, const PhoneFieldEdit &) = default;
};

// Adds or corrects the customer's phone number of a ticket on a touch screen: a title, the phone field,
// the digit keypad and Cancel / Save. Save cleans the number, puts it into the order's indexed phone
// for "INMANAGE" orders and into the customer phone for every other source, and hands the order to
// onSave, waiting for it: on success the dialog closes with a green message, on failure it stays open
// with a red one. Parented to the main window and opened with open(); the messages appear on that
// window's toast.
class PhoneNumberDialog : public QDialog {
    Q_OBJECT

public:
    using SaveOrder = std::function<QCoro::Task<>(const RukOrder &)>;

    PhoneNumberDialog(RukOrder order, const AppLocalizations *catalogue, SaveOrder onSave, QWidget *window);
    ~PhoneNumberDialog() override;

    // A key of the keypad ("0" to "9", ".", "-" or "backspace") at the field's base offset.
    void onKeyPressed(const QString &key);
    // Steps of Save; also what the Save button runs.
    QCoro::Task<> save();

    PhoneField *field() const { return _field; }
    TouchScreenKeypad *keypad() const { return _keypad; }

    // The key's edit of a text at a base offset (-1: no selection, the end of the text).
    static PhoneFieldEdit applyKey(const QString &text, int baseOffset, const QString &key);
    // "+" and the digits for a text starting with "+", else the digits alone; empty or "+" alone is
    // not a number.
    static QString cleanPhoneNumber(const QString &text);
    static RukOrder withPhoneNumber(const RukOrder &order, const QString &number);

private:
    void _showMessage(const QString &text, bool failure, std::chrono::milliseconds duration);

    RukOrder _order;
    PhoneDialogTexts _texts;
    SaveOrder _onSave;
    bool _saving = false;
    QLabel *const _title;
    QLabel *const _fieldLabel;
    PhoneField *const _field;
    TouchScreenKeypad *const _keypad;
    QPushButton *const _cancel;
    QPushButton *const _saveButton;
};
