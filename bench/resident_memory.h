#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <algorithm>

// A field of /proc/<pid>/status in megabytes (0 where it cannot be read); without a process id, of
// this process.
inline double statusMegabytes(const QByteArray &field, qint64 pid = 0) {
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The resident memory of a process in megabytes.
inline double residentMegabytes(qint64 pid = 0) {
    return statusMegabytes("VmRSS", pid);
}

// How much this process's resident memory rose above what it held when the watch began, at its
// highest: the kernel's peak mark is reset at the start (Linux), so no short peak between two samples
// is missed, and memory the allocator holds free is given back first, so reusing it counts too. Code
// pages met for the first time count as well: measure a second run.
class ResidentGrowth {
public:
    ResidentGrowth() {
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        _before = residentMegabytes();
    }
    double megabytes() const { return std::max(0.0, statusMegabytes("VmHWM") - _before); }

private:
    double _before = 0;
};
