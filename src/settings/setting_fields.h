#pragma once

#include "settings/settings_keys.h"

#include <QCoroTask>
#include <QList>

#include <utility>
#include <variant>
#include <vector>

// One field of a struct of settings and the key it holds, so the struct's default is the key's and a
// load reads the key into it.
template<typename Owner, typename T> struct SettingField {
    const Setting<T> *key;
    T Owner::*member;
};

template<typename Owner>
using AnySettingField =
    std::variant<SettingField<Owner, bool>, SettingField<Owner, int>, SettingField<Owner, double>,
                 SettingField<Owner, QString>, SettingField<Owner, QStringList>>;

// A struct's fields and their keys, in the order the struct loads them.
template<typename Owner> using SettingFields = std::vector<AnySettingField<Owner>>;

template<typename Owner, typename T>
AnySettingField<Owner> settingField(const Setting<T> &key, T Owner::*member) {
    return SettingField<Owner, T>{&key, member};
}

// Sets each field to its key's default.
template<typename Owner> void applyDefaults(Owner &owner, const SettingFields<Owner> &fields) {
    for (const AnySettingField<Owner> &field : fields)
        std::visit([&owner](const auto &one) { owner.*one.member = one.key->defaultValue; }, field);
}

// One read that is already running, giving its value as a SettingValue.
template<typename T> QCoro::Task<SettingValue> settingValueOf(QCoro::Task<T> read) {
    T value = co_await std::move(read);
    co_return SettingValue(std::in_place_type<T>, std::move(value));
}

// Starts the read of every field's key from the service (which must outlive the reads).
template<typename Owner, typename Service>
void startReads(const Service &service, const SettingFields<Owner> &fields,
                std::vector<QCoro::Task<SettingValue>> &reads) {
    for (const AnySettingField<Owner> &field : fields)
        reads.push_back(
            std::visit([&service](const auto &one) { return settingValueOf(service.get(*one.key)); }, field));
}

// Sets the fields to the values read, which stand from `first` on in the fields' order; gives the
// position after the last one taken.
template<typename Owner>
qsizetype applyValues(Owner &owner, const SettingFields<Owner> &fields, const QList<SettingValue> &values,
                      qsizetype first) {
    for (const AnySettingField<Owner> &field : fields) {
        std::visit(
            [&](const auto &one) {
                using T = std::decay_t<decltype(one.key->defaultValue)>;
                owner.*one.member = std::get<T>(values.at(first));
            },
            field);
        ++first;
    }
    return first;
}
