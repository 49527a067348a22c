/*
 * Tallies keys in two parallel lists, where _counts[i] belongs to _prefixes[i].
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Counts keys by the first of the prefixes their lower-cased form begins with.
class PrefixCounts {
public:
    explicit PrefixCounts(QStringList prefixes)
        : _prefixes(std::move(prefixes))
        , _counts(_prefixes.size(), 0) {}

    void add(const QString &key) {
        const QString lower = key.toLower();
        for (qsizetype i = 0; i < _prefixes.size(); ++i) {
            // Only the key is lower-cased, so prefixes must be given in lower case.
            if (lower.startsWith(_prefixes[i])) {
                ++_counts[i];
                return;
            }
        }
    }
    // An unlisted prefix has index -1, for which value() gives 0.
    int operator[](const QString &prefix) const { return _counts.value(_prefixes.indexOf(prefix)); }

private:
    QStringList _prefixes;
    QList<int> _counts;
};
