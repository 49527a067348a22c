#pragma once

#include <QHash>
#include <QString>

#include <atomic>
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

    OrderedMap() = default;
    OrderedMap(const OrderedMap &) = default;
    OrderedMap &operator=(const OrderedMap &) = default;
    // The map moved from is left empty, under a stamp of its own.
    OrderedMap(OrderedMap &&other) noexcept
        : _entries(std::exchange(other._entries, {}))
        , _index(std::exchange(other._index, {}))
        , _stamp(std::exchange(other._stamp, nextStamp())) {}
    OrderedMap &operator=(OrderedMap &&other) noexcept {
        _entries = std::exchange(other._entries, {});
        _index = std::exchange(other._index, {});
        _stamp = std::exchange(other._stamp, nextStamp());
        return *this;
    }

    void set(const QString &key, Value value) {
        _stamp = nextStamp();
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

    // Names what the map holds: a copy shares its stamp until one of them changes, and every change and
    // every new map takes a stamp no map of this type had before (never 0). A memo of what was found in
    // a map holds while its stamp does.
    quint64 stamp() const { return _stamp; }

    // Equal when both hold the same members in the same order.
    friend bool operator==(const OrderedMap &left, const OrderedMap &right) {
        return left._entries == right._entries;
    }

private:
    // Maps are filled on worker threads too.
    static quint64 nextStamp() {
        static std::atomic<quint64> last = 0;
        return ++last;
    }

    std::vector<Entry> _entries;
    QHash<QString, qsizetype> _index;
    quint64 _stamp = nextStamp();
};
