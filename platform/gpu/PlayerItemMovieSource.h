#pragma once
// A movie source on a player item: the preview source. Once started it attaches a video output to
// the item and hands the item's frame for the item's current time to its targets as soon as that
// frame is new: it wakes when a frame is decoded, when the next decoded frame becomes due by the
// item's clock and when the processing queue has finished the previous frame, and at every
// refresh of the display besides (for a clock that jumps or starts). So a frame is on its way the
// moment it is due, not up to a refresh later. The player drives the timing (pause, seek and rate
// are the player's); the real-time pacing flag is accepted and changes nothing, since the frames
// always follow the player.
//
// While the processing queue is still busy with the previous frame nothing is handed on; when it
// finishes, the frame due then is taken. So frames never pile up behind a slow filter, and the
// picture shown is always the one due.
//
// Threads: start, cancel and destroy from one thread (the main thread in the application). The
// refresh ticks on a thread of the source's own; frames are uploaded and delivered on the
// processing queue. The item is shared; the source keeps it alive while it lives.

#include "platform/gpu/MovieSource.h"
#include "platform/media/PlayerItem.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::media {
class PlayerItemVideoOutput;
}

namespace platform::gpu {

class PlayerItemMovieSource final : public MovieSource {
public:
    PlayerItemMovieSource(ProcessingQueue& queue, media::PlayerItemPtr item);
    ~PlayerItemMovieSource() override;

    const media::PlayerItemPtr& playerItem() const { return m_item; }

    void startProcessing() override;
    void cancelProcessing() override;

private:
    // What wakes the source's thread; shared with the decoding thread's frame signal, which may
    // outlive the source by a moment.
    struct Wakeup {
        std::mutex mutex;
        std::condition_variable changed;
        bool stop = false;
        bool kicked = false;
        void kick();
    };

    void run(double refreshIntervalSeconds);
    void stop();

    media::PlayerItemPtr m_item;
    std::shared_ptr<media::PlayerItemVideoOutput> m_output;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_frameOnQueue{false};
    std::shared_ptr<Wakeup> m_wakeup = std::make_shared<Wakeup>();
    std::thread m_thread;
};

} // namespace platform::gpu
