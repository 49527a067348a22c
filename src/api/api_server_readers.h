#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// The settings the server reads anew at every use, so a changed setting takes effect with the next
// request. A reader that is not given, or gives none, counts as false, as no secret, or as 5 minutes.
struct ApiServerReaders {
    std::function<QCoro::Task<std::optional<bool>>()> authEnabledReader{};
    std::function<QCoro::Task<std::optional<QString>>()> authSecretReader{};
    std::function<QCoro::Task<std::optional<bool>>()> publicOrderStatusEnabledReader{};
    std::function<QCoro::Task<std::optional<bool>>()> showCustomerNameReader{};
    std::function<QCoro::Task<std::optional<int>>()> readyDisplayMinutesReader{};
};

// The reader's value; none when no reader is given.
template<typename T>
QCoro::Task<std::optional<T>> readSetting(const std::function<QCoro::Task<std::optional<T>>()> &reader) {
    if (!reader)
        co_return std::nullopt;
    co_return co_await reader();
}
