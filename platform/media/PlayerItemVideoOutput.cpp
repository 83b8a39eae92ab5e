#include "platform/media/PlayerItemVideoOutput.h"

#include "platform/media/PlaybackClock.h"
#include "platform/media/VideoFrameQueue.h"

namespace platform::media {

PlayerItemVideoOutput::PlayerItemVideoOutput() = default;
PlayerItemVideoOutput::~PlayerItemVideoOutput() = default;

void PlayerItemVideoOutput::attach(std::shared_ptr<VideoFrameQueue> queue,
                                   std::shared_ptr<const PlaybackClock> clock)
{
    std::lock_guard lock(m_mutex);
    m_queue = std::move(queue);
    m_clock = std::move(clock);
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
    return entry.frame && entry.serial != m_lastSerial;
}

VideoFramePtr PlayerItemVideoOutput::copyFrameForItemTime(const MediaTime& itemTime)
{
    std::lock_guard lock(m_mutex);
    if (!m_queue)
        return {};
    const VideoFrameQueue::Entry entry = m_queue->frameFor(itemTime);
    if (entry.frame)
        m_lastSerial = entry.serial;
    return entry.frame;
}

} // namespace platform::media
