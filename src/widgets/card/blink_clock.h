#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// The one timer of every blinking card: it runs while any card has joined and ticks about 30 times a
// second (a slow fade needs no more), so 20 blinking cards take one wake-up of the event loop per step
// and repaint in the same frame, instead of twenty animations each waking on its own. Each card keeps
// its own phase from when it started. Main thread only; made with the application, gone with it.
class BlinkClock : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds step{33};

    static BlinkClock &instance();

    // A card that joins hears ticked() until it leaves; the timer runs while anyone has joined.
    void join();
    void leave();
    int members() const { return _members; }

signals:
    void ticked();

private:
    explicit BlinkClock(QObject *parent);

    QTimer _timer;
    int _members = 0;
};
