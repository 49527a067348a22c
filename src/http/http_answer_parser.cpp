/*
 * Drives the http-parser library through one answer, a step at a time. Its callbacks collect the
 * header fields, pass body pieces to the sink, and pause the library after the head and after the
 * whole answer. Each notes the step it reached in a member, and stepAfter() combines that with the
 * library's error state into the result of parse() or finish().
 */
#include "http_answer_parser.h"

#include "http/http_headers.h"

#include <http_parser.h>

using namespace Qt::Literals::StringLiterals;

namespace {

HttpAnswerParser &answerParserOf(http_parser *parser) {
    return *static_cast<HttpAnswerParser *>(parser->data);
}

} // namespace

HttpAnswerParser::HttpAnswerParser(BodySink body)
    : _body(std::move(body))
    , _parser(std::make_unique<http_parser>()) {
    http_parser_init(_parser.get(), HTTP_RESPONSE);
    // The static callbacks find their object through this pointer, so the parser must stay at one
    // address while in use.
    _parser->data = this;
}

HttpAnswerParser::~HttpAnswerParser() = default;

HttpAnswerParser::Step HttpAnswerParser::parse(QByteArrayView data, qsizetype &consumed) {
    _started = _started || !data.isEmpty();
    _stepReached = Step::NeedMoreData;
    const std::size_t used =
        http_parser_execute(_parser.get(), &librarySettings(), data.data(), std::size_t(data.size()));
    consumed = qsizetype(used);
    return stepAfter(used, std::size_t(data.size()));
}

HttpAnswerParser::Step HttpAnswerParser::finish() {
    _stepReached = Step::NeedMoreData;
    // A length of zero tells the library that the input has ended. That completes a body without a
    // set length, but is an error in the middle of a head or of a counted body.
    http_parser_execute(_parser.get(), &librarySettings(), nullptr, 0);
    return stepAfter(0, 0);
}

HttpAnswerParser::Step HttpAnswerParser::stepAfter(std::size_t used, std::size_t given) {
    const auto error = HTTP_PARSER_ERRNO(_parser.get());
    // A pause is the callbacks' own doing, not a failure. It is lifted here so that the next
    // parse() carries on from the same place.
    if (error == HPE_PAUSED) {
        http_parser_pause(_parser.get(), 0);
        return _stepReached;
    }
    // A refusal also leaves a callback error in the library, so it must be told apart before the
    // general failure test.
    if (_sinkRefused)
        return Step::Stopped;
    if (error != HPE_OK || used != given || _parser->upgrade) {
        _failure = error == HPE_OK ? u"the peer switched protocols"_s
                                   : QString::fromLatin1(http_errno_description(error));
        return Step::Failed;
    }
    return _stepReached;
}

int HttpAnswerParser::onHeaderField(http_parser *parser, const char *at, std::size_t length) {
    auto &self = answerParserOf(parser);
    // Names and values may arrive in pieces. A new pair starts only when a name follows a value:
    // "Con", "tent-Type", "text/", "html" make one pair.
    if (self._lastDataWasValue || self._headers.isEmpty())
        self._headers.append(std::pair<QByteArray, QByteArray>());
    self._headers.last().first.append(at, qsizetype(length));
    self._lastDataWasValue = false;
    return 0;
}

int HttpAnswerParser::onHeaderValue(http_parser *parser, const char *at, std::size_t length) {
    auto &self = answerParserOf(parser);
    self._headers.last().second.append(at, qsizetype(length));
    self._lastDataWasValue = true;
    return 0;
}

// An interim answer ("100 Continue" and the like) is read past: the real one follows it.
int HttpAnswerParser::onHeadersComplete(http_parser *parser) {
    auto &self = answerParserOf(parser);
    // Without a pause the library reads on to the end of the interim answer, where
    // onMessageComplete() drops its fields.
    if (parser->status_code / 100 == 1)
        return 0;
    // Trimmed only now, because a blank at the end of one piece may turn out to be inside the
    // value.
    for (auto &[name, value] : self._headers)
        value = HttpHeaders::withoutTrailingBlanks(std::move(value));
    self._statusCode = int(parser->status_code);
    // The library counts the length down as the body arrives: it is taken before the first piece.
    if (parser->flags & F_CONTENTLENGTH)
        self._announcedLength = qint64(parser->content_length);
    self._stepReached = Step::HeadReady;
    // The pause lets the caller see the head before any of the body reaches the sink.
    http_parser_pause(parser, 1);
    return 0;
}

int HttpAnswerParser::onBody(http_parser *parser, const char *at, std::size_t length) {
    auto &self = answerParserOf(parser);
    // The view points into the bytes given to parse(), so a sink must copy what it wants to keep.
    if (self._body(QByteArrayView(at, qsizetype(length))))
        return 0;
    self._sinkRefused = true;
    return 1;
}

int HttpAnswerParser::onMessageComplete(http_parser *parser) {
    auto &self = answerParserOf(parser);
    if (parser->status_code / 100 == 1) {
        self._headers.clear();
        self._lastDataWasValue = false;
        return 0;
    }
    self._stepReached = Step::Complete;
    // Stops the library from reading bytes after this answer as the start of another.
    http_parser_pause(parser, 1);
    return 0;
}

const http_parser_settings &HttpAnswerParser::librarySettings() {
    static const http_parser_settings settings = [] {
        http_parser_settings callbacks;
        http_parser_settings_init(&callbacks);
        callbacks.on_header_field = &HttpAnswerParser::onHeaderField;
        callbacks.on_header_value = &HttpAnswerParser::onHeaderValue;
        callbacks.on_headers_complete = &HttpAnswerParser::onHeadersComplete;
        callbacks.on_body = &HttpAnswerParser::onBody;
        callbacks.on_message_complete = &HttpAnswerParser::onMessageComplete;
        return callbacks;
    }();
    return settings;
}
