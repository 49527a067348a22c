#pragma once

#include "widgets/kit/icons.h"

#include <QColor>
#include <QString>

class AppLocalizations;

// The label, icon and colour of an order's service method ("takeaway", "delivery", "inplace" in any
// letter case); any other text shows as written with the grey information mark.
class MethodHelper {
public:
    explicit MethodHelper(const AppLocalizations *catalogue);
    // Over the installed catalogue.
    MethodHelper();

    QString getDisplayName(const QString &method) const;
    IconGlyph getIcon(const QString &method) const;
    QColor getColor(const QString &method) const;

private:
    const AppLocalizations &_catalogue;
};
