#include "phone_extraction.h"

#include "blanks.h"

#include <QStringView>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// [\d\s\-]
bool isNumberFiller(QChar c) {
    return isAsciiDigit(c) || isBlank(c) || c == u'-';
}

// Greedy {min,max} of number fillers from `start`: the count taken, or -1 when fewer than min follow.
qsizetype fillers(QStringView text, qsizetype start, qsizetype min, qsizetype max) {
    qsizetype count = 0;
    while (count < max && start + count < text.size() && isNumberFiller(text[start + count]))
        ++count;
    return count >= min ? count : -1;
}

bool hasAt(QStringView text, qsizetype position, QStringView literal) {
    return text.sliced(position).startsWith(literal);
}

// Length of the match that starts at `position`, trying the three alternatives in order; -1 for none.
qsizetype matchAt(QStringView text, qsizetype position) {
    const qsizetype rest = text.size() - position;
    if (rest >= 2 && text[position] == u'0' && text[position + 1] >= u'2' && text[position + 1] <= u'9') {
        if (const qsizetype count = fillers(text, position + 2, 7, 8); count >= 0)
            return 2 + count;
    }
    if (rest >= 3 && hasAt(text, position, u"05") && isAsciiDigit(text[position + 2])) {
        if (const qsizetype count = fillers(text, position + 3, 7, 7); count >= 0)
            return 3 + count;
    }
    for (const QStringView prefix : {QStringView(u"972"), QStringView(u"+972")}) {
        if (rest >= prefix.size() && hasAt(text, position, prefix)) {
            if (const qsizetype count = fillers(text, position + prefix.size(), 8, 9); count >= 0)
                return prefix.size() + count;
        }
    }
    return -1;
}

} // namespace

std::optional<QString> extractPhoneFromText(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    for (qsizetype position = 0; position < text->size(); ++position) {
        const qsizetype length = matchAt(*text, position);
        if (length < 0)
            continue;
        QString digits;
        for (const QChar c : QStringView(*text).sliced(position, length)) {
            if (!isBlank(c) && c != u'-' && c != u'+')
                digits.append(c);
        }
        if (digits.size() < 9 || digits.size() > 12)
            return std::nullopt;
        if (digits.size() == 12 && digits.startsWith(u"972"_s))
            return u'0' + digits.sliced(3);
        return digits;
    }
    return std::nullopt;
}

std::optional<QString> orderPhoneNumber(const std::optional<QString> &phoneIndexed,
                                        const std::optional<QString> &customerPhone,
                                        const std::optional<QString> &customerName) {
    if (phoneIndexed && !phoneIndexed->isEmpty())
        return phoneIndexed;
    if (customerPhone && !customerPhone->isEmpty())
        return customerPhone;
    return extractPhoneFromText(customerName);
}
