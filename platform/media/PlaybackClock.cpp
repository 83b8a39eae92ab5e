/*
 * Implements the clock as an anchor, a position and the time-source reading taken when it was set,
 * plus a rate. A read gives the anchor itself while the clock is not ready, has rate 0 or is held,
 * and otherwise the anchor plus the elapsed time times the rate, clamped to [0, end]. Each setter
 * first re-anchors at the time read now, under the same lock, so a change applies only from that
 * moment on.
 */
#include "platform/media/PlaybackClock.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace platform::media {

namespace {
// Positions computed while running are kept in microseconds, as the container's durations are.
constexpr int32_t runningTimescale = 1000000;
// How far the sound may drift from the clock before the clock jumps to it.
constexpr double followToleranceSeconds = 0.04;
} // namespace

namespace {
// The timer is started once and copied into the lambda, so each call gives the nanoseconds since
// this point, from a monotonic clock.
PlaybackClock::TimeSource steadyTime()
{
    QElapsedTimer timer;
    timer.start();
    return [timer] { return timer.nsecsElapsed(); };
}
} // namespace

PlaybackClock::PlaybackClock()
    : PlaybackClock(steadyTime())
{
}

PlaybackClock::PlaybackClock(TimeSource nowNs)
    : m_nowNs(std::move(nowNs))
{
    // The starting anchor is read from the given source, so later elapsed times share its origin.
    m_anchorNs = m_nowNs();
}

MediaTime PlaybackClock::clampedLocked(const MediaTime& t) const
{
    if (!t.isValid())
        return t;
    if (compare(t, MediaTime::zero()) < 0)
        return MediaTime::zero();
    // At or past the end, the end itself is returned, so that isAtEnd's exact comparison can hold.
    if (m_end.isNumeric() && compare(t, m_end) >= 0)
        return m_end;
    return t;
}

bool PlaybackClock::heldLocked(qint64 nowNs) const
{
    return m_held && nowNs < m_heldUntilNs;
}

// For example, with the anchor at 10 s, rate 2 and 0.5 s elapsed, the result is 11 s. A hold set
// at 0 ns that ran out at 500 ms gives, at 800 ms and rate 1, only 0.3 s of running.
double PlaybackClock::runningSecondsLocked(qint64 nowNs) const
{
    // A hold that ran out lets the clock run from the moment it ran out, not from the anchor.
    const qint64 startNs = m_held ? std::max(m_anchorNs, m_heldUntilNs) : m_anchorNs;
    const double elapsed = double(nowNs - startNs) * 1e-9;
    return m_anchor.seconds() + elapsed * m_rate;
}

MediaTime PlaybackClock::time() const
{
    std::lock_guard lock(m_mutex);
    return timeLocked();
}

MediaTime PlaybackClock::timeLocked() const
{
    const qint64 nowNs = m_nowNs();
    if (!m_ready || m_rate == 0.0 || heldLocked(nowNs))
        return clampedLocked(m_anchor);
    const double s = runningSecondsLocked(nowNs);
    // The end is tested in seconds before converting, so the exact end time is returned rather
    // than a rounded microsecond value.
    if (m_end.isNumeric() && s >= m_end.seconds())
        return m_end;
    return clampedLocked(MediaTime::makeWithSeconds(s, runningTimescale));
}

double PlaybackClock::seconds() const
{
    return time().seconds();
}

bool PlaybackClock::isAtEnd() const
{
    // time() takes the lock itself and std::mutex cannot be taken twice, so the time is read
    // before locking.
    const MediaTime now = time();
    std::lock_guard lock(m_mutex);
    return m_ready && m_end.isNumeric() && compare(now, m_end) == 0;
}

double PlaybackClock::rate() const
{
    std::lock_guard lock(m_mutex);
    return m_rate;
}

MediaTime PlaybackClock::end() const
{
    std::lock_guard lock(m_mutex);
    return m_end;
}

void PlaybackClock::reanchorLocked(const MediaTime& at)
{
    m_anchor = at;
    m_anchorNs = m_nowNs();
}

void PlaybackClock::setRate(double rate)
{
    if (!std::isfinite(rate))
        return;
    std::lock_guard lock(m_mutex);
    // Re-anchoring first keeps the position reached at the old rate; the new rate counts only from
    // now.
    reanchorLocked(timeLocked());
    m_rate = rate;
}

void PlaybackClock::setReady(bool ready)
{
    std::lock_guard lock(m_mutex);
    reanchorLocked(timeLocked());
    m_ready = ready;
}

void PlaybackClock::setHeld(bool held)
{
    std::lock_guard lock(m_mutex);
    reanchorLocked(timeLocked());
    m_held = held;
    // With holdLimitMs at 500, the hold lasts 500,000,000 ns past the new anchor.
    m_heldUntilNs = held ? m_anchorNs + holdLimitMs * 1000000 : 0;
}

void PlaybackClock::setEnd(const MediaTime& end)
{
    std::lock_guard lock(m_mutex);
    reanchorLocked(timeLocked());
    m_end = end;
}

void PlaybackClock::seek(const MediaTime& time)
{
    if (!time.isNumeric())
        return;
    std::lock_guard lock(m_mutex);
    reanchorLocked(clampedLocked(time));
}

void PlaybackClock::follow(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const MediaTime now = time();
    std::lock_guard lock(m_mutex);
    // For example, with the clock at 10.00 s, sound at 10.03 s leaves the clock alone, while sound
    // at 10.05 s moves it.
    if (!m_ready || m_rate == 0.0 || heldLocked(m_nowNs())
        || std::abs(now.seconds() - seconds) <= followToleranceSeconds)
        return;
    reanchorLocked(clampedLocked(MediaTime::makeWithSeconds(seconds, runningTimescale)));
}

} // namespace platform::media
