#include "http/http_answer_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The first byte picks the size of the pieces the rest arrives in, as a network would cut the stream,
// and whether the body's sink refuses a piece past 1 KiB; the rest is what a peer answered. Beyond
// crashes, it checks that the parser never claims more bytes than it was given, only asks for more
// data once it has used all it had, and never gives the sink more than it received.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype pieceSize = 1 + data[0] % 64;
    const bool refusesPastOneKiB = data[0] & 0x80;
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    qsizetype bodyBytes = 0;
    HttpAnswerParser parser([&](QByteArrayView piece) {
        bodyBytes += piece.size();
        return !refusesPastOneKiB || bodyBytes <= 1024;
    });
    bool ended = false;
    for (qsizetype start = 0; start < stream.size() && !ended; start += pieceSize) {
        QByteArrayView rest = stream.sliced(start, std::min(pieceSize, stream.size() - start));
        while (!rest.isEmpty() && !ended) {
            qsizetype consumed = 0;
            const auto step = parser.parse(rest, consumed);
            if (consumed < 0 || consumed > rest.size())
                std::abort();
            rest = rest.sliced(consumed);
            if (step == HttpAnswerParser::Step::NeedMoreData && !rest.isEmpty())
                std::abort();
            if (step == HttpAnswerParser::Step::HeadReady)
                parser.headers();
            ended = step == HttpAnswerParser::Step::Complete || step == HttpAnswerParser::Step::Stopped ||
                    step == HttpAnswerParser::Step::Failed;
        }
    }
    if (!ended)
        parser.finish();
    if (bodyBytes > stream.size())
        std::abort();
    return 0;
}
