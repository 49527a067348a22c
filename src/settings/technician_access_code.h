#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class PreferenceStore;

// The code that opens the technician area of the settings page: six ASCII digits in the preference
// "technician_access_code", a credential, so it is kept protected and never shown. No screen shows or
// changes it; a site sets its own in preferences.json while the program is stopped.
class TechnicianAccessCode {
public:
    static const QString &key();
    // The code while the key is absent.
    static constexpr QStringView defaultCode = u"731904";

    // The code the area opens with: the default while the key is absent, the stored text when it is
    // exactly six ASCII digits. Anything else stored (a number, five digits, a value this machine cannot
    // decrypt) opens nothing: none, with one console line that does not show what is stored.
    static std::optional<QString> read(const PreferenceStore &store);
};
