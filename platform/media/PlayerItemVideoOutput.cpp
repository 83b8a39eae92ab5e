/*
 * Each output holds the queue and clock that PlayerItem::attach gives it, and detach clears them,
 * all under the output's own mutex. Refresh-time calls look up the frame for an item time and
 * compare its serial with m_lastSerial, which only copyFrameForItemTime advances, so each frame
 * counts as new once. currentItemTime and secondsToNextFrame copy the pointers and query them
 * outside the lock.
 */
#include "platform/media/PlayerItemVideoOutput.h"

#include "platform/media/PlaybackClock.h"
#include "platform/media/VideoFrameQueue.h"

#include <algorithm>
#include <limits>

namespace platform::media {

PlayerItemVideoOutput::PlayerItemVideoOutput() = default;
PlayerItemVideoOutput::~PlayerItemVideoOutput() = default;

void PlayerItemVideoOutput::attach(std::shared_ptr<VideoFrameQueue> queue,
                                   std::shared_ptr<const PlaybackClock> clock)
{
    std::lock_guard lock(m_mutex);
    m_queue = std::move(queue);
    m_clock = std::move(clock);
    // A serial of 0 means nothing has been handed out, so the first frame after attaching is new.
    m_lastSerial = 0;
}

void PlayerItemVideoOutput::detach()
{
    std::lock_guard lock(m_mutex);
    m_queue.reset();
    m_clock.reset();
}

MediaTime PlayerItemVideoOutput::currentItemTime() const
{
    std::shared_ptr<const PlaybackClock> clock;
    {
        std::lock_guard lock(m_mutex);
        clock = m_clock;
    }
    return clock ? clock->time() : MediaTime::invalid();
}

bool PlayerItemVideoOutput::hasNewFrameForItemTime(const MediaTime& itemTime) const
{
    std::lock_guard lock(m_mutex);
    if (!m_queue)
        return false;
    const VideoFrameQueue::Entry entry = m_queue->frameFor(itemTime);
    // The frame is new only if it exists and its serial differs from the one handed out last; a
    // paused item therefore reports its frame once.
    return entry.frame && entry.serial != m_lastSerial;
}

VideoFramePtr PlayerItemVideoOutput::copyFrameForItemTime(const MediaTime& itemTime)
{
    std::lock_guard lock(m_mutex);
    if (!m_queue)
        return {};
    const VideoFrameQueue::Entry entry = m_queue->frameFor(itemTime);
    // A null result leaves m_lastSerial unchanged, so the next real frame still counts as new.
    if (entry.frame)
        m_lastSerial = entry.serial;
    return entry.frame;
}

double PlayerItemVideoOutput::secondsToNextFrame() const
{
    std::shared_ptr<VideoFrameQueue> queue;
    std::shared_ptr<const PlaybackClock> clock;
    {
        std::lock_guard lock(m_mutex);
        queue = m_queue;
        clock = m_clock;
    }
    constexpr double never = std::numeric_limits<double>::infinity();
    if (!queue || !clock)
        return never;
    const double rate = clock->rate();
    const MediaTime now = clock->time();
    const MediaTime next = queue->nextFrameTimeAfter(now);
    // A rate of 0, a negative rate or NaN, or no later decoded frame, gives infinity.
    if (!(rate > 0.0) || !next.isNumeric())
        return never;
    // For example, now 2.00 s, next 2.04 s and rate 2 give 0.02 s. The max keeps the result at 0
    // when the next frame is already due.
    return std::max(0.0, (next.seconds() - now.seconds()) / rate);
}

} // namespace platform::media
