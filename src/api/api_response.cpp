/*
 * Builds the success and error envelopes and writes them as JSON, putting in a key only for a
 * value that is there.
 */
#include "api_response.h"

ApiResponse ApiResponse::success(Json data, std::optional<QString> message) {
    ApiResponse response{.isSuccess = true, .message = std::move(message)};
    // With JSON null the data stays unset, so success() without arguments becomes just {"success":
    // true}.
    if (!data.is_null())
        response.data = std::move(data);
    return response;
}

ApiResponse ApiResponse::error(QString error) {
    return {.isSuccess = false, .errorMessage = std::move(error)};
}

Json ApiResponse::toJson() const & {
    // The moving overload empties a copy, so this response keeps its data.
    return ApiResponse(*this).toJson();
}

Json ApiResponse::toJson() && {
    Json map = Json::object();
    map["success"] = isSuccess;
    if (data && !data->is_null())
        map["data"] = std::move(*data);
    if (errorMessage)
        map["error"] = ::toJson(*errorMessage);
    if (message)
        map["message"] = ::toJson(*message);
    return map;
}
