/*
 * Composes an error's text once and words any exception.
 */
#include "kordal_error.h"

// text() reads _message and _kind, so _utf8 must stay declared last.
KordalError::KordalError(QString message, QString kind)
    : _message(std::move(message))
    , _kind(std::move(kind))
    , _utf8(text().toUtf8()) {}

QString errorText(const std::exception &error) {
    if (const auto *own = dynamic_cast<const KordalError *>(&error))
        return own->text();
    return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}
