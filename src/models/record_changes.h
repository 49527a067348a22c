#pragma once

#include <optional>

// The copyWith rule: a change replaces the field only when it is given, so no field can be cleared
// to none through it.
template<typename T> void replaceIfGiven(T &field, const std::optional<T> &change) {
    if (change)
        field = *change;
}

template<typename T> void replaceIfGiven(std::optional<T> &field, const std::optional<T> &change) {
    if (change)
        field = change;
}
