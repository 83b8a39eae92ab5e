/*
 * Decodes one address's best audio stream on a thread of its own and hands the player PCM chunks
 * through a queue guarded by one mutex and condition variable. The constructor starts the thread
 * last. run opens the input, and decodeStream then reads, decodes, resamples and trims the sound.
 * pushChunk blocks the decoder while the queue holds half a second of sound, and takeChunk frees
 * room. seek bumps a generation counter, which the decoding loop polls before each packet: it then
 * seeks, flushes and trims the sound to the new target, and chunks of an older generation are no
 * longer queued.
 */
#include "platform/media/AudioDecoder.h"

#include "platform/log/Log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>

namespace platform::media {

namespace {
// How much decoded sound may wait in the queue.
constexpr double queuedSecondsLimit = 0.5;

} // namespace

// Holds only for packed formats, where all channels share one plane: S16 stereo gives 2 × 2 = 4
// bytes.
int AudioFormat::bytesPerFrame() const
{
    return av_get_bytes_per_sample(sampleFormat) * channelCount;
}

AudioDecoder::AudioDecoder(const QUrl& url, const AudioFormat& format, const MediaTime& startAt)
    : m_url(url)
    , m_format(format)
    , m_seekTarget(startAt)
    , m_thread([this] { run(); })
{
}

AudioDecoder::~AudioDecoder()
{
    // Under the mutex: set between the decoder's look at its wait condition and its sleep, the flag
    // and the wake-up would both be missed, and the join below would wait for ever.
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<AudioChunk> AudioDecoder::takeChunk()
{
    std::optional<AudioChunk> chunk;
    {
        std::lock_guard lock(m_mutex);
        if (m_chunks.empty())
            return chunk;
        chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_queuedBytes -= chunk->pcm.size();
    }
    // Wakes a decoder that pushChunk holds back while the queue is full, now that the queue has
    // room.
    m_changed.notify_all();
    return chunk;
}

void AudioDecoder::seek(const MediaTime& target)
{
    {
        std::lock_guard lock(m_mutex);
        m_chunks.clear();
        m_queuedBytes = 0;
        // A new generation makes a pushChunk still waiting with older sound give up, and makes the
        // decoding loop seek before its next packet.
        ++m_generation;
        m_seekTarget = target;
    }
    m_changed.notify_all();
}

uint64_t AudioDecoder::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

bool AudioDecoder::pushChunk(QByteArray pcm, double startSeconds, uint64_t generation)
{
    // For the default 48000 Hz S16 stereo format, this is 24000 frames × 4 = 96000 bytes. A chunk
    // is still added whole when the queue is just under the limit.
    const qsizetype limit = qsizetype(queuedSecondsLimit * m_format.sampleRate) * m_format.bytesPerFrame();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] {
        return m_stopping || m_generation != generation || m_queuedBytes < limit;
    });
    // False drops the chunk: either the decoder is stopping, or a seek has made the sound stale.
    if (m_stopping || m_generation != generation)
        return false;
    m_queuedBytes += pcm.size();
    m_chunks.push_back({std::move(pcm), startSeconds, generation});
    return true;
}

void AudioDecoder::run()
{
    QString error;
    InputFormatPtr input = openInput(m_url, &error, &m_stopping, StreamProbe::WhenHeaderIsIncomplete);
    if (!input) {
        // A failed open is not logged while the destructor is stopping the thread. A medium
        // without an audio stream ends the thread quietly, so no chunk ever comes.
        if (!m_stopping)
            platform::systemLog(platform::logMedia(), QStringLiteral("AudioDecoder: cannot open %1: %2").arg(m_url.toString(), error));
        return;
    }
    const int streamIndex = bestStream(input.get(), AVMEDIA_TYPE_AUDIO);
    if (streamIndex < 0)
        return;
    decodeStream(input.get(), streamIndex);
}

bool AudioDecoder::decodeStream(AVFormatContext* input, int streamIndex)
{
    const AVStream* stream = input->streams[streamIndex];
    QString error;
    CodecContextPtr decoder = openDecoder(stream, 1, &error);
    if (!decoder) {
        platform::systemLog(platform::logMedia(), QStringLiteral("AudioDecoder: %1").arg(error));
        return false;
    }
    int rc = 0;

    const AVRational tb = stream->time_base;
    // The presentation origin is taken into the stream's time base, so chunk positions count from
    // the origin, as mediaDuration does.
    const int64_t startPts = av_rescale_q(presentationOrigin(input), AV_TIME_BASE_Q, tb);
    const int bytesPerFrame = m_format.bytesPerFrame();

    SwrPtr resampler;
    int swrRate = 0, swrFormat = -1;
    AVChannelLayout swrLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_format.channelCount);

    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    if (!packet || !frame) {
        platform::systemLog(platform::logMedia(), QStringLiteral("AudioDecoder: %1").arg(avErrorText(AVERROR(ENOMEM))));
        return false;
    }
    // No generation equals this value, so the first pass through the loop seeks to startAt, which
    // the constructor stored as the seek target.
    uint64_t handled = ~uint64_t(0);
    double target = 0;       // sound before this is not queued (the last seek's target)
    double nextStart = NAN;  // position of the next chunk, continuous after the first one

    auto convert = [&](uint64_t generation) -> bool {
        AVChannelLayout inLayout{};
        // A frame whose layout is unspecified gets the default layout for its channel count, so
        // that the resampler has a layout to convert from.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &frame->ch_layout);
        // The resampler is rebuilt whenever a frame's rate, format or layout differs from those it
        // was built for, and also after each seek, which resets it.
        if (!resampler || swrRate != frame->sample_rate || swrFormat != frame->format
            || av_channel_layout_compare(&swrLayout, &inLayout) != 0) {
            SwrContext* raw = nullptr;
            int err = swr_alloc_set_opts2(&raw, &outLayout, m_format.sampleFormat, m_format.sampleRate,
                                          &inLayout, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            resampler.reset(raw);
            if (err >= 0)
                err = swr_init(resampler.get());
            if (err < 0) {
                platform::systemLog(platform::logMedia(), QStringLiteral("AudioDecoder: cannot resample: %1").arg(avErrorText(err)));
                av_channel_layout_uninit(&inLayout);
                return false;
            }
            swrRate = frame->sample_rate;
            swrFormat = frame->format;
            av_channel_layout_uninit(&swrLayout);
            av_channel_layout_copy(&swrLayout, &inLayout);
        }
        av_channel_layout_uninit(&inLayout);
        // This is an upper bound on the output samples. The buffer is cut down to what swr_convert
        // actually wrote.
        const int capacity = swr_get_out_samples(resampler.get(), frame->nb_samples);
        if (capacity <= 0)
            return true;
        QByteArray pcm(qsizetype(capacity) * bytesPerFrame, Qt::Uninitialized);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
        const int samples = swr_convert(resampler.get(), out, capacity,
                                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (samples <= 0)
            return true;
        pcm.truncate(qsizetype(samples) * bytesPerFrame);
        // Only the first chunk after a seek takes its position from a timestamp. Later chunks
        // follow on by sample count, so the sound stays gapless.
        if (std::isnan(nextStart)) {
            const int64_t pts = frame->best_effort_timestamp;
            nextStart = pts == AV_NOPTS_VALUE ? target : double(pts - startPts) * av_q2d(tb);
        }
        double start = nextStart;
        nextStart += double(samples) / m_format.sampleRate;
        if (nextStart <= target)
            return true;
        // Trims the part of a chunk that lies before the target. For a start of 9.99 s, a target
        // of 10 s and 48000 Hz, llround(0.01 × 48000) = 480 frames, or 1920 bytes at 4 bytes per
        // frame.
        if (start < target) {
            const qsizetype skip = qsizetype(std::llround((target - start) * m_format.sampleRate)) * bytesPerFrame;
            pcm.remove(0, std::min(skip, pcm.size()));
            start = target;
        }
        if (!pcm.isEmpty())
            pushChunk(std::move(pcm), start, generation);
        return true;
    };

    bool ok = true;
    while (ok && !m_stopping) {
        uint64_t generation;
        MediaTime seekTarget;
        {
            std::lock_guard lock(m_mutex);
            generation = m_generation;
            seekTarget = m_seekTarget;
        }
        if (generation != handled) {
            handled = generation;
            // A seek target that is negative or not a number means the start.
            target = seekTarget.isNumeric() ? std::max(0.0, seekTarget.seconds()) : 0.0;
            const int64_t ts = startPts + int64_t(target / av_q2d(tb));
            // AVSEEK_FLAG_BACKWARD lands at or before the target, and convert trims whatever
            // precedes it. Flushing the decoder also leaves the drain state entered at the end of
            // the stream.
            av_seek_frame(input, streamIndex, ts, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(decoder.get());
            resampler.reset();
            nextStart = NAN;
        }
        rc = av_read_frame(input, packet.get());
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc >= 0 && packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        // A failed read sends a null packet, which drains the decoder so that its last frames are
        // still converted.
        avcodec_send_packet(decoder.get(), rc >= 0 ? packet.get() : nullptr);
        av_packet_unref(packet.get());
        while (ok && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // A resampler that cannot be built ends the loop, and with it the thread.
            ok = convert(generation);
            av_frame_unref(frame.get());
        }
        // The thread sleeps until a seek or the destructor wakes it, and the loop then seeks
        // again.
        if (rc < 0) {
            // End of the sound: wait for a seek.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || m_generation != generation; });
        }
    }
    av_channel_layout_uninit(&swrLayout);
    av_channel_layout_uninit(&outLayout);
    return ok;
}

} // namespace platform::media
