#pragma once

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
