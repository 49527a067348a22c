/*
 * Turns the configured version macro, a string literal, into a QString.
 */
#include "product_version.h"

#include "product_version_config.h"

QString productVersionText() {
    return QStringLiteral(KORDAL_PRODUCT_VERSION);
}
