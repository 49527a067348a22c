#pragma once

#include "arb/arb_document.h"
#include "utils/kordal_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class TemporaryWorkingDirectory;

// The item translation files, relative to the working folder.
inline const QString hebrewFile = QStringLiteral("lib/l10n/items/app_he.arb");
inline const QString englishFile = QStringLiteral("lib/l10n/items/app_en.arb");
inline const QString arabicFile = QStringLiteral("lib/l10n/items/app_ar.arb");

// Small helpers of the translation tests.
ArbEntries entriesOf(std::initializer_list<std::pair<QString, QString>> pairs);
// "key=text" per entry, in order.
QStringList pairsOf(const ArbEntries &entries);
// The copies the store made of a damaged Hebrew item file, by name.
QStringList corruptCopies(const TemporaryWorkingDirectory &folder);
// A golden file's bytes without the one line feed that ends the file on disk.
QByteArray goldenFile(const QString &path);

// The failure's text form; empty when the task succeeded.
template<typename T> QCoro::Task<QString> failureOf(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return errorText(error);
    }
    co_return QString();
}
