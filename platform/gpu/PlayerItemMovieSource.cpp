/*
 * Feeds a player item's video into the pipeline from a worker thread. startProcessing attaches a
 * new video output to the item and starts the thread. The thread sleeps until the next display
 * refresh, the next frame's due time, or a kick from the output or from a finished delivery. On
 * each wake it copies the frame for the item's current time and queues its upload and delivery,
 * one frame at a time. stop ends the worker, detaches the output and drains the queue.
 */
#include "platform/gpu/PlayerItemMovieSource.h"

#include "platform/gpu/FrameUpload.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/media/PlayerItemVideoOutput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>

namespace platform::gpu {

namespace {
double displayRefreshInterval()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    // A missing screen, or a rate outside 1–1000 Hz, falls back to 60 Hz; a reported 0 Hz gives
    // 1/60 ≈ 0.0167 s.
    return 1.0 / (rate >= 1.0 && rate <= 1000.0 ? rate : 60.0);
}
} // namespace

PlayerItemMovieSource::PlayerItemMovieSource(ProcessingQueue& queue, media::PlayerItemPtr item)
    : MovieSource(queue), m_item(std::move(item))
{
}

PlayerItemMovieSource::~PlayerItemMovieSource()
{
    stop();
    detachAllTargets();
}

// The flag is set under the mutex, so a waiter between its predicate check and its sleep cannot
// miss it; every waiter is then woken.
void PlayerItemMovieSource::Wakeup::kick()
{
    {
        std::lock_guard lock(mutex);
        kicked = true;
    }
    changed.notify_all();
}

void PlayerItemMovieSource::startProcessing()
{
    // A second start while the worker runs does nothing, and so does a source without an item.
    if (m_thread.joinable() || !m_item)
        return;
    // Both stop flags and any leftover kick from an earlier run are cleared, so a restarted worker
    // neither exits nor polls at once.
    m_stop = false;
    {
        std::lock_guard lock(m_wakeup->mutex);
        m_wakeup->stop = false;
        m_wakeup->kicked = false;
    }
    m_output = std::make_shared<media::PlayerItemVideoOutput>();
    // Emitted on the decoding thread: it only wakes the source, through the shared wake-up.
    QObject::connect(m_output.get(), &media::PlayerItemVideoOutput::newFrameAvailable,
                     [wakeup = m_wakeup] { wakeup->kick(); });
    m_item->addOutput(m_output);
    const double interval = displayRefreshInterval();   // the screen is asked on the caller's thread
    m_thread = std::thread([this, interval] { run(interval); });
}

void PlayerItemMovieSource::cancelProcessing()
{
    stop();
    signalEndProcessingToTargets();
}

void PlayerItemMovieSource::stop()
{
    // m_stop halts deliveries already queued; the wake-up's own flag, set under its mutex, ends
    // the worker's wait.
    m_stop = true;
    {
        std::lock_guard lock(m_wakeup->mutex);
        m_wakeup->stop = true;
    }
    m_wakeup->changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_output && m_item)
        m_item->removeOutput(m_output);
    m_output.reset();
    queue().runSync([] {});   // a frame already queued sees the stop and is not delivered
}

void PlayerItemMovieSource::run(double refreshIntervalSeconds)
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(refreshIntervalSeconds));
    // Never wake sooner than this after a wake-up that found nothing to do (clock rounding).
    constexpr auto shortestWait = std::chrono::milliseconds(1);
    auto nextRefresh = Clock::now() + interval;
    auto wakeAt = Clock::now();
    std::shared_ptr<media::PlayerItemVideoOutput> output = m_output;
    const std::shared_ptr<Wakeup> wakeup = m_wakeup;
    for (;;) {
        {
            std::unique_lock lock(wakeup->mutex);
            // wait_until returns true only when the predicate holds. Only a stop ends the loop; a
            // kick or a timeout goes on to poll.
            if (wakeup->changed.wait_until(lock, wakeAt, [&] { return wakeup->stop || wakeup->kicked; }) && wakeup->stop)
                return;
            wakeup->kicked = false;
        }
        const auto now = Clock::now();
        if (now >= nextRefresh)
            nextRefresh = std::max(nextRefresh + interval, now);   // after a stall, tick from now

        // While one frame is still on the processing queue, polling is skipped; that task's kick
        // brings the worker back.
        if (!m_frameOnQueue) {
            const media::MediaTime itemTime = output->currentItemTime();
            if (itemTime.isValid() && output->hasNewFrameForItemTime(itemTime)) {
                if (media::VideoFramePtr frame = output->copyFrameForItemTime(itemTime)) {
                    m_frameOnQueue = true;
                    queue().runAsync([this, frame, wakeup] {
                        if (!m_stop) {
                            QElapsedTimer timer;
                            timer.start();
                            if (GpuFramePtr uploaded = uploadFrame(queue(), frame->image, frame->presentationTime))
                                deliverFrame(uploaded);
                            // The time covers the upload and the delivery, and it is reported even
                            // when the upload yields nothing.
                            reportFrameTime(double(timer.nsecsElapsed()) / 1e6);
                        }
                        m_frameOnQueue = false;
                        wakeup->kick();   // a frame that came due meanwhile goes at once
                    });
                }
            }
        }

        wakeAt = nextRefresh;
        // When the next frame is due before the refresh tick, the worker wakes then instead, at
        // least 1 ms ahead. At 60 Hz with 4 ms to go, it wakes in 4 ms, not 16.7 ms.
        const double untilNext = output->secondsToNextFrame();
        if (untilNext < refreshIntervalSeconds) {
            const auto asked = Clock::now();
            const auto due = asked + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(untilNext));
            wakeAt = std::min(wakeAt, std::max(due, asked + shortestWait));
        }
    }
}

} // namespace platform::gpu
