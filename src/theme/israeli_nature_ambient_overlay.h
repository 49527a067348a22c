#pragma once

#include "theme/ambient_creature.h"

#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class AmbientCreatureFlight;
class QTimer;

// Where the overlay's chance comes from: the display's one source (AppRandom) unless a test scripts it.
struct AmbientRandom {
    std::function<double()> unit;        // a real in [0, 1)
    std::function<int(int bound)> below; // a whole number in [0, bound)
    std::function<bool()> coin;

    static AmbientRandom system();
};

struct AmbientOverlayOptions {
    AmbientRandom random = AmbientRandom::system();
    // Stretches the waits between spawns and each flight's delay and duration; tests shorten them.
    double timeScale = 1.0;
};

// The ambient layer of the israeliNature background: now and then a butterfly or a small bird crosses
// the window. A spawn comes 10.000 to 26.999 s after the one before; a window without area, minimised
// or under 140 px high (no room between 60 px from the top and 80 px from the bottom) gets none that
// time, and the next is scheduled all the same. Lets every mouse and touch event through to the page
// above. Destroying it cancels the pending spawn and disposes the flights. Main thread only.
class IsraeliNatureAmbientOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumSpawnHeight = 140;

    explicit IsraeliNatureAmbientOverlay(QWidget *parent = nullptr, AmbientOverlayOptions options = {});
    ~IsraeliNatureAmbientOverlay() override;

    const QList<AmbientCreature> &creatures() const { return _creatures; }
    int nextId() const { return _nextId; }
    // The wait the pending spawn was scheduled with (scaled), none when nothing is pending.
    std::optional<std::chrono::milliseconds> pendingSpawnDelay() const;
    AmbientCreatureFlight *flight(int id) const;

    // Test hooks: a spawn now, as the timer would run it; and one still creature at a point of its
    // flight, for pictures.
    void spawnNow() { _spawnCreature(); }
    void showCreatureAt(AmbientCreature creature, double progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _scheduleNextSpawn();
    void _spawnCreature();
    void _removeCreature(int id);
    void _rebuild();
    QSize _windowArea() const;
    AmbientCreature _drawCreature(QSizeF area);

    const AmbientOverlayOptions _options;
    AmbientRandom _random;
    QList<AmbientCreature> _creatures;
    QTimer *const _spawnTimer;
    int _nextId = 0;
    std::map<int, AmbientCreatureFlight *> _flights;
};
