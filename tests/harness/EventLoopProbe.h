#pragma once
// Watches the main thread's event loop while alive: a timer of that loop notes each turn, and the
// probe keeps the longest time that passed between two turns (or since the last one, when asked),
// so that a test can tell that the window kept answering while a case ran.

#include <QElapsedTimer>
#include <QTimer>

namespace fixtures {

class EventLoopProbe {
public:
    // The longest the loop may go without turning for the window to count as answering. A
    // sanitizer's build runs everything several times slower, and a machine asked for more than
    // its processors give (a load average above their number) slower by about that excess; what
    // the probe is for, a window held for seconds or for good, stays far beyond either figure.
    static qint64 answeringLimitMs();

    EventLoopProbe();
    EventLoopProbe(const EventLoopProbe&) = delete;
    EventLoopProbe& operator=(const EventLoopProbe&) = delete;

    qint64 longestGapMs() const;

private:
    void turned();

    QTimer m_timer;
    QElapsedTimer m_sinceLastTurn;
    qint64 m_longestGapMs = 0;
};

} // namespace fixtures
