#include "http/http_codec.h"
#include "http/http_request_parser.h"
#include "utils/decode_utf8_strict.h"
#include "utils/kordal_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// What the pipeline will do with a request it is given.
void useRequest(const HttpRequest &request) {
    parseQueryParameters(request.query);
    request.headers.value("authorization");
    try {
        decodeUtf8Strict(request.body);
    } catch (const FormatError &) {
    }
}

} // namespace

// The first byte picks the size of the pieces the rest arrives in, as a network would cut the stream;
// the rest is one connection's bytes. Beyond crashes, it checks that the parser never claims more bytes
// than it was given and that it only asks for more data once it has used all it had.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype pieceSize = 1 + data[0] % 64;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    HttpRequestParser parser({.maxHeadBytes = 4096, .maxBodyBytes = 64 * 1024});
    for (qsizetype start = 0; start < stream.size(); start += pieceSize) {
        QByteArrayView rest = stream.sliced(start, std::min(pieceSize, stream.size() - start));
        while (!rest.isEmpty()) {
            qsizetype consumed = 0;
            const auto step = parser.parse(rest, consumed);
            if (consumed < 0 || consumed > rest.size())
                std::abort();
            rest = rest.sliced(consumed);
            if (step == HttpRequestParser::Step::Failed)
                return 0;
            if (step == HttpRequestParser::Step::NeedMoreData && !rest.isEmpty())
                std::abort();
            if (step == HttpRequestParser::Step::RequestReady)
                useRequest(parser.takeRequest());
        }
    }
    return 0;
}
