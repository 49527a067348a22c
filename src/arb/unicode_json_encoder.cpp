#include "unicode_json_encoder.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stored texts are valid UTF-8, and no byte of a multi-byte sequence is below 0x80, so escaping byte
// by byte is escaping code point by code point.
void appendQuoted(std::string &out, const std::string &text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendIndent(std::string &out, int depth) {
    out.append(size_t(depth) * 2, ' ');
}

void appendValue(std::string &out, const Json &value, int depth);

// One member or element line: indentation, the optional key, the value, and "," unless last.
template<typename Items, typename Write>
void appendContainer(std::string &out, const Items &items, size_t count, int depth, char open, char close,
                     Write write) {
    out += open;
    out += '\n';
    size_t remaining = count;
    for (const auto &item : items) {
        appendIndent(out, depth + 1);
        write(item);
        if (--remaining > 0)
            out += ',';
        out += '\n';
    }
    appendIndent(out, depth);
    out += close;
}

void appendValue(std::string &out, const Json &value, int depth) {
    switch (value.type()) {
    case Json::value_t::object:
        appendContainer(out, value.items(), value.size(), depth, '{', '}', [&](const auto &member) {
            appendQuoted(out, member.key());
            out += ": ";
            appendValue(out, member.value(), depth + 1);
        });
        break;
    case Json::value_t::array:
        appendContainer(out, value, value.size(), depth, '[', ']',
                        [&](const Json &element) { appendValue(out, element, depth + 1); });
        break;
    case Json::value_t::string:
        appendQuoted(out, value.get_ref<const std::string &>());
        break;
    case Json::value_t::binary:
        appendQuoted(out, value.dump(-1, ' ', false, Json::error_handler_t::replace));
        break;
    default:
        // Integers as digits, reals in their shortest round-trip form with ".0" when whole, the literals.
        out += value.dump();
    }
}

// "@@locale", then the other "@" members by UTF-16 units, then the entries as inserted.
std::vector<const ArbDocument::Entry *> writingOrder(const ArbDocument &document) {
    std::vector<const ArbDocument::Entry *> metadata;
    std::vector<const ArbDocument::Entry *> entries;
    for (const ArbDocument::Entry &member : document)
        (member.first.startsWith(u'@') ? metadata : entries).push_back(&member);
    std::stable_sort(metadata.begin(), metadata.end(), [](const auto *left, const auto *right) {
        const bool leftIsLocale = left->first == u"@@locale"_s;
        const bool rightIsLocale = right->first == u"@@locale"_s;
        if (leftIsLocale != rightIsLocale)
            return leftIsLocale;
        return left->first < right->first;
    });
    metadata.insert(metadata.end(), entries.begin(), entries.end());
    return metadata;
}

} // namespace

QByteArray UnicodeJsonEncoder::encodeUtf8(const ArbDocument &document) const {
    std::string out;
    const std::vector<const ArbDocument::Entry *> members = writingOrder(document);
    appendContainer(out, members, members.size(), 0, '{', '}', [&](const ArbDocument::Entry *member) {
        appendQuoted(out, ArbDocumentCodec::jsonText(member->first).get_ref<const std::string &>());
        out += ": ";
        appendValue(out, member->second, 1);
    });
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString UnicodeJsonEncoder::encode(const ArbDocument &document) const {
    return QString::fromUtf8(encodeUtf8(document));
}
