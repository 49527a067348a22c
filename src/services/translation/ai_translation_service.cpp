#include "ai_translation_service.h"

AiTranslationService::AiTranslationService(std::shared_ptr<ItemDatabaseService> itemDatabaseService,
                                           std::shared_ptr<DatabaseService> databaseService,
                                           QUrl chatCompletionsUrl, QString model)
    : _itemDatabaseService(std::move(itemDatabaseService))
    , _databaseService(std::move(databaseService))
    , _chatCompletionsUrl(std::move(chatCompletionsUrl))
    , _model(std::move(model)) {}

QCoro::Task<int> AiTranslationService::detectAndAddNewItemsFromOrder(Json) {
    co_return 0;
}
