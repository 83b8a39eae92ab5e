#include "platform/gpu/PlayerItemMovieSource.h"

#include "platform/gpu/FrameUpload.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/media/PlayerItemVideoOutput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>

namespace platform::gpu {

namespace {
double displayRefreshInterval()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0.0;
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

void PlayerItemMovieSource::startProcessing()
{
    if (m_thread.joinable() || !m_item)
        return;
    m_stop = false;
    m_output = std::make_shared<media::PlayerItemVideoOutput>();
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
    {
        std::lock_guard lock(m_waitMutex);
        m_stop = true;
    }
    m_wake.notify_all();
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
    auto nextRefresh = Clock::now();
    std::shared_ptr<media::PlayerItemVideoOutput> output = m_output;
    for (;;) {
        {
            std::unique_lock lock(m_waitMutex);
            if (m_wake.wait_until(lock, nextRefresh, [this] { return m_stop.load(); }))
                return;
        }
        nextRefresh += interval;
        if (Clock::now() > nextRefresh)   // after a stall, tick from now instead of catching up
            nextRefresh = Clock::now() + interval;

        const media::MediaTime itemTime = output->currentItemTime();
        if (!itemTime.isValid() || !output->hasNewFrameForItemTime(itemTime))
            continue;
        if (m_frameOnQueue)
            continue;   // the frame due at the next refresh is taken then
        media::VideoFramePtr frame = output->copyFrameForItemTime(itemTime);
        if (!frame)
            continue;
        m_frameOnQueue = true;
        queue().runAsync([this, frame] {
            if (!m_stop) {
                QElapsedTimer timer;
                timer.start();
                if (GpuFramePtr uploaded = uploadFrame(queue(), frame->image, frame->presentationTime))
                    deliverFrame(uploaded);
                reportFrameTime(double(timer.nsecsElapsed()) / 1e6);
            }
            m_frameOnQueue = false;
        });
    }
}

} // namespace platform::gpu
