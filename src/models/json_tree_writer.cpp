/*
 * Stores an empty optional as an explicit JSON null, so the key is present either way.
 */
#include "json_tree_writer.h"

void JsonTreeWriter::field(const char *key, const std::optional<QString> &text) {
    _object[key] = text ? toJson(*text) : Json();
}

void JsonTreeWriter::field(const char *key, const std::optional<DateTime> &time) {
    _object[key] = time ? toJson(time->toIsoString()) : Json();
}
