/*
 * Maps the text of a service method to a label, an icon and a colour. The three getters first turn
 * the text into an enum value through methodOf(), so they agree on which spellings count as the
 * same method.
 */
#include "method_helper.h"

#include "l10n/app_localizations.h"
#include "widgets/card/localization_helper.h"

using namespace Qt::Literals::StringLiterals;

namespace {

enum class ServiceMethod { takeaway, delivery, inplace, other };

ServiceMethod methodOf(const QString &method) {
    // Only letter case is forgiven: "Delivery" matches, while the same word with a space around it
    // falls to `other`.
    const QString lower = method.toLower();
    if (lower == u"takeaway"_s)
        return ServiceMethod::takeaway;
    if (lower == u"delivery"_s)
        return ServiceMethod::delivery;
    if (lower == u"inplace"_s)
        return ServiceMethod::inplace;
    return ServiceMethod::other;
}

} // namespace

// The helper is a temporary, used for its fallback to Hebrew. The reference stays valid after it
// is gone, because it points to the catalogue itself and not into the helper.
MethodHelper::MethodHelper(const AppLocalizations *catalogue)
    : _catalogue(LocalizationHelper(catalogue).catalogue()) {}

MethodHelper::MethodHelper()
    : MethodHelper(AppLocalizations::current()) {}

QString MethodHelper::getDisplayName(const QString &method) const {
    switch (methodOf(method)) {
    case ServiceMethod::takeaway:
        return u"TA"_s;
    case ServiceMethod::delivery:
        return _catalogue.delivery();
    case ServiceMethod::inplace:
        return _catalogue.dineIn();
    case ServiceMethod::other:
        break;
    }
    // The caller's own text, not the lower-case copy: "Pickup" stays "Pickup".
    return method;
}

IconGlyph MethodHelper::getIcon(const QString &method) const {
    switch (methodOf(method)) {
    case ServiceMethod::takeaway:
        return Icons::shoppingBag;
    case ServiceMethod::delivery:
        return Icons::deliveryDining;
    case ServiceMethod::inplace:
        return Icons::restaurant;
    case ServiceMethod::other:
        break;
    }
    return Icons::info;
}

QColor MethodHelper::getColor(const QString &method) const {
    switch (methodOf(method)) {
    case ServiceMethod::takeaway:
        return QColor(0xFF9800);
    case ServiceMethod::delivery:
        return QColor(0xF44336);
    case ServiceMethod::inplace:
        return QColor(0x2196F3);
    case ServiceMethod::other:
        break;
    }
    return QColor(0x9E9E9E);
}
