/*
 * Measures the longest gap between runs of a 10 ms precise timer on the event loop, and gives an
 * allowed limit for it. The limit is 200 ms, or 1000 ms under sanitizers, and grows with load per
 * ideal thread: load 8 on 4 threads gives 400 ms.
 */
#include "EventLoopProbe.h"

#include <QFile>
#include <QThread>
#include <algorithm>

namespace fixtures {

qint64 EventLoopProbe::answeringLimitMs()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double limitMs = 1000;
#else
    constexpr double limitMs = 200;
#endif
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    double load = 0;
    if (loadAverage.open(QIODevice::ReadOnly))
        load = loadAverage.readAll().split(' ').value(0).toDouble();
    return qint64(limitMs * std::max(1.0, load / std::max(1, QThread::idealThreadCount())));
}

EventLoopProbe::EventLoopProbe()
{
    m_timer.setInterval(10);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { turned(); });
    m_sinceLastTurn.start();
    m_timer.start();
}

qint64 EventLoopProbe::longestGapMs() const
{
    // The gap still open since the last run counts, so a loop blocked right now shows up.
    return std::max(m_longestGapMs, m_sinceLastTurn.elapsed());
}

void EventLoopProbe::turned()
{
    m_longestGapMs = std::max(m_longestGapMs, m_sinceLastTurn.restart());
}

} // namespace fixtures
