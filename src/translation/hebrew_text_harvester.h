#pragma once

#include "translation/hebrew_text_collection.h"
#include "utils/json_helpers.h"

#include <QCoroTask>

#include <memory>

class DatabaseService;
class ItemDatabaseService;

// Gathers the Hebrew point-of-sale texts that the Hebrew item file should hold, from the item catalogue
// and the orders database's stored items, and adds to the file those it lacks. Each database may be
// absent. The console lines are AiTranslationService's, whose harvesting this is.
class HebrewTextHarvester {
public:
    // Every point-of-sale text of the item catalogue (in pages of 1000) and, with an orders database, of
    // its stored items. Never fails: a catalogue page that cannot be read ends the catalogue with what
    // was read, an orders database that fails is written to the console and left out.
    static QCoro::Task<HebrewTextCollection> collect(std::shared_ptr<ItemDatabaseService> catalogue,
                                                     std::shared_ptr<DatabaseService> orders);
    // One sync pass: collects, then in one job of the translation-file store migrates the Hebrew item
    // file's "_TA" keys and adds the collected Hebrew texts it lacks, writing it only when anything was
    // added. Gives that count. A file that is not strict UTF-8 or not a JSON object, or a failed write,
    // fails after a console line; the file then stays as it was.
    static QCoro::Task<int> syncHebrewFile(std::shared_ptr<ItemDatabaseService> catalogue,
                                           std::shared_ptr<DatabaseService> orders);
    // The number of new Hebrew texts of the order (its Order::toJson form) added to the Hebrew item
    // file, in one job of the translation-file store. Never fails: any failure (a file that is not
    // strict UTF-8 or not an object, an order of another shape, a failed write) writes its console line
    // and gives 0, with the file as it was.
    static QCoro::Task<int> addTextsOfOrder(Json order);

private:
    static QCoro::Task<> _collectFromCatalogue(std::shared_ptr<ItemDatabaseService> catalogue,
                                               HebrewTextCollection &collection);
    // Adds the orders database's stored items to the collection; fails after its console line.
    static QCoro::Task<> _collectFromOrders(std::shared_ptr<DatabaseService> orders,
                                            HebrewTextCollection &collection);
};
