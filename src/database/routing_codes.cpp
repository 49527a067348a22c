/*
 * Cleans item and routing codes and finds the printer that serves a code. Codes are trimmed and
 * empty ones dropped, whether they come from a JSON list or from comma-separated text, so both
 * sources give comparable lists.
 */
#include "routing_codes.h"

#include "utils/blanks.h"
#include "utils/console.h"
#include "utils/intake_values.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString trimmedText(const Json &value) {
    return trimBlanks(textForm(value).value_or(QString()));
}

} // namespace

QString normalizeItemCode(const QString &itemCode, QStringView writer) {
    const QString trimmed = trimBlanks(itemCode);
    // The longer suffix is tried first: "K7_TA" becomes "K7", whereas trying "TA" first would
    // leave "K7_". Returning inside the loop removes one suffix at most, so "K7TA_TA" becomes
    // "K7TA".
    for (const QString &suffix : {u"_TA"_s, u"TA"_s}) {
        if (trimmed.endsWith(suffix)) {
            const QString stripped = trimmed.chopped(suffix.size());
            console(writer.toString() + u": Removed \""_s + suffix + u"\" suffix from itemId: "_s + itemCode +
                    u" -> "_s + stripped);
            return stripped;
        }
    }
    return trimmed;
}

QStringList routingCodesOf(const Json &list) {
    QStringList codes;
    for (const Json &element : list) {
        // An element's "id" is looked up only on objects, because value() throws on any other JSON
        // kind.
        const QString code =
            element.is_object() ? trimmedText(element.value("id", Json())) : trimmedText(element);
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

QStringList splitRoutingCodes(QStringView text) {
    QStringList codes;
    for (const QStringView part : text.split(u',')) {
        const QString code = trimBlanks(part);
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

QString printerNameFor(const QList<Json> &printers, const QString &code) {
    for (const Json &printer : printers) {
        const auto named = printer.find("name");
        const auto list = printer.find("routingList");
        if (named == printer.end() || list == printer.end())
            continue;
        const QString name = textForm(*named).value_or(QString());
        if (name.isEmpty())
            continue;
        for (const Json &element : *list) {
            // Only the element is trimmed here, so the caller must pass a code that is already
            // trimmed.
            if (trimmedText(element) == code)
                return name;
        }
    }
    return code;
}
