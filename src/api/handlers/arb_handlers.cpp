/*
 * Answers read-only requests from two sources: the display settings service, read through a table
 * of keys and getters, and the translation folder on disk. Successful JSON answers pass through
 * sendData, which wraps them with ApiResponse, while a downloaded file goes out as raw bytes
 * through sendFile. Each handler turns an exception into a 500 with its own prefix. Nothing is
 * kept between requests.
 */
#include "arb_handlers.h"

#include "api/api_context.h"
#include "api/api_http.h"
#include "api/api_response.h"
#include "http/http_response_writer.h"
#include "settings/display_settings_service.h"
#include "translation/translation_file_store.h"
#include "translation/translation_folder.h"
#include "utils/await_all.h"
#include "utils/kordal_error.h"

#include <QFileInfo>

#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The overload picks the JSON type. Without this one a flag would convert to double and be sent as
// a number instead of true or false. The overloads stand before readSetting because a template
// finds functions for built-in types only among those declared ahead of it.
Json asJson(bool value) {
    return value;
}

Json asJson(double value) {
    return value;
}

Json asJson(const QStringList &texts) {
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(toJson(text));
    return array;
}

using SettingReader = QCoro::Task<Json> (*)(const DisplaySettingsService &);

// The getter is a template argument, not a parameter, so every instance has the same plain
// signature and fits SettingReader, whatever type its getter gives. The coroutine keeps just a
// reference to the service, so its caller must hold the service until the task ends.
template<auto getter> QCoro::Task<Json> readSetting(const DisplaySettingsService &settings) {
    const auto value = co_await (settings.*getter)();
    co_return asJson(value);
}

struct DisplayValue {
    const char *key;
    SettingReader read;
};

using Display = DisplaySettingsService;
// The position in this table ties a result to its key in readDisplaySettings. Removing an entry
// without lowering 21 would leave a last element with a null key and a null reader, which the read
// loop would then call.
const std::array<DisplayValue, 21> displayValues{{
    {"redWords", &readSetting<&Display::getRedWords>},
    {"greenWords", &readSetting<&Display::getGreenWords>},
    {"blueWords", &readSetting<&Display::getBlueWords>},
    {"orangeWords", &readSetting<&Display::getOrangeWords>},
    {"rukFontSize", &readSetting<&Display::getRukFontSize>},
    {"flexibleRukSize", &readSetting<&Display::getFlexibleRukSize>},
    {"alwaysShowFullRuk", &readSetting<&Display::getAlwaysShowFullRuk>},
    {"showCommentsAsList", &readSetting<&Display::getShowCommentsAsList>},
    {"hideNegativePriceItems", &readSetting<&Display::getHideNegativePriceItems>},
    {"hiddenItemNames", &readSetting<&Display::getHiddenItemNames>},
    {"showIngredients", &readSetting<&Display::getShowIngredients>},
    {"showTerminal", &readSetting<&Display::getShowTerminal>},
    {"showOrderTime", &readSetting<&Display::getShowOrderTime>},
    {"showBranch", &readSetting<&Display::getShowBranch>},
    {"showCashier", &readSetting<&Display::getShowCashier>},
    {"showCustomer", &readSetting<&Display::getShowCustomer>},
    {"showOrderId", &readSetting<&Display::getShowOrderId>},
    {"showAmount", &readSetting<&Display::getShowAmount>},
    {"showIgulAgorot", &readSetting<&Display::getShowIgulAgorot>},
    {"showActiveTime", &readSetting<&Display::getShowActiveTime>},
    {"showItemNumber", &readSetting<&Display::getShowItemNumber>},
}};

// Every read starts at once; all of them end before a failure is passed on, so none is left running on
// a service the request no longer holds.
QCoro::Task<Json> readDisplaySettings(std::shared_ptr<DisplaySettingsService> settings) {
    // The settings pointer is taken by value, so this coroutine's frame keeps the service alive
    // while the reads, which hold references to it, are running.
    std::vector<QCoro::Task<Json>> reads;
    reads.reserve(displayValues.size());
    for (const DisplayValue &value : displayValues)
        reads.push_back(value.read(*settings));
    const QList<Json> values = co_await awaitAll(reads);
    Json data = Json::object();
    // Results are paired with keys by position: values[0] goes under "redWords", values[1] under
    // "greenWords".
    for (std::size_t index = 0; index < displayValues.size(); ++index)
        data[displayValues[index].key] = values[qsizetype(index)];
    co_return data;
}

void sendData(HttpResponseWriter &response, Json data) {
    ApiHttp::sendJsonResponse(response, 200, ApiResponse::success(std::move(data)).toJson());
}

void sendDirectoryNotFound(HttpResponseWriter &response) {
    ApiHttp::sendError(response, 404, u"Translation directory not found"_s);
}

// {"files": …, "count": the number of files}.
Json filesWithCount(Json files) {
    // The size is taken before the move, because the braces below are evaluated from left to right
    // and files has been moved from by the time the count would be read.
    const std::size_t count = files.size();
    return {{"files", std::move(files)}, {"count", count}};
}

void sendFile(HttpResponseWriter &response, const QString &name, const QString &path) {
    // The whole file is read before anything is sent, so an exception from reading can still
    // become the handler's 500.
    const QByteArray bytes = TranslationFolder::readFile(path);
    // The writer adds the one Content-Length, the body's true length.
    response.send(200,
                  {{"Content-Type", "application/json"},
                   {"Content-Disposition", "attachment; filename=\"" + name.toUtf8() + '"'}},
                  bytes);
}

} // namespace

QCoro::Task<> ArbHandlers::handleGetRukDisplaySettings(const HttpRequest &, HttpResponseWriter &response,
                                                       const ApiContext &context) {
    try {
        const Json settings = co_await readDisplaySettings(context.displaySettingsService);
        sendData(response, settings);
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error loading settings: "_s, error);
    }
}

QCoro::Task<> ArbHandlers::handleGetTranslationFiles(const HttpRequest &, HttpResponseWriter &response,
                                                     const ApiContext &) {
    try {
        const std::optional<QString> folder = TranslationFolder::find();
        if (!folder)
            sendDirectoryNotFound(response);
        else
            sendData(response, filesWithCount(TranslationFolder::readAllTexts(*folder)));
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error loading translation files: "_s, error);
    }
    // Nothing above is awaited, so this co_return is what makes the function a coroutine and gives
    // its caller a task.
    co_return;
}

QCoro::Task<> ArbHandlers::handleDownloadArbFile(const HttpRequest &, HttpResponseWriter &response,
                                                 const ApiContext &context) {
    try {
        // The segment as sent, never decoded: the name that is checked is the name that is opened.
        const QString name = context.routeParams.value(u"filename"_s);
        const TranslationFolder::Lookup lookup = TranslationFolder::locate(name);
        // The path is used for Found alone. A name that is not acceptable gives 400, an acceptable
        // one without a file gives 404.
        switch (lookup.outcome) {
        case TranslationFolder::Lookup::Outcome::InvalidName:
            ApiHttp::sendError(response, 400, u"Invalid filename. Must be an ARB file."_s);
            break;
        case TranslationFolder::Lookup::Outcome::NotFound:
            ApiHttp::sendError(response, 404, u"ARB file not found: "_s + name);
            break;
        case TranslationFolder::Lookup::Outcome::Found:
            sendFile(response, name, lookup.path);
            break;
        }
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error downloading ARB file: "_s, error);
    }
    // Needed for the same reason as in handleGetTranslationFiles: the body has no other coroutine
    // keyword.
    co_return;
}

QCoro::Task<> ArbHandlers::handleListArbFiles(const HttpRequest &, HttpResponseWriter &response,
                                              const ApiContext &) {
    try {
        const std::optional<QString> folder = TranslationFolder::find();
        if (!folder) {
            sendDirectoryNotFound(response);
            co_return;
        }
        // Started as an array, so a folder without translation files answers "files": [] with
        // count 0.
        Json files = Json::array();
        for (const QFileInfo &file : TranslationFolder::translationFiles(*folder))
            files.push_back(TranslationFolder::fileEntry(file));
        sendData(response, filesWithCount(std::move(files)));
    } catch (const std::exception &error) {
        ApiHttp::sendFailure(response, 500, u"Error listing ARB files: "_s, error);
    }
}
