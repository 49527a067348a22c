#pragma once

#include "services/translation/arb_document.h"
#include "utils/json_helpers.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

class DatabaseService;
class ItemDatabaseService;

// The language-model translation service the HTTP server holds for its whole life. The translation of
// new point-of-sale texts is not part of the program yet: detection adds nothing. Its readers of the
// item translation files are.
class AiTranslationService {
public:
    AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                         std::shared_ptr<DatabaseService> databaseService, QUrl chatCompletionsUrl,
                         QString model);

    // The number of new item texts of the order (its stored JSON form) added to the Hebrew item
    // translation file. Never fails. Gives 0 and changes nothing until the translation subsystem comes.
    QCoro::Task<int> detectAndAddNewItemsFromOrder(Json order);

    // The entries of the Hebrew item file, keys normalised (a later member whose key normalises to a
    // collected one replaces its value in its place). Fails, after a console line, when the file is
    // missing, unreadable or not a JSON object.
    QCoro::Task<ArbEntries> readHebrewArbFile();
    // The entries of the language's item file, as above. Never fails: a missing or unreadable file
    // gives an empty map after a console line.
    QCoro::Task<ArbEntries> readArbFile(QString languageCode);

    const QUrl &chatCompletionsUrl() const { return _chatCompletionsUrl; }
    const QString &model() const { return _model; }

private:
    std::shared_ptr<ItemDatabaseService> _itemDatabaseService;
    std::shared_ptr<DatabaseService> _databaseService;
    QUrl _chatCompletionsUrl;
    QString _model;
};
