#include "json_helpers.h"

#include "kordal_error.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counts bracket nesting outside string literals; malformed text is left for the parser to reject.
bool nestsDeeperThan(const QByteArray &text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Builds the tree nlohmann's own DOM parser builds, duplicate keys included (the last value, in the
// place of the first). That parser adds each member to its object as soon as it reads the key; an
// ordered object is a vector of pairs with constant keys, which it copies, subtrees and all, whenever
// it grows, and that made parsing a stored order copy most of it several times over. Here the members
// of an open object are gathered first and moved into the object, sized once, when it closes.
class TreeBuilder {
public:
    bool null() { return add(nullptr); }
    bool boolean(bool flag) { return add(flag); }
    bool number_integer(Json::number_integer_t number) { return add(number); }
    bool number_unsigned(Json::number_unsigned_t number) { return add(number); }
    bool number_float(Json::number_float_t number, const Json::string_t &) { return add(number); }
    bool string(Json::string_t &text) { return add(text); }
    bool binary(Json::binary_t &bytes) { return add(std::move(bytes)); }

    bool start_object(std::size_t) {
        Open &object = open();
        object.isArray = false;
        object.members.clear();
        return true;
    }
    bool key(Json::string_t &key) {
        _open[_depth - 1].members.emplace_back(key, nullptr);
        return true;
    }
    bool end_object() {
        std::vector<Member> &members = _open[--_depth].members;
        Json object(Json::value_t::object);
        Json::object_t &map = object.get_ref<Json::object_t &>();
        map.reserve(members.size());
        for (Member &member : members) {
            const auto same = std::find_if(map.begin(), map.end(), [&member](const auto &placed) {
                return placed.first == member.first;
            });
            if (same == map.end())
                map.emplace_back(std::move(member.first), std::move(member.second));
            else
                same->second = std::move(member.second);
        }
        return add(std::move(object));
    }
    bool start_array(std::size_t) {
        Open &array = open();
        array.isArray = true;
        array.array = Json::array();
        return true;
    }
    bool end_array() { return add(std::move(_open[--_depth].array)); }

    // Throws what nlohmann's parser would throw.
    template<typename Exception> bool parse_error(std::size_t, const std::string &, const Exception &error) {
        throw error;
    }

    Json take() { return std::move(_root); }

private:
    using Member = std::pair<std::string, Json>;
    // An open object or array; kept for the next one at its depth, so that the members' vector is reused.
    struct Open {
        bool isArray = false;
        std::vector<Member> members;
        Json array;
    };

    Open &open() {
        if (_depth == _open.size())
            _open.emplace_back();
        return _open[_depth++];
    }

    template<typename Value> bool add(Value &&value) {
        if (_depth == 0) {
            _root = Json(std::forward<Value>(value));
            return true;
        }
        Open &parent = _open[_depth - 1];
        if (parent.isArray)
            parent.array.get_ref<Json::array_t &>().emplace_back(std::forward<Value>(value));
        else
            parent.members.back().second = Json(std::forward<Value>(value));
        return true;
    }

    std::vector<Open> _open;
    std::size_t _depth = 0;
    Json _root;
};

} // namespace

Json parseJson(const QByteArray &text) {
    // The library reads a NUL byte as the end of the text and would take what stands before it.
    if (text.contains('\0'))
        throw FormatError(u"JSON text holds a NUL byte"_s);
    if (nestsDeeperThan(text, maxJsonDepth))
        throw FormatError(u"JSON nested deeper than %1 levels"_s.arg(maxJsonDepth));
    try {
        TreeBuilder builder;
        Json::sax_parse(text.cbegin(), text.cend(), &builder);
        return builder.take();
    } catch (const Json::exception &error) {
        throw FormatError(QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QString &text) {
    return parseJson(text.toUtf8());
}

QString toQString(const Json &value) {
    if (!value.is_string())
        throw FormatError(u"Expected a JSON string, got %1"_s.arg(QString::fromUtf8(value.type_name())));
    const auto &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

const Json *memberOrNull(const Json &object, const char *key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

Json toJson(const QString &text) {
    return Json(text.toStdString());
}

Json toJsonOrNull(const std::optional<QString> &text) {
    return text ? toJson(*text) : Json(nullptr);
}

QByteArray dumpJson(const Json &value, int indent) {
    const std::string text = value.dump(indent, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dumpJsonText(const Json &value, int indent) {
    return QString::fromUtf8(dumpJson(value, indent));
}

namespace {

// The text as the JSON writer writes a string: in quotes, with the quote, the backslash and the control
// characters escaped (the five that have a short escape so, the others by their number in four
// lower-case hex digits). Runs that need no escape are copied whole. A text the writer cannot encode
// (a lone surrogate) is first put through UTF-8, which replaces what it cannot encode as the writer does.
void appendJsonString(QString &out, const QString &given) {
    static constexpr char16_t hexDigits[] = u"0123456789abcdef";
    const QString text = given.isValidUtf16() ? given : QString::fromUtf8(given.toUtf8());
    out.append(u'"');
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out.append(QStringView(text).sliced(runStart, i - runStart));
        runStart = i + 1;
        out.append(u'\\');
        switch (c) {
        case u'\b':
            out.append(u'b');
            break;
        case u'\f':
            out.append(u'f');
            break;
        case u'\n':
            out.append(u'n');
            break;
        case u'\r':
            out.append(u'r');
            break;
        case u'\t':
            out.append(u't');
            break;
        default:
            if (c < 0x20) {
                const QChar number[] = {u'u', u'0', u'0', hexDigits[c >> 4], hexDigits[c & 0xF]};
                out.append(number, std::size(number));
            } else
                out.append(QChar(c));
        }
    }
    out.append(QStringView(text).sliced(runStart));
    out.append(u'"');
}

} // namespace

QString flatJsonText(std::initializer_list<FlatJsonMember> members) {
    QString out;
    out.append(u'{');
    for (const FlatJsonMember &member : members) {
        if (out.size() > 1)
            out.append(u',');
        out.append(u'"');
        out.append(QLatin1StringView(member.name));
        out.append(QStringView(u"\":"));
        if (member.text)
            appendJsonString(out, *member.text);
        else
            out.append(QStringView(u"null"));
    }
    out.append(u'}');
    return out;
}
