/*
 * Holds a mutex-guarded deque of frames between one decoding thread and any number of output
 * threads; a condition variable wakes waiters when a seek, wanted or stop changes. push blocks
 * while the queue is full, drops frames that the clock has superseded, and accepts only frames of
 * the current generation. requestSeek clears the entries and starts the next generation.
 * updateHoldLocked runs under the lock after each state change and works out whether the clock
 * must be held for the generation's first picture.
 */
#include "platform/media/VideoFrameQueue.h"

#include "platform/media/PlaybackClock.h"

#include <chrono>

namespace platform::media {

namespace {
// While the queue is full, how often the producer looks whether the clock has made room.
constexpr std::chrono::milliseconds clockPollInterval{10};
} // namespace

VideoFrameQueue::VideoFrameQueue(std::shared_ptr<PlaybackClock> clock, size_t capacity)
    : m_clock(std::move(clock))
    , m_capacity(capacity < 2 ? 2 : capacity)
{
}

void VideoFrameQueue::updateHoldLocked(bool restart)
{
    // Called under m_mutex: the clock never calls back into the queue, so the order is fixed.
    const bool hold = m_wanted && m_decoding && !m_stopped && !m_generationSettled;
    // The clock is called only when the hold changes, or when a restart renews a hold that is
    // already in force for a new generation.
    if (hold == m_holding && !(hold && restart))
        return;
    m_holding = hold;
    m_clock->setHeld(hold);
}

void VideoFrameQueue::dropSupersededLocked(double nowSeconds)
{
    // The front frame goes only when the next one is already due, because then it can no longer be
    // the latest at or before now. Example: at 1.0 s with entries 0.96, 1.00 and 1.04, only 0.96
    // is dropped.
    while (m_entries.size() >= 2 && m_entries[1].frame->seconds() <= nowSeconds)
        m_entries.pop_front();
}

bool VideoFrameQueue::push(VideoFramePtr frame, uint64_t generation)
{
    if (!frame)
        return false;
    std::function<void()> callback;
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_stopped || generation != m_seek.generation)
                return false;
            dropSupersededLocked(m_clock->seconds());
            if (m_entries.size() < m_capacity)
                break;
            // The clock moving on makes room but notifies nobody, so the producer polls every 10
            // ms; a seek or stop wakes it at once through m_changed.
            m_changed.wait_for(lock, clockPollInterval);
        }
        m_entries.push_back({std::move(frame), m_nextSerial++});
        m_generationSettled = true;
        updateHoldLocked(false);
        callback = m_onFramePushed;
    }
    // The callback is copied under the lock and called after it is released, so a callback that
    // calls frameFor or another locking method does not block on m_mutex.
    if (callback)
        callback();
    return true;
}

bool VideoFrameQueue::waitUntilWanted(uint64_t generation)
{
    std::unique_lock lock(m_mutex);
    // A new generation also wakes the decoder, so a seek is served even while no output wants
    // frames.
    m_changed.wait(lock, [&] { return m_stopped || m_wanted || m_seek.generation != generation; });
    return !m_stopped;
}

bool VideoFrameQueue::waitForSeek(uint64_t generation)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopped || m_seek.generation != generation; });
    return !m_stopped;
}

VideoFrameQueue::SeekRequest VideoFrameQueue::seekRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_seek;
}

void VideoFrameQueue::requestSeek(const MediaTime& target)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        // Clearing here drops the old position's frames at once; a later push of the old
        // generation sees the mismatch and is refused.
        m_seek = {m_seek.generation + 1, target};
        m_generationSettled = false;
        updateHoldLocked(true);
    }
    m_changed.notify_all();
}

void VideoFrameQueue::setWanted(bool wanted)
{
    {
        std::lock_guard lock(m_mutex);
        m_wanted = wanted;
        updateHoldLocked(false);
    }
    m_changed.notify_all();
}

void VideoFrameQueue::setDecoding(bool decoding)
{
    std::lock_guard lock(m_mutex);
    m_decoding = decoding;
    updateHoldLocked(false);
}

void VideoFrameQueue::endGeneration(uint64_t generation)
{
    std::lock_guard lock(m_mutex);
    if (generation != m_seek.generation)
        return;
    m_generationSettled = true;
    updateHoldLocked(false);
}

void VideoFrameQueue::setOnFramePushed(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_onFramePushed = std::move(callback);
}

void VideoFrameQueue::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_onFramePushed = nullptr;
        updateHoldLocked(false);
    }
    m_changed.notify_all();
}

bool VideoFrameQueue::isStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

VideoFrameQueue::Entry VideoFrameQueue::frameFor(const MediaTime& itemTime) const
{
    std::lock_guard lock(m_mutex);
    Entry found;
    if (!itemTime.isValid())
        return found;
    for (const Entry& entry : m_entries) {
        // Entries are in presentation order, so the scan stops at the first later frame; found
        // keeps a null frame when every frame is later.
        if (compare(entry.frame->presentationTime, itemTime) > 0)
            break;
        found = entry;
    }
    return found;
}

MediaTime VideoFrameQueue::nextFrameTimeAfter(const MediaTime& itemTime) const
{
    std::lock_guard lock(m_mutex);
    if (!itemTime.isValid())
        return MediaTime::invalid();
    for (const Entry& entry : m_entries)
        if (compare(entry.frame->presentationTime, itemTime) > 0)
            return entry.frame->presentationTime;
    return MediaTime::invalid();
}

} // namespace platform::media
