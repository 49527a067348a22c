#pragma once

#include "arb/ordered_map.h"

#include <QString>
#include <QStringView>

#include <optional>

// The key rules of the translation files: which entry keys are valid (not empty; "@" metadata, or
// ASCII letters, digits and "_" not starting with a digit or "_") and how any text becomes a valid
// key. Every writer of new entries puts its keys through here. Also the two script tests the
// translation subsystem uses.
class ArbKeyValidator {
public:
    static bool isValidKey(QStringView key);
    // Never fails: any text, the empty one too, gives a valid key. Writes a console line for every
    // change it makes.
    static QString normalizeKey(const QString &key);
    // The same key without the console lines, for the look-ups that try the keys writers made.
    static QString normalizedKeyQuietly(const QString &key);
    // The normalised key when it is valid; else none, after a console line.
    static std::optional<QString> validateAndNormalizeKey(const QString &key);

    // A new map with every key normalised. Among entries that normalise to one key the first wins,
    // unless an entry carries that key exactly: its value wins (the last such one), in the place the
    // key was first added.
    template<typename Value>
    static OrderedMap<Value> filterAndNormalizeKeys(const OrderedMap<Value> &entries) {
        OrderedMap<Value> result;
        result.reserve(entries.size());
        for (const auto &[key, value] : entries) {
            const std::optional<QString> normalized = validateAndNormalizeKey(key);
            if (!normalized) {
                reportRejected(key);
            } else if (!result.contains(*normalized) || key == *normalized) {
                result.set(*normalized, value);
            } else {
                reportDuplicate(key, *normalized);
            }
        }
        return result;
    }

    // At least one UTF-16 unit in the Hebrew block U+0590..U+05FF.
    static bool holdsHebrew(QStringView text);
    // At least one code point in the Arabic block U+0600..U+06FF.
    static bool holdsArabic(QStringView text);

    // A key or text as the console lines show it.
    static QString inQuotes(const QString &text) { return u'"' + text + u'"'; }

private:
    static void reportRejected(const QString &key);
    static void reportDuplicate(const QString &key, const QString &normalized);
};
