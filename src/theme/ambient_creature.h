#pragma once

#include <QDebug>
#include <QPointF>
#include <QString>

#include <chrono>

enum class AmbientCreatureType { butterfly, bird };

// "AmbientCreatureType." followed by the name.
inline QString ambientCreatureTypeText(AmbientCreatureType type) {
    return type == AmbientCreatureType::bird ? QStringLiteral("AmbientCreatureType.bird")
                                             : QStringLiteral("AmbientCreatureType.butterfly");
}

// One butterfly or bird crossing the israeliNature landscape. Its box is 2.4 × size wide and
// 1.8 × size high; direction is +1 flying left to right, -1 right to left.
struct AmbientCreature {
    int id = 0;
    AmbientCreatureType type = AmbientCreatureType::butterfly;
    QPointF start{};
    QPointF end{};
    double size = 0;
    std::chrono::milliseconds duration{0};
    std::chrono::milliseconds delay{0};
    double direction = 1;
    double amplitude = 0;
    double phase = 0;

    friend bool operator==(const AmbientCreature &, const AmbientCreature &) = default;
};

inline QDebug operator<<(QDebug debug, const AmbientCreature &creature) {
    QDebugStateSaver saver(debug);
    return debug.nospace() << "AmbientCreature(" << creature.id << ", "
                           << ambientCreatureTypeText(creature.type) << ", " << creature.start << " → "
                           << creature.end << ", size " << creature.size << ", " << creature.duration.count()
                           << " ms after " << creature.delay.count() << " ms, direction "
                           << creature.direction << ", amplitude " << creature.amplitude << ", phase "
                           << creature.phase << ')';
}
