/*
 * Each public call first runs refill for the time since the call before; frameArrived then sets
 * the frame period or resets, delayBeforePaint turns a shortfall into seconds, and painted spends
 * one paint.
 */
#include "platform/gpu/RepaintPacer.h"

#include <algorithm>

namespace platform::gpu {

double RepaintPacer::interval() const
{
    return std::max({m_framePeriod, m_refreshInterval, m_shortestInterval});
}

void RepaintPacer::refill(double nowSeconds)
{
    if (m_started && nowSeconds > m_lastTime && interval() > 0)
        m_budget = std::min(kBurst, m_budget + (nowSeconds - m_lastTime) / interval());
    // A time earlier than the last one neither refills nor moves m_lastTime back.
    if (!m_started || nowSeconds > m_lastTime)
        m_lastTime = nowSeconds;
    m_started = true;
}

void RepaintPacer::frameArrived(double nowSeconds, double stepSeconds)
{
    refill(nowSeconds);
    if (stepSeconds > 0 && stepSeconds <= kLongestStep) {
        m_framePeriod = stepSeconds;
    } else {
        m_framePeriod = 0;
        m_budget = kBurst;
    }
}

double RepaintPacer::delayBeforePaint(double nowSeconds)
{
    refill(nowSeconds);
    // Example: interval 0.04 s, budget 0.75: wait (1 − 0.75) × 0.04 = 0.01 s.
    return m_budget >= 1.0 ? 0.0 : (1.0 - m_budget) * interval();
}

void RepaintPacer::painted(double nowSeconds)
{
    refill(nowSeconds);
    m_budget = std::max(0.0, m_budget - 1.0);
}

} // namespace platform::gpu
