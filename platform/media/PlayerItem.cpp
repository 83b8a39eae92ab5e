/*
 * Opens the item's address on a thread of its own, publishes the duration and status, then decodes
 * video into a bounded frame queue that a shared playback clock times. Outputs are listed under
 * m_mutex and share that queue and clock; each frame pushed wakes every listed output. Reports
 * from the opening thread wait until a queued call on the creating thread's event loop sets
 * m_reportsMayGoOut, or until destruction sets m_stopping. The destructor stops the queue and the
 * clock and drops the audio decoder before it joins the thread.
 */
#include "platform/media/PlayerItem.h"

#include "platform/media/AudioDecoder.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/PlaybackClock.h"
#include "platform/media/PlayerItemVideoOutput.h"
#include "platform/media/VideoDecoder.h"
#include "platform/media/VideoFrameQueue.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace platform::media {

namespace {
// Frames decoded ahead of the clock: enough to ride out a slow frame, small enough that a 1080p
// item holds about 50 MB of pictures at most.
constexpr size_t queuedFrames = 6;

} // namespace

PlayerItem::PlayerItem(const QUrl& url)
    : m_url(url)
    , m_clock(std::make_shared<PlaybackClock>())
    , m_frames(std::make_shared<VideoFrameQueue>(m_clock, queuedFrames))
{
    // Runs on the decoding thread. It copies the list under the lock and emits outside it, so a
    // directly connected receiver that calls addOutput or removeOutput does not block on the
    // non-recursive m_mutex.
    m_frames->setOnFramePushed([this] {
        std::vector<std::shared_ptr<PlayerItemVideoOutput>> outputs;
        {
            std::lock_guard lock(m_mutex);
            outputs = m_outputs;
        }
        for (const auto& output : outputs)
            Q_EMIT output->newFrameAvailable();
    });
    // The lambda is queued to this object's thread, so it runs only at that event loop's next
    // turn; until then, waitUntilReportsMayGoOut holds the opening thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                std::lock_guard lock(m_mutex);
                m_reportsMayGoOut = true;
            }
            m_reportsReleased.notify_all();
        },
        Qt::QueuedConnection);
    // The thread starts last, once every member it reads has been built.
    m_thread = std::thread([this] { openOnOwnThread(); });
}

PlayerItem::~PlayerItem()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock, so a waiter cannot check the predicate and then sleep
        // through the notify that follows.
        m_stopping = true;
    }
    m_reportsReleased.notify_all();
    m_frames->stop();
    m_clock->setRate(0.0);
    // The decoder is moved out under the lock and destroyed after it is released, so its teardown
    // never runs while m_mutex is held.
    std::unique_ptr<AudioDecoder> audio;
    {
        std::lock_guard lock(m_mutex);
        audio = std::move(m_audio);
    }
    audio.reset();
    // The join comes last: the thread still reads m_frames, m_clock and m_stopping until it
    // returns.
    if (m_thread.joinable())
        m_thread.join();
}

QString PlayerItem::errorText() const
{
    std::lock_guard lock(m_mutex);
    return m_errorText;
}

MediaTime PlayerItem::duration() const
{
    std::lock_guard lock(m_mutex);
    return m_duration;
}

const Asset& PlayerItem::asset() const
{
    // Concurrent first callers wait until one of them has built the Asset; every later call
    // returns that same object.
    std::call_once(m_assetOnce, [this] { m_asset = std::make_unique<Asset>(m_url); });
    return *m_asset;
}

MediaTime PlayerItem::currentTime() const
{
    return m_clock->time();
}

bool PlayerItem::isAtEnd() const
{
    return m_clock->isAtEnd();
}

void PlayerItem::seekToTime(const MediaTime& time)
{
    if (!time.isNumeric())
        return;
    // The clock clamps the time, and the queue and audio then seek to the clock's own reading so
    // all three agree. For example, seeking to 12 s on a 10 s item sends 10 s to both.
    m_clock->seek(time);
    const MediaTime target = m_clock->time();
    m_frames->requestSeek(target);
    std::lock_guard lock(m_mutex);
    if (m_audio)
        m_audio->seek(target);
}

void PlayerItem::addOutput(const std::shared_ptr<PlayerItemVideoOutput>& output)
{
    if (!output)
        return;
    std::lock_guard lock(m_mutex);
    // A duplicate returns here, so it is never attached twice.
    if (std::find(m_outputs.begin(), m_outputs.end(), output) != m_outputs.end())
        return;
    m_outputs.push_back(output);
    output->attach(m_frames, m_clock);
    m_frames->setWanted(true);
}

void PlayerItem::removeOutput(const std::shared_ptr<PlayerItemVideoOutput>& output)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_outputs.begin(), m_outputs.end(), output);
    if (it == m_outputs.end())
        return;
    (*it)->detach();
    m_outputs.erase(it);
    // Frames stay wanted while at least one output remains.
    m_frames->setWanted(!m_outputs.empty());
}

void PlayerItem::setClockRate(double rate)
{
    m_clock->setRate(rate);
}

AudioDecoder* PlayerItem::audio(const AudioFormat& format)
{
    std::lock_guard lock(m_mutex);
    // A new decoder starts at the clock's current time whenever the device format differs. The
    // pointer returned earlier is only valid until such a rebuild or until the item is destroyed.
    if (!m_audio || !(m_audio->format() == format))
        m_audio = std::make_unique<AudioDecoder>(m_url, format, m_clock->time());
    return m_audio.get();
}

void PlayerItem::followAudio(double seconds)
{
    m_clock->follow(seconds);
}

void PlayerItem::setStatus(Status status)
{
    m_status = status;
    Q_EMIT statusChanged(status);
}

bool PlayerItem::waitUntilReportsMayGoOut()
{
    std::unique_lock lock(m_mutex);
    m_reportsReleased.wait(lock, [this] { return m_reportsMayGoOut || m_stopping; });
    return !m_stopping;
}

void PlayerItem::openOnOwnThread()
{
    QString error;
    // Passing the stop flag lets the destructor interrupt a slow open.
    InputFormatPtr input = openInput(m_url, &error, &m_stopping, StreamProbe::WhenHeaderIsIncomplete);
    if (m_stopping)
        return;
    // A medium with neither pictures nor sound has nothing to play: left ready, its clock would
    // run on with nothing to show (arbitrary bytes can probe as a subtitle format, for one).
    const int videoStream = input ? bestStream(input.get(), AVMEDIA_TYPE_VIDEO) : -1;
    // For example, a file whose only stream probes as subtitles fails here with the
    // stream-not-found text.
    if (input && videoStream < 0 && bestStream(input.get(), AVMEDIA_TYPE_AUDIO) < 0) {
        error = avErrorText(AVERROR_STREAM_NOT_FOUND);
        input.reset();
    }
    if (!input) {
        // Failure also waits for the release, so a receiver connected right after construction
        // still hears Failed.
        if (!waitUntilReportsMayGoOut())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_errorText = error;
        }
        // The empty address is the player's placeholder, not a failure worth a log line.
        if (!m_url.isEmpty())
            platform::systemLog(platform::logMedia(), QStringLiteral("PlayerItem: cannot open %1: %2").arg(m_url.toString(), error));
        setStatus(Status::Failed);
        return;
    }
    const MediaTime duration = mediaDuration(input.get());
    {
        std::lock_guard lock(m_mutex);
        m_duration = duration;
    }
    // The end is set before the clock is marked ready, so the clock never runs without its limit.
    m_clock->setEnd(duration);
    if (!waitUntilReportsMayGoOut())
        return;
    // Set before the clock may run, so that an output's first picture holds it from the start.
    if (videoStream >= 0)
        m_frames->setDecoding(true);
    m_clock->setReady(true);
    setStatus(Status::ReadyToPlay);

    if (videoStream < 0)
        return;
    // Blocks this thread until decoding ends; the queue is then told that decoding has stopped.
    VideoDecoder(input.get(), videoStream, *m_frames).run();
    m_frames->setDecoding(false);
}

} // namespace platform::media
