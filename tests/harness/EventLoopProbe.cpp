#include "EventLoopProbe.h"

#include <algorithm>

namespace fixtures {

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
    return std::max(m_longestGapMs, m_sinceLastTurn.elapsed());
}

void EventLoopProbe::turned()
{
    m_longestGapMs = std::max(m_longestGapMs, m_sinceLastTurn.restart());
}

} // namespace fixtures
