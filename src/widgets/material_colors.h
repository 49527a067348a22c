#pragma once

#include <QColor>

// The Material palette's tones that the tickets, the enlarged ticket and its dialog share.
namespace MaterialColors {
inline const QColor red{0xF44336};
inline const QColor blue{0x2196F3};
inline const QColor teal{0x009688};
inline const QColor green{0x4CAF50};
inline const QColor orange{0xFF9800};
inline const QColor grey{0x9E9E9E};
inline const QColor purple{0x9C27B0};
} // namespace MaterialColors
