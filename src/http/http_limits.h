#pragma once

#include <QtGlobal>

// What one connection may make the server hold. Past these the request is refused with a clean error
// answer (431, 413) and the connection is closed, instead of memory growing with whatever a peer sends.
struct HttpLimits {
    // Request line and header fields together.
    qsizetype maxHeadBytes = 64 * 1024;
    // One request body; catalogue and printer imports of several megabytes are legitimate.
    qsizetype maxBodyBytes = 32 * 1024 * 1024;
    // Requests read ahead on one keep-alive connection while earlier ones still wait for their answer;
    // past this the connection is not read until an answer went out.
    int maxQueuedRequests = 16;
    // Bytes of an open stream that the peer has not read yet; a peer that lags further behind is dropped.
    qsizetype maxStreamBacklogBytes = 4 * 1024 * 1024;
};
