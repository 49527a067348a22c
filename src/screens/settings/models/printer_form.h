#pragma once

#include "printer/printer_config.h"
#include "screens/settings/models/settings_copies.h"
#include "screens/settings/models/settings_fields.h"

#include <QString>

#include <optional>

// What the printer section's form means: the numbers its fields read as, the configuration a test or
// diagnosis print sends with, and the copies its edits give. Pure, so tested without pixels.
namespace PrinterForm {

inline constexpr int defaultPort = 9100;
inline constexpr int defaultCopies = 1;

// The whole number the text reads as once the blanks around it are gone: an optional sign, then digits
// only. A number beyond int's range reads as the nearest end (so a long run of digits is an invalid
// port, never the default port); none for any other text.
std::optional<int> wholeNumber(const QString &text);
int wholeNumberOr(const QString &text, int fallback);

// The text with every character but 0 to 9 dropped: what the port and copies fields keep of an edit.
QString digitsOnly(const QString &text);

// The port a scan probes, and the text its rows and messages name for it ("9100" for an empty field).
int scanPort(const QString &portText);
QString scanPortName(const QString &portText);
QString notFoundMessage(const QString &portText);

enum class PrintKind { test, diagnosis };

// The configuration a print sends with: on (the buttons work only while the switch is), the trimmed
// address, the port and copies the fields read as (else 9100 and 1; the diagnosis always 1 copy), and the
// page's code page and profile.
PrinterConfig configFor(PrintKind kind, const SettingsFieldTexts &fields, const SettingsCopies &copies);

// The copies with one edit of the section in them. An address is kept as typed; the port and copies as
// the numbers their texts read as, else 9100 and 1; a profile brings its own code page.
SettingsCopies withIp(SettingsCopies copies, const QString &text);
SettingsCopies withPort(SettingsCopies copies, const QString &text);
SettingsCopies withCopies(SettingsCopies copies, const QString &text);
SettingsCopies withProfile(SettingsCopies copies, const QString &profileId);

// The status line of a print; "✅" at its start marks a success.
QString invalidConfigStatus();
QString successStatus(PrintKind kind);
QString failureStatus(const QString &message);
QString errorStatus(const QString &error);
bool isSuccessStatus(const QString &status);

} // namespace PrinterForm
