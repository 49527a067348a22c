/*
 * Runs a loop of single-shot waits, each ending in an attempt to add a randomly drawn creature to
 * the list. The list is what counts: after every change to it, _rebuild creates and disposes
 * flights until they match it by id. A flight that completes calls back to take its creature off
 * the list, which in turn disposes the flight. Painting only asks the flights to draw themselves
 * where they last reported their bounds.
 */
#include "israeli_nature_ambient_overlay.h"

#include "theme/ambient_creature_flight.h"
#include "utils/app_random.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QtMath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Beyond either side of the window, so a creature enters and leaves out of sight.
constexpr double offscreenMargin = 80;
// The limits for the height at which a creature leaves, measured from the top and the bottom of
// the window.
constexpr double topRoom = 60;
constexpr double bottomRoom = 80;

} // namespace

AmbientRandom AmbientRandom::system() {
    return {
        .unit = [] { return AppRandom::unit(); },
        .below = [](int bound) { return AppRandom::bounded(0, bound); },
        .coin = [] { return AppRandom::bounded(0, 2) == 1; },
    };
}

// _random is copied from _options, not from the parameter, which has been moved from by then; this
// needs _options to stay declared before _random.
IsraeliNatureAmbientOverlay::IsraeliNatureAmbientOverlay(QWidget *parent, AmbientOverlayOptions options)
    : QWidget(parent)
    , _options(std::move(options))
    , _random(_options.random)
    , _spawnTimer(new QTimer(this)) {
    setObjectName(u"nature_ambient"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spawnTimer->setSingleShot(true);
    connect(_spawnTimer, &QTimer::timeout, this, &IsraeliNatureAmbientOverlay::_spawnCreature);
    _scheduleNextSpawn();
}

IsraeliNatureAmbientOverlay::~IsraeliNatureAmbientOverlay() = default;

std::optional<std::chrono::milliseconds> IsraeliNatureAmbientOverlay::pendingSpawnDelay() const {
    if (!_spawnTimer->isActive())
        return std::nullopt;
    return std::chrono::milliseconds(_spawnTimer->interval());
}

AmbientCreatureFlight *IsraeliNatureAmbientOverlay::flight(int id) const {
    const auto found = _flights.find(id);
    return found == _flights.end() ? nullptr : found->second;
}

void IsraeliNatureAmbientOverlay::showCreatureAt(AmbientCreature creature, double progress) {
    // Read before the move below empties the creature. _rebuild must then run before at(), which
    // throws for an id without a flight.
    const int id = creature.id;
    _creatures.append(std::move(creature));
    _rebuild();
    _flights.at(id)->holdAt(progress);
}

void IsraeliNatureAmbientOverlay::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    for (const AmbientCreature &creature : std::as_const(_creatures)) {
        const AmbientCreatureFlight *shown = flight(creature.id);
        if (shown && shown->paintedBounds().intersects(event->rect()))
            shown->paint(painter);
    }
}

// 10 s plus 0 to 16 whole seconds plus 0 to 999 ms.
void IsraeliNatureAmbientOverlay::_scheduleNextSpawn() {
    _spawnTimer->stop();
    const int seconds = _random.below(17);
    const int milliseconds = _random.below(1000);
    // The longest draw gives 10000 + 16000 + 999 = 26999 ms; at a time scale of 0.01 that is
    // 269.99, rounded to 270 ms.
    const double wait = 10'000 + seconds * 1000 + milliseconds;
    _spawnTimer->start(int(qRound(wait * _options.timeScale)));
}

void IsraeliNatureAmbientOverlay::_spawnCreature() {
    const QSize area = _windowArea();
    // Under 140 px the end height has no room between its two limits.
    if (area.width() > 0 && area.height() >= minimumSpawnHeight) {
        _creatures.append(_drawCreature(area));
        _rebuild();
    }
    // The timer fires once per start, so without this call a single skipped window would end the
    // spawning.
    _scheduleNextSpawn();
}

// The draws are made in this order; a scripted source relies on it.
AmbientCreature IsraeliNatureAmbientOverlay::_drawCreature(QSizeF area) {
    const double w = area.width();
    const double h = area.height();
    AmbientCreature creature;
    creature.type = _random.unit() < 0.72 ? AmbientCreatureType::butterfly : AmbientCreatureType::bird;
    const bool bird = creature.type == AmbientCreatureType::bird;
    const bool leftToRight = _random.coin();
    // In a window 800 high a bird starts between 96 and 320, a butterfly between 240 and 600.
    const double y0 = bird ? h * (0.12 + 0.28 * _random.unit()) : h * (0.30 + 0.45 * _random.unit());
    creature.id = _nextId++;
    creature.start = QPointF(leftToRight ? -offscreenMargin : w + offscreenMargin, y0);
    // Drifts up to 40 px up or down from the start. With h = 200, a start of 140 and a drift of
    // +20 give 160, cut to 120. std::clamp needs its lower limit not above the upper one, which
    // holds from h = 140, the minimum checked before the draw.
    const double y1 = std::clamp(y0 + 80 * _random.unit() - 40, topRoom, h - bottomRoom);
    creature.end = QPointF(leftToRight ? w + offscreenMargin : -offscreenMargin, y1);
    creature.size = bird ? 22 + 12 * _random.unit() : 18 + 10 * _random.unit();
    // A bird takes 8 to just under 12 s, a butterfly 10 to just under 15 s, before the time scale
    // is applied.
    creature.duration =
        std::chrono::milliseconds(bird ? 8000 + _random.below(4000) : 10'000 + _random.below(5000));
    creature.delay = std::chrono::milliseconds(150 + _random.below(500));
    creature.direction = leftToRight ? 1 : -1;
    creature.amplitude = bird ? 8 + 10 * _random.unit() : 18 + 18 * _random.unit();
    creature.phase = 2 * M_PI * _random.unit();
    return creature;
}

void IsraeliNatureAmbientOverlay::_removeCreature(int id) {
    _creatures.removeIf([id](const AmbientCreature &creature) { return creature.id == id; });
    _rebuild();
}

// One flight per listed creature: flights of creatures no longer listed are disposed (later, as one
// may be ending inside its own controller's signal), new creatures get theirs.
void IsraeliNatureAmbientOverlay::_rebuild() {
    QSet<int> listed;
    for (const AmbientCreature &creature : std::as_const(_creatures))
        listed.insert(creature.id);
    for (auto it = _flights.begin(); it != _flights.end();) {
        if (listed.contains(it->first)) {
            ++it;
            continue;
        }
        AmbientCreatureFlight *gone = it->second;
        // Clears the creature's last picture; rounding outwards includes the pixels its edge only
        // partly covers.
        update(gone->paintedBounds().toAlignedRect());
        gone->dispose();
        gone->deleteLater();
        // erase returns the next entry, so the loop goes on without touching the removed one.
        it = _flights.erase(it);
    }
    for (const AmbientCreature &creature : std::as_const(_creatures)) {
        if (_flights.contains(creature.id))
            continue;
        const int id = creature.id;
        // The callback keeps a copy of the id because it runs long after this loop, when a
        // reference into the list may no longer be valid.
        _flights.emplace(id, new AmbientCreatureFlight(
                                 creature, [this, id] { _removeCreature(id); }, this, _options.timeScale));
    }
}

QSize IsraeliNatureAmbientOverlay::_windowArea() const {
    const QWidget *shownIn = window();
    // The empty size fails the width check in _spawnCreature, so no creature is drawn for a
    // minimised window.
    if (shownIn->isMinimized())
        return {};
    return shownIn->size();
}
