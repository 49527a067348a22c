#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

// A map from text to value that keeps its insertion order and finds a key through a hash index.
// Setting a key that is present replaces its value and keeps its place. Every map of the translation
// files (documents, entries, batches, results) is one of these: nlohmann's ordered map finds by
// scanning, which makes reading a file of many thousand keys quadratic.
template<typename Value> class OrderedMap {
public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    void set(const QString &key, Value value) {
        if (const auto found = _index.constFind(key); found != _index.cend()) {
            _entries[size_t(*found)].second = std::move(value);
            return;
        }
        _index.insert(key, qsizetype(_entries.size()));
        _entries.emplace_back(key, std::move(value));
    }

    // The value under the key; none when absent.
    const Value *find(const QString &key) const {
        const auto found = _index.constFind(key);
        return found == _index.cend() ? nullptr : &_entries[size_t(*found)].second;
    }
    bool contains(const QString &key) const { return _index.contains(key); }

    qsizetype size() const { return qsizetype(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }
    void reserve(qsizetype count) {
        _entries.reserve(size_t(count));
        _index.reserve(count);
    }

    const_iterator begin() const { return _entries.cbegin(); }
    const_iterator end() const { return _entries.cend(); }

    // Equal when both hold the same members in the same order.
    friend bool operator==(const OrderedMap &left, const OrderedMap &right) {
        return left._entries == right._entries;
    }

private:
    std::vector<Entry> _entries;
    QHash<QString, qsizetype> _index;
};
