/*
 * Holds the parts of the row table that need no template: the starting values of SettingsCopies,
 * the conversions for copies whose type differs from their key's, and the debug print. The
 * constructor and the print both walk forEachSettingsRow, so a row added there reaches them too.
 */
#include "settings_rows.h"

#include "preferences/credential_protector.h"
#include "utils/intake_values.h"

#include <limits>

SettingsCopies::SettingsCopies() {
    forEachSettingsRow(SettingsRowOrder::reading,
                       [this](const auto &row) { fillCopy(this->*row.copy, defaultOf(row.key)); });
    // Has to follow the loop, which has just filled this copy from its key's default.
    fullscreenBorderless = false;
}

void fillCopy(AppThemeKey &copy, const std::optional<QString> &stored) {
    copy = AppTheme::fromStorage(stored.value_or(QString()));
}

void fillCopy(QString &copy, const std::optional<int> &stored) {
    copy = stored ? QString::number(*stored) : QString();
}

std::optional<QString> storedForm(AppThemeKey copy, const Setting<QString> &) {
    return AppTheme::storageName(copy);
}

std::optional<int> storedForm(const QString &copy, const Setting<int> &key) {
    if (const std::optional<int> number = numberFromText(copy))
        return number;
    return key.defaultValue;
}

std::optional<int> storedForm(const QString &copy, const OptionalSetting<int> &) {
    return numberFromText(copy);
}

std::optional<int> numberFromText(const QString &text) {
    const std::optional<qint64> number = parseInteger(text);
    // Checked while still 64 bits wide, before the narrowing cast: 2147483648 gives none instead
    // of a wrapped number.
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*number);
}

QDebug operator<<(QDebug debug, const SettingsCopies &copies) {
    const QDebugStateSaver saver(debug);
    debug.nospace() << "SettingsCopies(";
    forEachSettingsRow(SettingsRowOrder::reading, [&debug, &copies](const auto &row) {
        const auto stored = storedForm(copies.*row.copy, row.key);
        debug << row.key.name << '=';
        // Tested ahead of the value, so a credential's row prints the same mark whether or not it
        // has one.
        if (CredentialProtector::isCredentialKey(row.key.name))
            debug << "(hidden)";
        else if (stored)
            debug << *stored;
        else
            debug << "none";
        debug << ' ';
    });
    debug << ')';
    return debug;
}
