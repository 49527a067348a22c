#pragma once

#include <QtGlobal>

// A derived font size (F - 3, F x 1.7) as a pixel size: rounded and never below 1, since Qt ignores
// sizes of 0 and less and would keep the old one.
inline int toPixelSize(double size) {
    return qMax(1, qRound(size));
}
