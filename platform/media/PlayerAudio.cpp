#include "platform/media/PlayerAudio.h"

#include "platform/log/Log.h"

#include <QAudioSink>
#include <QMediaDevices>

namespace platform::media {

namespace {
constexpr int feedIntervalMs = 10;
// What the device may hold ahead of what is heard: small, so that a seek or pause is heard soon.
constexpr qint64 deviceBufferUs = 150000;
// The device's pace is judged over this much time from its start, within this tolerance.
constexpr double rateWindowSeconds = 0.3;
constexpr double rateTolerance = 0.1;
// A device that takes nothing for this long while sound waits has stopped.
constexpr double stallSeconds = 1.0;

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
    : m_device(QMediaDevices::defaultAudioOutput())
{
    if (m_device.isNull())
        return;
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
        platform::systemLog(platform::logPlayback(), QStringLiteral("PlayerAudio: the audio device %1 offers no usable format; playing silent")
                                .arg(m_device.description()));
        m_device = QAudioDevice();
        return;
    }
    m_deviceFormat = format;
    m_format = {format.sampleRate(), format.channelCount(), *avFormatOf(format.sampleFormat())};
    m_feedTimer.setInterval(feedIntervalMs);
    connect(&m_feedTimer, &QTimer::timeout, this, &PlayerAudio::feed);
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
    m_playing = playing && hasDevice();
    if (!m_playing) {
        m_feedTimer.stop();
        if (m_sink && m_sink->state() != QAudio::StoppedState)
            m_sink->suspend();
        return;
    }
    if (m_sink && m_sink->state() == QAudio::SuspendedState)
        m_sink->resume();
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
    if (m_sink)
        m_sink->stop();
    m_io = nullptr;
    m_pending.reset();
    m_pendingOffset = 0;
    m_hasWritten = false;
}

void PlayerAudio::giveUp(const QString& why)
{
    platform::systemLog(platform::logPlayback(), QStringLiteral("PlayerAudio: %1; playing silent from now on").arg(why));
    m_feedTimer.stop();
    stopSink();
    m_sink.reset();
    m_device = QAudioDevice();
    m_playing = false;
}

void PlayerAudio::feed()
{
    if (!m_playing || !m_item || m_item->status() != PlayerItem::Status::ReadyToPlay)
        return;
    if (m_item->isAtEnd()) {
        if (m_sink && m_sink->state() == QAudio::ActiveState)
            m_sink->suspend();
        return;
    }
    AudioDecoder* decoder = m_item->audio(m_format);
    const uint64_t generation = decoder->generation();
    if (generation != m_generation) {
        // The item was sought: what the device holds belongs to the old position.
        stopSink();
        m_generation = generation;
    }
    if (!m_sink) {
        m_sink = std::make_unique<QAudioSink>(m_device, m_deviceFormat);
        m_sink->setBufferSize(m_deviceFormat.bytesForDuration(deviceBufferUs));
        m_sink->setVolume(m_volume);
    }

    const int bytesPerFrame = m_format.bytesPerFrame();
    const double bytesPerSecond = double(m_format.sampleRate) * bytesPerFrame;
    for (;;) {
        if (!m_pending) {
            m_pending = decoder->takeChunk();
            m_pendingOffset = 0;
            if (!m_pending)
                break;
            if (m_pending->generation != generation) {
                m_pending.reset();
                continue;
            }
        }
        if (!m_io) {
            m_io = m_sink->start();
            m_sinkStartSeconds = m_pending->startSeconds + double(m_pendingOffset) / bytesPerSecond;
            m_sinceStart.start();
            m_lastTaken = 0;
            m_lastTakenAtSeconds = 0;
            if (!m_io || m_sink->error() == QAudio::OpenError || m_sink->error() == QAudio::FatalError) {
                giveUp(QStringLiteral("the audio device %1 cannot be opened").arg(m_device.description()));
                return;
            }
        }
        if (m_sink->state() == QAudio::SuspendedState)
            m_sink->resume();
        const qsizetype room = (m_sink->bytesFree() / bytesPerFrame) * bytesPerFrame;
        const qsizetype left = m_pending->pcm.size() - m_pendingOffset;
        const qsizetype count = std::min(room, left);
        if (count <= 0)
            break;
        const qint64 written = m_io->write(m_pending->pcm.constData() + m_pendingOffset, count);
        if (written <= 0)
            break;
        m_pendingOffset += written;
        m_hasWritten = true;
        if (m_pendingOffset >= m_pending->pcm.size())
            m_pending.reset();
    }
    if (m_sink->error() == QAudio::IOError || m_sink->error() == QAudio::FatalError) {
        giveUp(QStringLiteral("the audio device %1 failed").arg(m_device.description()));
        return;
    }
    if (m_hasWritten)
        followTheDevice();
}

void PlayerAudio::followTheDevice()
{
    // What the device has taken since it was started, by its own count.
    const double taken = m_sink->processedUSecs() * 1e-6;
    const double wall = m_sinceStart.nsecsElapsed() * 1e-9;
    if (taken > m_lastTaken) {
        m_lastTaken = taken;
        m_lastTakenAtSeconds = wall;
    } else if (m_pending && m_sink->bytesFree() == 0 && wall - m_lastTakenAtSeconds > stallSeconds) {
        giveUp(QStringLiteral("the audio device %1 stopped taking sound").arg(m_device.description()));
        return;
    }
    // Only a device that plays in real time drives the clock; otherwise the clock stays monotonic.
    if (m_sink->state() != QAudio::ActiveState || wall < rateWindowSeconds)
        return;
    const double rate = taken / wall;
    if (rate > 1.0 - rateTolerance && rate < 1.0 + rateTolerance)
        m_item->followAudio(m_sinkStartSeconds + taken);
}

} // namespace platform::media
