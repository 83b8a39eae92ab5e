#pragma once
// The pictures of one player item, for a GPU source that shows them in step with the display.
//
// Use:
//   auto output = std::make_shared<PlayerItemVideoOutput>();
//   item->addOutput(output);              // the item now decodes its first video track
//   ... at every display refresh (any thread, typically the GPU pipeline's):
//   const MediaTime t = output->currentItemTime();
//   if (output->hasNewFrameForItemTime(t))
//       if (VideoFramePtr frame = output->copyFrameForItemTime(t)) deliver(frame);
//   ...
//   item->removeOutput(output);           // or simply drop the item
//
// Frames. Decoding runs ahead of the item's clock on the item's own thread into a small bounded
// queue (a handful of frames, so memory stays flat however long the video), converted to RGBA by
// FrameConverter. The frame "for" an item time t is the latest decoded frame whose presentation
// time is <= t. A frame is "new" for this output when it differs from the frame this output handed
// out last; so a paused item yields its frame once, and after a seek the frame at the new position
// is new again. At the end of the video the last frame stays available.
//
// Seeks. After the item seeks to t, frames before the one covering t are decoded but never queued:
// the first frame the output hands out is the one that covers t, never a stale one.
//
// newFrameAvailable() is emitted on the item's decoding thread each time a frame enters the queue.
// It only wakes a source up (for the first frame, or a frame decoded while paused): a source still
// asks hasNewFrameForItemTime with the time it wants to show, since a queued frame may not be due.
//
// Ownership and threads: the output is shared (std::shared_ptr) between its source and the item it
// is attached to; it may outlive the item (it then keeps handing out what it had, and its time
// stands still). Once removed from its item (removeOutput) it hands out nothing and its time is
// the invalid time. Every member may be called from any thread. An output serves one item at a
// time.

#include "platform/media/MediaTime.h"
#include "platform/media/VideoFrame.h"

#include <QObject>
#include <memory>
#include <mutex>

namespace platform::media {

class PlaybackClock;
class VideoFrameQueue;

class PlayerItemVideoOutput : public QObject {
    Q_OBJECT
public:
    PlayerItemVideoOutput();
    ~PlayerItemVideoOutput() override;

    // The item's current time now (what a source should ask frames for at each refresh); the
    // invalid time while the output is attached to no item.
    MediaTime currentItemTime() const;

    // Whether the frame for itemTime exists and differs from the one this output handed out last.
    bool hasNewFrameForItemTime(const MediaTime& itemTime) const;

    // The frame for itemTime (see above), which becomes the one handed out last; null when no
    // decoded frame is at or before itemTime yet. Returns the frame even when it is not new.
    VideoFramePtr copyFrameForItemTime(const MediaTime& itemTime);

    // Wall-clock seconds until the next decoded frame after the one due now becomes due, at the
    // item's current rate; infinity while the item does not run forwards or no later frame is
    // decoded yet (newFrameAvailable tells when one is).
    double secondsToNextFrame() const;

Q_SIGNALS:
    // A decoded frame has entered the queue. Emitted on the item's decoding thread.
    void newFrameAvailable();

private:
    friend class PlayerItem;
    // Called by the item when the output is added to it or removed from it.
    void attach(std::shared_ptr<VideoFrameQueue> queue, std::shared_ptr<const PlaybackClock> clock);
    void detach();

    mutable std::mutex m_mutex;
    std::shared_ptr<VideoFrameQueue> m_queue;
    std::shared_ptr<const PlaybackClock> m_clock;
    uint64_t m_lastSerial = 0; // serial of the frame handed out last; 0 before the first
};

} // namespace platform::media
