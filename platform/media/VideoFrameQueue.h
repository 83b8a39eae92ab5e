#pragma once
// The small bounded queue between a player item's video decoder (one producer thread) and its
// video outputs (any threads). Frames are ordered by presentation time; a frame that a later frame
// already due by the item's clock supersedes is dropped when room is needed, so a full queue
// frees itself as the clock moves on and memory stays at `capacity` frames.
//
// Seeks: requestSeek flushes the queue at once and starts a new generation; the decoder reads the
// request, seeks, and pushes frames of the new generation only (older ones are refused).
//
// First pictures: while a decoder serves the queue (setDecoding) and frames are wanted, the clock
// is held from the start of each generation until a frame of it is queued, or the decoder ends the
// generation without one (endGeneration), stops, or frames are no longer wanted; the clock's own
// limit lifts the hold in any other case.

#include "platform/media/MediaTime.h"
#include "platform/media/VideoFrame.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::media {

class PlaybackClock;

class VideoFrameQueue {
public:
    struct SeekRequest {
        uint64_t generation = 0;
        MediaTime target;          // invalid for generation 0 (start of the medium)
    };
    struct Entry {
        VideoFramePtr frame;
        uint64_t serial = 0;       // unique and increasing over the queue's life; never 0
    };

    VideoFrameQueue(std::shared_ptr<PlaybackClock> clock, size_t capacity);

    // Producer side. Blocks while the queue is full and no frame is superseded, until room is
    // made, the generation changes or stop() is called. Returns false when the frame was refused
    // (stale generation or stopped).
    bool push(VideoFramePtr frame, uint64_t generation);
    // Blocks until frames are wanted (an output is attached), a seek is requested or stop().
    // Returns false once stopped.
    bool waitUntilWanted(uint64_t generation);
    // Blocks until a seek newer than generation is requested or stop(). Returns false once stopped.
    bool waitForSeek(uint64_t generation);
    SeekRequest seekRequest() const;
    // Producer side: the decoder can give no (more) frame for generation.
    void endGeneration(uint64_t generation);

    // Item side.
    void requestSeek(const MediaTime& target);
    void setWanted(bool wanted);
    // Whether a decoder is serving the queue (set by the item around its decoder's run).
    void setDecoding(bool decoding);
    void setOnFramePushed(std::function<void()> callback);
    void stop();
    bool isStopped() const;

    // Output side: the latest frame at or before itemTime (entry with a null frame when none).
    Entry frameFor(const MediaTime& itemTime) const;
    // Output side: the presentation time of the first queued frame after itemTime; the invalid
    // time when none is queued.
    MediaTime nextFrameTimeAfter(const MediaTime& itemTime) const;
    const PlaybackClock& clock() const { return *m_clock; }

private:
    void dropSupersededLocked(double nowSeconds);
    // Holds or releases the clock as the state asks; restart also renews a hold in force.
    void updateHoldLocked(bool restart);

    const std::shared_ptr<PlaybackClock> m_clock;
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_entries;
    uint64_t m_nextSerial = 1;
    SeekRequest m_seek;
    bool m_wanted = false;
    bool m_stopped = false;
    bool m_decoding = false;
    bool m_generationSettled = false; // a frame of the generation is queued, or none will come
    bool m_holding = false;
    std::function<void()> m_onFramePushed;
};

} // namespace platform::media
