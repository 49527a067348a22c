/*
 * Turns a byte stream into requests in two alternating stages: the method token is read by hand,
 * then the http-parser library reads the rest, fed a fixed GET in place of the token. The
 * library's callbacks collect target, fields and body, and pause it after the head and after the
 * whole request, which lets parse() return at those points. A second scan goes over the bytes the
 * library took and applies stricter rules to the head. All stages share one failure status; once
 * it is set, nothing more is read.
 */
#include "http_request_parser.h"

#include <http_parser.h>

#include <QRegularExpression>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The library reads the request line from here on: it is given this instead of the method token,
// which has no other effect on how it reads the rest (CONNECT would).
constexpr QByteArrayView libraryMethod = "GET ";

// Both views point into the caller's target, or at a literal for the path "/", so they must not
// outlive it.
struct Target {
    QByteArrayView path;
    QByteArrayView query;
};

// Origin form "/path?query", absolute form "http://host/path?query", or anything else ("*") as a path.
Target splitTarget(QByteArrayView target) {
    QByteArrayView rest = target;
    const qsizetype schemeEnd = rest.startsWith('/') ? -1 : rest.indexOf("://");
    if (schemeEnd >= 0) {
        qsizetype pathStart = schemeEnd + 3;
        while (pathStart < rest.size() && !QByteArrayView("/?#").contains(rest[pathStart]))
            ++pathStart;
        rest = rest.sliced(pathStart);
    }
    // The fragment is cut first, so a question mark behind the # does not start a query.
    const qsizetype fragment = rest.indexOf('#');
    if (fragment >= 0)
        rest = rest.first(fragment);
    const qsizetype question = rest.indexOf('?');
    Target parts{rest, {}};
    if (question >= 0)
        parts = {rest.first(question), rest.sliced(question + 1)};
    if (schemeEnd >= 0 && parts.path.isEmpty())
        parts.path = "/";
    return parts;
}

HttpRequestParser &owner(http_parser *parser) {
    return *static_cast<HttpRequestParser *>(parser->data);
}

} // namespace

HttpRequestParser::HttpRequestParser(const HttpLimits &limits)
    : _limits(limits)
    , _parser(std::make_unique<http_parser>()) {
    http_parser_init(_parser.get(), HTTP_REQUEST);
    // The callbacks are static functions and find their object through this pointer, so the object
    // must keep its address.
    _parser->data = this;
}

HttpRequestParser::~HttpRequestParser() = default;

// After a failure the loop does not run: consumed stays 0 and Failed comes back again. Otherwise
// the call returns at the first step reached, even when data holds further requests.
HttpRequestParser::Step HttpRequestParser::parse(QByteArrayView data, qsizetype &consumed) {
    consumed = 0;
    while (_failureStatus == 0 && consumed < data.size()) {
        if (_atMessageStart) {
            consumed += readMethod(data.sliced(consumed));
            continue;
        }
        const Step step = runLibrary(data.sliced(consumed), consumed);
        if (step != Step::NeedMoreData)
            return step;
    }
    return _failureStatus == 0 ? Step::NeedMoreData : Step::Failed;
}

HttpRequest HttpRequestParser::takeRequest() {
    return std::exchange(_finished, {});
}

// Blank lines before a request are skipped, as the library would; the token ends at the first blank.
qsizetype HttpRequestParser::readMethod(QByteArrayView data) {
    for (qsizetype used = 0; used < data.size(); ++used) {
        const char c = data[used];
        if (_method.isEmpty() && (c == '\r' || c == '\n'))
            continue;
        // _method survives between calls, so "PO" now and "ST " later still give POST. The blank
        // is used up here because libraryMethod brings its own.
        if (c == ' ' && !_method.isEmpty()) {
            _request.method = QString::fromLatin1(_method);
            _method.clear();
            _atMessageStart = false;
            _headScan = HeadScan::RequestLine;
            _requestLine.clear();
            http_parser_execute(_parser.get(), &librarySettings(), libraryMethod.data(),
                                libraryMethod.size());
            return used + 1;
        }
        // A blank before any method character is refused here too, since it is no token character.
        if (!HttpHeaders::isTokenChar(c)) {
            fail(400);
            return used;
        }
        if (!countHeadBytes(1))
            return used;
        _method.append(c);
    }
    return data.size();
}

HttpRequestParser::Step HttpRequestParser::runLibrary(QByteArrayView data, qsizetype &consumed) {
    _stepReached = Step::NeedMoreData;
    const std::size_t used =
        http_parser_execute(_parser.get(), &librarySettings(), data.data(), std::size_t(data.size()));
    consumed += qsizetype(used);
    // The scan comes before the library's error is judged, so a 505 found by it is not covered by
    // the general 400 below.
    if (!scanHead(data.first(qsizetype(used))))
        return Step::Failed;
    const auto error = HTTP_PARSER_ERRNO(_parser.get());
    if (error == HPE_PAUSED) {
        // The pause only served to get out of the library; it is lifted so that the next call can
        // read on.
        http_parser_pause(_parser.get(), 0);
        return _stepReached;
    }
    if (error != HPE_OK || used != std::size_t(data.size())) {
        // When a callback stopped the library, it had already called fail() with the exact status,
        // and this one changes nothing.
        fail(error == HPE_HEADER_OVERFLOW ? 431 : 400);
        return Step::Failed;
    }
    return Step::NeedMoreData;
}

// Follows the head through the bytes the library has read; a refusal here outranks the library's
// success (it pauses at the end of the head, so the check is done before anyone sees the head).
bool HttpRequestParser::scanHead(QByteArrayView consumed) {
    for (const char c : consumed) {
        const char previous = std::exchange(_previousHeadByte, c);
        // In this switch continue accepts the byte and goes on to the next, while break leads to
        // the 400 after it.
        switch (_headScan) {
        case HeadScan::RequestLine:
            if (c != '\n') {
                _requestLine.append(c);
                continue;
            }
            // A wrong version has already set its own status in checkRequestLine(), which the 400
            // below does not replace.
            if (previous != '\r' || !checkRequestLine())
                break;
            _headScan = HeadScan::LineStart;
            continue;
        case HeadScan::LineStart:
            if (c == '\r') {
                _headScan = HeadScan::FinalLineFeed;
                continue;
            }
            // A blank or tab here folds the line into the one before it; LF alone ends no line.
            if (!HttpHeaders::isTokenChar(c))
                break;
            _headScan = HeadScan::Name;
            continue;
        case HeadScan::Name:
            // A blank before the colon, as in "Host : a", is no token character and is refused.
            if (c == ':')
                _headScan = HeadScan::Value;
            else if (!HttpHeaders::isTokenChar(c))
                break;
            continue;
        case HeadScan::Value:
            if (c == '\n' && previous != '\r')
                break;
            if (c == '\n')
                _headScan = HeadScan::LineStart;
            continue;
        case HeadScan::FinalLineFeed:
            if (c != '\n')
                break;
            _headScan = HeadScan::Done;
            continue;
        case HeadScan::Done:
            return true;
        }
        fail(400);
        return false;
    }
    return true;
}

// The request line after the method: "<target> HTTP/1.0" or "<target> HTTP/1.1", then CR (LF follows).
bool HttpRequestParser::checkRequestLine() {
    // The text still ends in its CR, which the pattern needs. "/a HTTP/1.1" passes, "/a HTTP/2.0"
    // matches but gives 505, and "/a HTTP/1.10" or a line without a version does not match and
    // gives 400.
    static const QRegularExpression version(u" HTTP/([0-9])\\.([0-9])\r$"_s);
    const QRegularExpressionMatch match = version.match(QString::fromLatin1(_requestLine));
    if (!match.hasMatch()) {
        fail(400);
        return false;
    }
    if (match.captured(1) != u"1" || (match.captured(2) != u"0" && match.captured(2) != u"1")) {
        fail(505);
        return false;
    }
    return true;
}

// Counts the method, target, field names and field values, not the separators between them. A head
// of exactly maxHeadBytes still passes.
bool HttpRequestParser::countHeadBytes(qsizetype count) {
    _headBytes += count;
    if (_headBytes <= _limits.maxHeadBytes)
        return true;
    fail(431);
    return false;
}

// The first failure's status stands.
void HttpRequestParser::fail(int status) {
    if (_failureStatus == 0)
        _failureStatus = status;
}

int HttpRequestParser::onUrl(http_parser *parser, const char *at, std::size_t length) {
    auto &self = owner(parser);
    if (!self.countHeadBytes(qsizetype(length)))
        return 1;
    self._target.append(at, qsizetype(length));
    return 0;
}

int HttpRequestParser::onHeaderField(http_parser *parser, const char *at, std::size_t length) {
    auto &self = owner(parser);
    if (!self.countHeadBytes(qsizetype(length)))
        return 1;
    // Names and values can arrive in parts: a name part after a value starts a new field, a name
    // part after a name part continues the last one. "Ho", "st", "a", "b" thus gives one field
    // Host with the value "ab".
    if (self._lastDataWasValue || self._fields.isEmpty())
        self._fields.append(HttpHeaders::Field());
    self._fields.last().first.append(at, qsizetype(length));
    self._lastDataWasValue = false;
    return 0;
}

int HttpRequestParser::onHeaderValue(http_parser *parser, const char *at, std::size_t length) {
    auto &self = owner(parser);
    if (!self.countHeadBytes(qsizetype(length)))
        return 1;
    self._fields.last().second.append(at, qsizetype(length));
    self._lastDataWasValue = true;
    return 0;
}

// Answering non-zero stops the library; from this callback 1 and 2 would mean "no body" and "upgrade".
int HttpRequestParser::onHeadersComplete(http_parser *parser) {
    constexpr int stop = -1;
    auto &self = owner(parser);
    if (parser->http_major != 1) {
        self.fail(505);
        return stop;
    }
    // Without the flag, content_length holds the library's largest number for an unknown length
    // and would look too large. The refusal comes before any body byte is stored.
    if ((parser->flags & F_CONTENTLENGTH) && parser->content_length > quint64(self._limits.maxBodyBytes)) {
        self.fail(413);
        return stop;
    }
    if (const int refusal = self.framingRefusal(parser->http_minor == 1); refusal != 0) {
        self.fail(refusal);
        return stop;
    }
    // framingRefusal() above still needs _fields, which this call empties; the Expect test below
    // needs _request.headers, which it fills.
    self.finishHead();
    const bool hasBody =
        (parser->flags & F_CHUNKED) || (parser->content_length > 0 && parser->content_length != ULLONG_MAX);
    self._http10 = parser->http_minor == 0;
    // HTTP/1.0 gets no second request on its connection, whatever its Connection field says.
    self._keepAlive = !self._http10 && http_should_keep_alive(parser) && !parser->upgrade;
    self._expectsContinue = !self._http10 && hasBody &&
                            HttpHeaders::sameName(self._request.headers.value("expect"), "100-continue");
    self._stepReached = Step::HeadReady;
    http_parser_pause(parser, 1);
    return 0;
}

// RFC 9112: an HTTP/1.1 request names its host, and no request names it twice (400); a body's only
// framing coding is chunked: a coding before it is one this server does not decode (501), and without
// chunked last the body's end cannot be told (400).
int HttpRequestParser::framingRefusal(bool http11) const {
    // Several Transfer-Encoding fields count as one list. "chunked" alone passes, "gzip, chunked"
    // gives 501, "chunked, gzip" gives 400, and "chunked, chunked" gives 501.
    int hosts = 0;
    QList<QByteArray> codings;
    for (const auto &[name, value] : _fields) {
        if (HttpHeaders::sameName(name, "host")) {
            ++hosts;
        } else if (HttpHeaders::sameName(name, "transfer-encoding")) {
            for (const QByteArray &coding : value.split(','))
                codings.append(coding.trimmed().toLower());
        }
    }
    codings.removeAll(QByteArray());
    if (hosts > 1 || (http11 && hosts == 0))
        return 400;
    if (codings.isEmpty() || codings == QList<QByteArray>{"chunked"})
        return 0;
    return codings.last() == "chunked" ? 501 : 400;
}

void HttpRequestParser::finishHead() {
    for (auto &[name, value] : _fields)
        value = HttpHeaders::withoutTrailingBlanks(std::move(value));
    _request.headers = HttpHeaders(std::exchange(_fields, {}));
    const Target target = splitTarget(_target);
    _request.path = QString::fromUtf8(target.path);
    _request.query = QString::fromUtf8(target.query);
}

int HttpRequestParser::onBody(http_parser *parser, const char *at, std::size_t length) {
    auto &self = owner(parser);
    // The running sum also bounds a chunked body, whose total no field announces; the part that
    // would go over is not stored.
    if (self._request.body.size() + qsizetype(length) > self._limits.maxBodyBytes) {
        self.fail(413);
        return 1;
    }
    self._request.body.append(at, qsizetype(length));
    return 0;
}

// Moves the request to _finished, which leaves _request empty for the next one, and sets
// _atMessageStart, which sends parse() back to readMethod().
int HttpRequestParser::onMessageComplete(http_parser *parser) {
    auto &self = owner(parser);
    self._finished = std::exchange(self._request, {});
    self._target.clear();
    self._lastDataWasValue = false;
    self._headBytes = 0;
    self._atMessageStart = true;
    self._stepReached = Step::RequestReady;
    http_parser_pause(parser, 1);
    return 0;
}

const http_parser_settings &HttpRequestParser::librarySettings() {
    // Built once and shared by all parsers, since it holds function pointers only; each callback
    // finds its parser through owner().
    static const http_parser_settings settings = [] {
        http_parser_settings callbacks;
        http_parser_settings_init(&callbacks);
        callbacks.on_url = &HttpRequestParser::onUrl;
        callbacks.on_header_field = &HttpRequestParser::onHeaderField;
        callbacks.on_header_value = &HttpRequestParser::onHeaderValue;
        callbacks.on_headers_complete = &HttpRequestParser::onHeadersComplete;
        callbacks.on_body = &HttpRequestParser::onBody;
        callbacks.on_message_complete = &HttpRequestParser::onMessageComplete;
        return callbacks;
    }();
    return settings;
}
