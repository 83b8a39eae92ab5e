/*
 * Wraps a precise QTimer as a timer with a first fire date, an optional repeat interval and
 * invalidation. Each fire date is reached with a single shot; onTimeout then switches a repeating
 * timer to its interval. Once invalid, the timer ignores every call, and a non-repeating timer
 * invalidates itself on firing.
 */
#include "platform/ui/Timer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

int milliseconds(double seconds)
{
    // Zero, negative and NaN give 0, so the timer fires on the next event loop pass; the cap of
    // 1e6 seconds keeps the milliseconds within int.
    if (!(seconds > 0.0))
        return 0;
    return int(std::lround(std::min(seconds, 1.0e6) * 1000.0));
}

} // namespace

Timer::Timer(double intervalSeconds, bool repeats, Action action, QObject* parent)
    : QObject(parent)
    , m_intervalSeconds(intervalSeconds)
    , m_repeats(repeats)
    , m_action(std::move(action))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Timer::onTimeout);
    setFireDateInSeconds(intervalSeconds);
}

Timer::~Timer() = default;

void Timer::setFireDate(FireDate date)
{
    if (!m_valid)
        return;
    // DistantFuture only stops the countdown; the timer stays valid, and a later fire date
    // restarts it.
    if (date == FireDate::DistantFuture) {
        m_timer.stop();
        return;
    }
    setFireDateInSeconds(0.0);
}

void Timer::setFireDateInSeconds(double secondsFromNow)
{
    if (!m_valid)
        return;
    m_firstShot = true;
    m_timer.setSingleShot(true);
    m_timer.start(milliseconds(secondsFromNow));
}

void Timer::invalidate()
{
    m_valid = false;
    m_timer.stop();
}

void Timer::fire()
{
    if (!m_valid)
        return;
    // Invalidated before the action runs, so the action sees a one-shot timer already invalid.
    if (!m_repeats)
        invalidate();
    if (m_action)
        m_action(*this);
}

void Timer::onTimeout()
{
    if (!m_valid)
        return;
    // After the shot the fire date asked for, a repeating timer goes on every interval.
    if (m_repeats && m_firstShot) {
        m_firstShot = false;
        m_timer.setSingleShot(false);
        m_timer.start(milliseconds(m_intervalSeconds));
    }
    fire();
}

} // namespace platform::ui
