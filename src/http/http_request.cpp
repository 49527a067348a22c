/*
 * Prints a request for debugging as method, path, query, header names and peer, with the body
 * reduced to its size.
 */
#include "http_request.h"

QDebug operator<<(QDebug debug, const HttpRequest &request) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "HttpRequest(" << request.method << ' ' << request.path;
    if (!request.query.isEmpty())
        debug << '?' << request.query;
    debug << ", " << request.headers << ", body " << request.body.size() << " bytes, peer "
          << request.peerAddress.toString() << ')';
    return debug;
}
