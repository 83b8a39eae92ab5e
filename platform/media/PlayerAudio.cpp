#include "platform/media/PlayerAudio.h"

#include "platform/log/Log.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace platform::media {

namespace {
constexpr int feedIntervalMs = 10;
// What the device may hold ahead of what is heard (the server, asked to adjust its latency, keeps
// about two thirds of it as the stream's buffer): the silence a run starts with, so small enough
// that the sound starts soon after play.
constexpr qint64 deviceBufferUs = 150000;
// Sound heard this much behind the clock (the device ran dry while the player's thread was busy,
// and played on late) is placed anew at the clock.
constexpr double lateSoundSeconds = 0.03;
// The device's pace is judged over its last half second of progress, within this tolerance.
constexpr double paceWindowSeconds = 0.5;
constexpr double paceTolerance = 0.1;
// Silence given at a time while the device plays and decoded sound runs short: about two feeds.
constexpr double shortSilenceSeconds = 0.02;

std::optional<AVSampleFormat> avFormatOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8: return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16: return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32: return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float: return AV_SAMPLE_FMT_FLT;
    default: return std::nullopt;
    }
}

} // namespace

PlayerAudio::PlayerAudio()
{
    m_feedTimer.setInterval(feedIntervalMs);
    connect(&m_feedTimer, &QTimer::timeout, this, &PlayerAudio::feed);
    findDevice();
}

bool PlayerAudio::findDevice()
{
    m_device = QMediaDevices::defaultAudioOutput();
    if (m_device.isNull())
        return false;
    QAudioFormat format = m_device.preferredFormat();
    if (format.channelCount() > 2) {
        QAudioFormat stereo = format;
        stereo.setChannelCount(2);
        if (m_device.isFormatSupported(stereo))
            format = stereo;
    }
    if (!avFormatOf(format.sampleFormat())) {
        format.setSampleFormat(QAudioFormat::Int16);
    }
    if (!format.isValid() || !m_device.isFormatSupported(format)) {
        if (!m_silent)
            platform::systemLog(platform::logPlayback(), QStringLiteral("PlayerAudio: the audio device %1 offers no usable format; playing silent")
                                    .arg(m_device.description()));
        m_silent = true;
        m_device = QAudioDevice();
        return false;
    }
    m_deviceFormat = format;
    m_format = {format.sampleRate(), format.channelCount(), *avFormatOf(format.sampleFormat())};
    return true;
}

PlayerAudio::~PlayerAudio()
{
    stopSink();
}

void PlayerAudio::setItem(PlayerItemPtr item)
{
    stopSink();
    m_item = std::move(item);
    m_generation = ~uint64_t(0);
}

void PlayerAudio::setPlaying(bool playing)
{
    // A press of play looks for a device again at once, after one was lost.
    if (playing && !hasDevice() && m_silent)
        m_retry.invalidate();
    m_playing = playing;
    if (!m_playing) {
        m_feedTimer.stop();
        // Silent at once; playing again starts a new run from the clock's position.
        stopSink();
        return;
    }
    m_feedTimer.start();
    feed();
}

void PlayerAudio::setVolume(float volume)
{
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(volume);
}

void PlayerAudio::stopSink()
{
    if (m_sink && m_io)
        m_sink->stop();
    m_io = nullptr;
    m_pending.reset();
    m_pendingOffset = 0;
    m_run = Run{};
}

void PlayerAudio::giveUp(const QString& why)
{
    // Told once: the device looked for again after it and not found is the same silence.
    if (!m_silent)
        platform::systemLog(platform::logPlayback(), QStringLiteral("PlayerAudio: %1; playing silent until it plays again").arg(why));
    m_silent = true;
    stopSink();
    m_sink.reset();
    m_device = QAudioDevice();
    m_retry.start();
}

bool PlayerAudio::deviceAgain()
{
    if (m_retry.isValid() && m_retry.elapsed() < qint64(retrySeconds * 1000))
        return false;
    m_retry.start();
    return findDevice();
}

bool PlayerAudio::startRun(AudioDecoder* decoder)
{
    if (!m_sink) {
        m_sink = std::make_unique<QAudioSink>(m_device, m_deviceFormat);
        m_sink->setVolume(m_volume);
    }
    // Asked anew at every start: the sink keeps the size the server granted last time, a little
    // under the one asked for, and a few dozen seeks or plays shrank it to a millisecond that the
    // feed cannot keep full (the sound came out in crackles).
    m_sink->setBufferSize(m_deviceFormat.bytesForDuration(deviceBufferUs));
    // Decoding restarts at the clock's position: the sound placed later lies at or after it.
    decoder->seek(m_item->currentTime());
    m_generation = decoder->generation();
    m_pending.reset();
    m_pendingOffset = 0;
    m_run = Run{};
    m_io = m_sink->start();
    if (!m_io || m_sink->error() == QAudio::OpenError || m_sink->error() == QAudio::FatalError) {
        giveUp(QStringLiteral("the audio device %1 cannot be opened").arg(m_device.description()));
        return false;
    }
    m_run.since.start();
    return true;
}

void PlayerAudio::feed()
{
    if (!m_playing || !m_item || m_item->status() != PlayerItem::Status::ReadyToPlay)
        return;
    // A sound server that restarts, or a device that comes back, is found again while playing.
    if (!hasDevice() && !deviceAgain())
        return;
    if (m_item->isAtEnd()) {
        stopSink();
        return;
    }
    AudioDecoder* decoder = m_item->audio(m_format);
    // Sought from outside: what the device holds belongs to the old position.
    if (m_io && decoder->generation() != m_generation)
        stopSink();
    if (!m_io && !startRun(decoder))
        return;
    if (m_sink->error() == QAudio::IOError || m_sink->error() == QAudio::FatalError
        || m_sink->state() == QAudio::StoppedState) {
        giveUp(QStringLiteral("the audio device %1 failed").arg(m_device.description()));
        return;
    }
    fill(decoder);
    if (m_io)
        followTheDevice();
}

void PlayerAudio::fill(AudioDecoder* decoder)
{
    const int bytesPerFrame = m_format.bytesPerFrame();
    for (;;) {
        const qint64 room = m_sink->bytesFree() / bytesPerFrame;
        if (room <= 0) {
            if (m_run.writtenFrames > 0)
                m_run.filled = true;
            return;
        }
        // Room after the buffer was full: the device has taken sound, it plays.
        if (m_run.filled && !m_run.taking) {
            m_run.taking = true;
            if (m_silent) {
                m_silent = false;
                platform::systemLog(platform::logPlayback(), QStringLiteral("PlayerAudio: the audio device %1 plays again").arg(m_device.description()));
            }
        }
        if (!m_run.taking) {
            if (writeSilence(room) <= 0)
                return;
            continue;
        }
        if (writeSound(decoder, room) > 0)
            continue;
        const qint64 shortSilence = std::max<qint64>(1, qint64(shortSilenceSeconds * m_format.sampleRate));
        writeSilence(std::min(room, shortSilence));
        return;
    }
}

qint64 PlayerAudio::writeSilence(qint64 frames)
{
    const int bytesPerFrame = m_format.bytesPerFrame();
    const QByteArray silence(frames * bytesPerFrame, m_format.sampleFormat == AV_SAMPLE_FMT_U8 ? char(0x80) : char(0));
    const qint64 written = std::max<qint64>(0, m_io->write(silence)) / bytesPerFrame;
    if (written > 0) {
        if (m_run.anchors.empty() || !std::isnan(m_run.anchors.back().seconds))
            m_run.anchors.push_back({m_run.writtenFrames, NAN});
        m_run.writtenFrames += written;
        m_run.sounding = false;
    }
    return written;
}

double PlayerAudio::placeSound() const
{
    const double held = double(m_run.writtenFrames) / m_format.sampleRate - m_sink->processedUSecs() * 1e-6;
    return m_item->currentTime().seconds() + std::max(0.0, held);
}

qint64 PlayerAudio::writeSound(AudioDecoder* decoder, qint64 frames)
{
    const int bytesPerFrame = m_format.bytesPerFrame();
    const double rate = m_format.sampleRate;
    if (!m_run.sounding)
        m_run.nextSeconds = placeSound();
    qint64 total = 0;
    while (total < frames) {
        if (!m_pending) {
            m_pending = decoder->takeChunk();
            m_pendingOffset = 0;
            if (!m_pending)
                break;
            if (m_pending->generation != m_generation) {
                m_pending.reset();
                continue;
            }
        }
        const qint64 chunkFrames = m_pending->pcm.size() / bytesPerFrame;
        const qint64 offsetFrames = m_pendingOffset / bytesPerFrame;
        const double at = m_pending->startSeconds + double(offsetFrames) / rate;
        if (!m_run.sounding) {
            // Sound from before the place it will be heard is dropped; a place the decoded sound
            // has not reached yet stays silent until it does.
            const qint64 early = std::llround((m_run.nextSeconds - at) * rate);
            if (early > 0) {
                m_pendingOffset += std::min(early, chunkFrames - offsetFrames) * bytesPerFrame;
                if (m_pendingOffset >= m_pending->pcm.size())
                    m_pending.reset();
                continue;
            }
            if (early < 0) {
                const qint64 gap = writeSilence(std::min(-early, frames - total));
                total += gap;
                if (gap <= 0 || total >= frames)
                    break;
                m_run.nextSeconds = placeSound();
                continue;
            }
            m_run.anchors.push_back({m_run.writtenFrames, at});
            m_run.sounding = true;
        }
        const qint64 count = std::min(frames - total, chunkFrames - offsetFrames);
        const qint64 written =
            std::max<qint64>(0, m_io->write(m_pending->pcm.constData() + m_pendingOffset, count * bytesPerFrame))
            / bytesPerFrame;
        m_pendingOffset += written * bytesPerFrame;
        m_run.writtenFrames += written;
        m_run.nextSeconds = at + double(written) / rate;
        total += written;
        if (m_pendingOffset >= m_pending->pcm.size())
            m_pending.reset();
        if (written < count)
            break;
    }
    return total;
}

void PlayerAudio::followTheDevice()
{
    // What the device has played since the run started, by its own count.
    const double taken = m_sink->processedUSecs() * 1e-6;
    const double wall = m_run.since.nsecsElapsed() * 1e-9;
    if (taken > m_run.lastTaken) {
        m_run.lastTaken = taken;
        m_run.lastProgressAt = wall;
    } else if (m_run.taking && wall - m_run.lastProgressAt > stallSeconds) {
        giveUp(QStringLiteral("the audio device %1 stopped taking sound").arg(m_device.description()));
        return;
    }
    // Only a device that plays in real time drives the clock; otherwise the clock stays monotonic.
    m_run.recent.emplace_back(wall, taken);
    while (m_run.recent.size() > 2 && wall - m_run.recent[1].first >= paceWindowSeconds)
        m_run.recent.pop_front();
    const auto [since, takenThen] = m_run.recent.front();
    // The clock position of the frame heard now, if it is sound.
    const qint64 heard = std::llround(taken * m_format.sampleRate);
    while (m_run.anchors.size() > 1 && m_run.anchors[1].frame <= heard)
        m_run.anchors.pop_front();
    if (!m_run.taking || m_run.anchors.empty() || m_run.anchors.front().frame > heard
        || std::isnan(m_run.anchors.front().seconds))
        return;
    const Anchor& anchor = m_run.anchors.front();
    const double heardSeconds = anchor.seconds + double(heard - anchor.frame) / m_format.sampleRate;
    // A device that ran dry plays on late: the sound still to be written is placed anew, and the
    // sound heard is back with the clock once the device has played what it holds.
    if (heardSeconds < m_item->currentTime().seconds() - lateSoundSeconds && heard >= m_run.placedAtFrame) {
        m_run.sounding = false;
        m_run.placedAtFrame = m_run.writtenFrames;
        return;
    }
    if (wall - since < 0.6 * paceWindowSeconds)
        return;
    const double pace = (taken - takenThen) / (wall - since);
    if (pace < 1.0 - paceTolerance || pace > 1.0 + paceTolerance)
        return;
    m_item->followAudio(heardSeconds);
}

} // namespace platform::media
