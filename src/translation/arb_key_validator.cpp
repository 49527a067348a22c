/*
 * Decides whether a key is valid and turns any other text into a valid one. normalizeKey is a
 * reporting layer over normalizedKeyQuietly, so writers that log and look-ups that do not arrive
 * at the same key. validateAndNormalizeKey adds a final validity check on top. The script tests at
 * the end are independent of the key rules.
 */
#include "arb_key_validator.h"

#include "utils/console.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isKeyCharacter(QChar c) {
    return isAsciiLetterOrDigit(c) || c == u'_';
}

bool startsWithDigitOrUnderscore(QStringView text) {
    return !text.isEmpty() && ((text.front() >= u'0' && text.front() <= u'9') || text.front() == u'_');
}

// Each run of "_" as one, none at either end.
QString collapseUnderscores(const QString &text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'_' && (result.isEmpty() || result.back() == u'_'))
            continue;
        result.append(c);
    }
    if (result.endsWith(u'_'))
        result.chop(1);
    return result;
}

} // namespace

bool ArbKeyValidator::isValidKey(QStringView key) {
    if (key.isEmpty())
        return false;
    // "@" alone settles it: the characters after it are not checked, so metadata keys may hold
    // spaces or dots, and normalising leaves them untouched.
    if (key.front() == u'@')
        return true;
    return !startsWithDigitOrUnderscore(key) && std::all_of(key.begin(), key.end(), isKeyCharacter);
}

QString ArbKeyValidator::normalizeKey(const QString &key) {
    if (key.isEmpty()) {
        const QString empty = u"item_empty"_s;
        console(u"ArbKeyValidator: Empty key provided, returning "_s + inQuotes(empty));
        return empty;
    }
    if (key.startsWith(u'@') || isValidKey(key))
        return key;
    // This line shows the key with only the prefix added, before other characters are replaced:
    // for "1 a" it names "item1 a", and the line below then gives the final "item1_a".
    if (startsWithDigitOrUnderscore(key))
        console(u"ArbKeyValidator: Key "_s + inQuotes(key) +
                u" starts with number/underscore, normalized to "_s + inQuotes(u"item"_s + key));
    const QString result = normalizedKeyQuietly(key);
    if (result != key)
        console(u"ArbKeyValidator: Normalized invalid key "_s + inQuotes(key) + u" to "_s + inQuotes(result));
    return result;
}

QString ArbKeyValidator::normalizedKeyQuietly(const QString &key) {
    if (key.isEmpty())
        return u"item_empty"_s;
    // A valid key returns before underscores are collapsed, so "a__b" stays as it is, while "a-_b"
    // becomes "a_b".
    if (key.startsWith(u'@') || isValidKey(key))
        return key;
    // For "9 a--b" the steps give "item9 a--b", then "item9_a__b", then "item9_a_b". For "-x" the
    // prefix comes only after the replacement: "_x", then "item_x".
    QString result = key;
    if (startsWithDigitOrUnderscore(result))
        result.prepend(u"item"_s);
    for (QChar &c : result) {
        if (!isKeyCharacter(c))
            c = u'_';
    }
    // A first character replaced just now.
    if (startsWithDigitOrUnderscore(result))
        result.prepend(u"item"_s);
    // Runs after both prefix steps, since a leading underscore has to be seen there first:
    // collapsing earlier would turn "_x" into "x" instead of "item_x".
    result = collapseUnderscores(result);
    if (result.isEmpty())
        result = u"item_invalid"_s;
    return result;
}

std::optional<QString> ArbKeyValidator::validateAndNormalizeKey(const QString &key) {
    QString normalized = normalizeKey(key);
    if (isValidKey(normalized))
        return normalized;
    console(u"ArbKeyValidator: Failed to normalize key "_s + inQuotes(key) + u", rejecting it"_s);
    return std::nullopt;
}

bool ArbKeyValidator::holdsHebrew(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'\u0590' && c <= u'\u05FF'; });
}

bool ArbKeyValidator::holdsArabic(QStringView text) {
    // The block lies inside the Basic Multilingual Plane, so no surrogate can be one of its points.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'\u0600' && c <= u'\u06FF'; });
}

void ArbKeyValidator::reportRejected(const QString &key) {
    console(u"ArbKeyValidator: Rejected invalid key: "_s + inQuotes(key));
}

void ArbKeyValidator::reportDuplicate(const QString &key, const QString &normalized) {
    console(u"ArbKeyValidator: Key "_s + inQuotes(key) + u" normalized to "_s + inQuotes(normalized) +
            u" which already exists, skipping duplicate"_s);
}
