#include "arb_document.h"

#include "utils/console.h"
#include "utils/hex_digit.h"
#include "utils/kordal_error.h"

#include <QStringDecoder>

#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The code unit of a "\uXXXX" escape starting at index; none when there is none there.
std::optional<char16_t> unicodeEscapeAt(const QByteArray &text, qsizetype index) {
    if (index + 6 > text.size() || text[index] != '\\' || text[index + 1] != 'u')
        return std::nullopt;
    int unit = 0;
    for (qsizetype i = index + 2; i < index + 6; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + digit;
    }
    return char16_t(unit);
}

// The text with every escape of an unpaired surrogate replaced by "\uFFFD", which nlohmann's parser
// would refuse; refuses nesting deeper than maxJsonDepth before anything is built. Copies only when
// something is replaced.
QByteArray withPairedSurrogateEscapes(const QByteArray &text) {
    QByteArray repaired;
    qsizetype copiedUpTo = 0;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            if (c == '"')
                inString = true;
            else if ((c == '{' || c == '[') && ++depth > maxJsonDepth)
                throw FormatError(u"JSON nested deeper than %1 levels"_s.arg(maxJsonDepth));
            else if (c == '}' || c == ']')
                --depth;
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        const std::optional<char16_t> unit = unicodeEscapeAt(text, i);
        if (!unit || !QChar::isSurrogate(*unit)) {
            ++i; // the escaped character
            continue;
        }
        const std::optional<char16_t> next = unicodeEscapeAt(text, i + 6);
        if (QChar::isHighSurrogate(*unit) && next && QChar::isLowSurrogate(*next)) {
            i += 11;
            continue;
        }
        repaired += QByteArrayView(text).sliced(copiedUpTo, i - copiedUpTo);
        repaired += "\\uFFFD";
        copiedUpTo = i + 6;
        i += 5;
    }
    if (copiedUpTo == 0)
        return text;
    repaired += QByteArrayView(text).sliced(copiedUpTo);
    return repaired;
}

// Builds the document from nlohmann's SAX events: top-level members straight into the indexed
// document, nested values as Json.
class DocumentBuilder {
public:
    explicit DocumentBuilder(ArbDocument &document)
        : _document(document) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(Json::number_integer_t v) { return value(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
    bool number_float(Json::number_float_t v, const Json::string_t &text) {
        // A number beyond the range of a double would be written back as null.
        if (!std::isfinite(v))
            throw FormatError(u"Number out of range: "_s + QString::fromStdString(text));
        return value(v);
    }
    bool string(Json::string_t &v) { return value(std::move(v)); }
    bool binary(Json::binary_t &v) { return value(Json::binary(std::move(v))); }

    bool key(Json::string_t &name) {
        if (_open.empty())
            _key = QString::fromStdString(name);
        else
            _element = &(*_open.back())[name];
        return true;
    }

    bool start_object(std::size_t) { return start(Json::object()); }
    bool start_array(std::size_t) {
        if (!_inDocument)
            throw notAnObject();
        return start(Json::array());
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error) {
        throw FormatError(QString::fromUtf8(error.what()));
    }

private:
    static FormatError notAnObject() {
        return FormatError(u"The translation file does not hold a JSON object"_s);
    }

    bool value(Json v) {
        if (!_inDocument)
            throw notAnObject();
        if (_open.empty())
            _document.set(_key, std::move(v));
        else if (_open.back()->is_array())
            _open.back()->push_back(std::move(v));
        else
            *_element = std::move(v);
        return true;
    }

    bool start(Json container) {
        if (!_inDocument) {
            _inDocument = true;
            return true;
        }
        Json *child = nullptr;
        if (_open.empty()) {
            _nested = std::move(container);
            child = &_nested;
        } else if (_open.back()->is_array()) {
            child = &_open.back()->emplace_back(std::move(container));
        } else {
            *_element = std::move(container);
            child = _element;
        }
        _open.push_back(child);
        return true;
    }

    bool end() {
        if (_open.empty())
            return true; // the document itself
        _open.pop_back();
        if (_open.empty())
            _document.set(_key, std::move(_nested));
        return true;
    }

    ArbDocument &_document;
    bool _inDocument = false;
    QString _key;
    Json _nested;
    std::vector<Json *> _open;
    Json *_element = nullptr;
};

// Nested values keep nlohmann's layout, moved right by the member's indentation.
std::string indentedValue(const Json &value) {
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string shifted;
    shifted.reserve(text.size());
    for (const char c : text) {
        shifted += c;
        if (c == '\n')
            shifted += "  ";
    }
    return shifted;
}

} // namespace

QByteArray ArbDocumentCodec::decodeUtf8(const QByteArray &bytes, const QString &decodeFailurePrefix) {
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(bytes);
    if (!strict.hasError())
        return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    console(decodeFailurePrefix + u"FormatException: Invalid UTF-8 text"_s);
    // The decoder has already put U+FFFD in place of every malformed sequence.
    return text.toUtf8();
}

ArbDocument ArbDocumentCodec::parse(const QByteArray &utf8) {
    const QByteArray text = withPairedSurrogateEscapes(utf8);
    ArbDocument document;
    DocumentBuilder builder(document);
    Json::sax_parse(text.cbegin(), text.cend(), &builder);
    return document;
}

ArbDocument ArbDocumentCodec::read(const QByteArray &bytes, const QString &decodeFailurePrefix) {
    return parse(decodeUtf8(bytes, decodeFailurePrefix));
}

QByteArray ArbDocumentCodec::requireUtf8(const QByteArray &bytes) {
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result is taken, not when it is called.
    const QString text = strict.decode(bytes);
    if (strict.hasError())
        throw FormatError(u"Invalid UTF-8 text"_s);
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

ArbDocument ArbDocumentCodec::readStrict(const QByteArray &bytes) {
    return parse(requireUtf8(bytes));
}

ArbEntries ArbDocumentCodec::textEntries(const ArbDocument &document) {
    ArbEntries entries;
    entries.reserve(document.size());
    for (const auto &[key, value] : document) {
        if (!key.startsWith(u'@') && value.is_string())
            entries.set(key, toQString(value));
    }
    return entries;
}

QByteArray ArbDocumentCodec::writeIndented(const ArbDocument &document) {
    if (document.isEmpty())
        return "{}";
    std::string text = "{\n";
    const char *separator = "";
    for (const auto &[key, value] : document) {
        text += separator;
        text += "  " + quotedKey(key) + ": " + indentedValue(value);
        separator = ",\n";
    }
    text += "\n}";
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray ArbDocumentCodec::writeCompact(const ArbDocument &document) {
    std::string text = "{";
    const char *separator = "";
    for (const auto &[key, value] : document) {
        text += separator;
        text += quotedKey(key) + ':' + value.dump(-1, ' ', false, Json::error_handler_t::replace);
        separator = ",";
    }
    text += '}';
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json ArbDocumentCodec::jsonText(const QString &text) {
    const auto unpaired = [&text](qsizetype i) {
        const QChar c = text[i];
        if (c.isHighSurrogate())
            return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
        return c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate());
    };
    QString repaired;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!unpaired(i))
            continue;
        if (repaired.isNull())
            repaired = text;
        repaired[i] = QChar::ReplacementCharacter;
    }
    return (repaired.isNull() ? text : repaired).toStdString();
}

std::string ArbDocumentCodec::quotedKey(const QString &key) {
    return jsonText(key).dump(-1, ' ', false, Json::error_handler_t::replace);
}
