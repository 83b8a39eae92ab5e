#pragma once
// A movie source on a player item: the preview source. Once started it attaches a video output to
// the item and, at every refresh of the display, hands the item's frame for the item's current
// time to its targets when that frame is new. The player drives the timing (pause, seek and rate
// are the player's); the real-time pacing flag is accepted and changes nothing, since the frames
// always follow the player.
//
// A refresh that finds the processing queue still busy with the previous frame hands nothing on;
// the next refresh takes the frame due then. So frames never pile up behind a slow filter, and
// the picture shown is always the one due.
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
    void run(double refreshIntervalSeconds);
    void stop();

    media::PlayerItemPtr m_item;
    std::shared_ptr<media::PlayerItemVideoOutput> m_output;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_frameOnQueue{false};
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

} // namespace platform::gpu
