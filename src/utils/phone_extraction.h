#pragma once

#include "utils/json_helpers.h"

#include <QString>

#include <optional>

// The first Israeli phone number in a free text (a customer name such as "Dana 050-1234567"), with
// blanks, dashes and "+" removed and 972 numbers of twelve digits turned into the local form.
// Matches 0[2-9] and 7 to 8 digits, 05[0-9] and 7 digits, or 972/+972 and 8 to 9 digits (alternatives
// in that order, leftmost match, greedy), where blanks and dashes may stand before any digit without
// counting as one; digits are [0-9] only and blanks the set of blanks.h. None when there is no match or
// the number has fewer than 9 or more than 12 characters.
std::optional<QString> extractPhoneFromText(const std::optional<QString> &text);

// The phone number of an order: the indexed phone when it is not empty, else the customer phone when
// it is not empty, else the number found in the customer's name (none when there is none).
std::optional<QString> orderPhoneNumber(const std::optional<QString> &phoneIndexed,
                                        const std::optional<QString> &customerPhone,
                                        const std::optional<QString> &customerName);

// A phone number as logs show it, the rule of the SMS clients: its first 3 and last 2 characters around
// "***", or "***" alone when it has fewer than 5.
QString maskedPhone(const QString &phone);

// A text bound for a log entry or a console line (a request or forwarded body, an answer) with every
// phone number masked: the value of each JSON member whose name holds "phone" in any letter case, when
// it has at least 5 digits and no "***" (written as a text), and every number the extraction above
// would find that does not continue a longer run of digits (written as its digits alone).
QString maskPhoneNumbers(const QString &text);
// The same over a JSON value: members named as above masked whole, every text masked as above.
Json maskPhoneNumbers(Json value);
