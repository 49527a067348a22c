#pragma once

#include "services/sms/activetrail_sms_service.h"

// The steps of a send, which only the gateway uses.
struct ActiveTrailSmsServiceTestAccess {
    static constexpr auto _buildRequestBody = &ActiveTrailSmsService::_buildRequestBody;
    static constexpr auto _buildHeaders = &ActiveTrailSmsService::_buildHeaders;
    static constexpr auto _buildUri = &ActiveTrailSmsService::_buildUri;
};
