/*
 * Turns source audio packets into AAC. open builds the decoder and an AAC encoder, then addSamples
 * resamples each decoded frame into a FIFO. encodeFromFifo cuts the FIFO into encoder-sized
 * frames, and transcode chains these steps for each packet. Output times are counted in samples
 * from the first decoded frame's time. A null packet drains both codecs, and after that transcode
 * does nothing.
 */
#include "platform/media/AudioTranscoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace platform::media {

namespace {
constexpr int64_t aacBitRate = 128000;
constexpr int aacFrameSamples = 1024;
}

AudioTranscoder::~AudioTranscoder()
{
    av_channel_layout_uninit(&m_layout);
}

bool AudioTranscoder::open(const AVCodecParameters* source, AVRational sourceTimeBase, bool globalHeader,
                           QString* error)
{
    m_sourceTimeBase = sourceTimeBase;
    m_decoder = openDecoder(source, sourceTimeBase, 1, error);
    if (!m_decoder)
        return false;
    int rc = 0;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    m_encoder.reset(aac ? avcodec_alloc_context3(aac) : nullptr);
    if (!m_encoder || !m_decoded) {
        *error = QStringLiteral("no AAC encoder");
        return false;
    }
    // Channel counts above two are taken down to stereo, and mono stays mono: six channels give
    // two.
    const int channels = std::clamp(m_decoder->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&m_layout, channels);
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->sample_rate = m_decoder->sample_rate > 0 ? m_decoder->sample_rate : 48000;
    av_channel_layout_copy(&m_encoder->ch_layout, &m_layout);
    m_encoder->bit_rate = aacBitRate;
    // With a time base of one sample, pts values are sample counts, which encodeFromFifo advances
    // frame by frame.
    m_encoder->time_base = AVRational{1, m_encoder->sample_rate};
    if (globalHeader)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(m_encoder.get(), aac, nullptr)) < 0) {
        *error = QStringLiteral("cannot open the AAC encoder: %1").arg(avErrorText(rc));
        return false;
    }
    // The FIFO starts with room for one AAC frame and must hold every resampled sample until a
    // full frame gathers.
    m_fifo.reset(av_audio_fifo_alloc(m_encoder->sample_fmt, channels, aacFrameSamples));
    if (!m_fifo) {
        *error = avErrorText(AVERROR(ENOMEM));
        return false;
    }
    return true;
}

int AudioTranscoder::addSamples(const AVFrame* decoded)
{
    if (!m_resampler) {
        int rc = 0;
        // The resampler is built once, from the first decoded frame's format.
        m_resampler = makeResampler(decoded, &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate, &rc);
        if (!m_resampler)
            return rc;
    }
    if (m_nextPts == AV_NOPTS_VALUE) {
        const int64_t pts = decoded->best_effort_timestamp;
        // Example: a pts of 2000 in a 1/1000 time base at 44100 Hz becomes 88200 samples. With no
        // timestamp, output starts at 0.
        m_nextPts = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, m_sourceTimeBase, m_encoder->time_base);
    }
    const int capacity = swr_get_out_samples(m_resampler.get(), decoded->nb_samples);
    if (capacity <= 0)
        return 0;
    FramePtr out = makeFrame();
    if (!out)
        return AVERROR(ENOMEM);
    int rc = allocateAudioFrame(out.get(), &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate, capacity);
    if (rc < 0)
        return rc;
    const int converted = swr_convert(m_resampler.get(), out->data, capacity,
                                      const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
    if (converted < 0)
        return converted;
    if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(out->data), converted) < converted)
        return AVERROR(ENOMEM);
    return 0;
}

int AudioTranscoder::encodeFromFifo(bool flush, std::deque<PacketPtr>& out)
{
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : aacFrameSamples;
    for (;;) {
        const int available = av_audio_fifo_size(m_fifo.get());
        // With 2500 samples and a frame size of 1024, two full frames go out and 452 samples wait.
        // Only a flush sends them on, as a short last frame.
        if (available >= frameSize || (flush && available > 0)) {
            FramePtr frame = makeFrame();
            if (!frame)
                return AVERROR(ENOMEM);
            int rc = allocateAudioFrame(frame.get(), &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate,
                                        std::min(available, frameSize));
            if (rc < 0)
                return rc;
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), frame->nb_samples);
            frame->pts = m_nextPts;
            m_nextPts += frame->nb_samples;
            if ((rc = avcodec_send_frame(m_encoder.get(), frame.get())) < 0)
                return rc;
        } else if (flush && !m_flushed) {
            m_flushed = true;
            avcodec_send_frame(m_encoder.get(), nullptr);
        }
        for (;;) {
            PacketPtr packet = makePacket();
            if (!packet)
                return AVERROR(ENOMEM);
            const int rc = avcodec_receive_packet(m_encoder.get(), packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return rc;
            out.push_back(std::move(packet));
        }
        // Returns once less than a frame remains, unless a flush still has samples or has not yet
        // drained the encoder.
        if (av_audio_fifo_size(m_fifo.get()) < frameSize && (!flush || m_flushed))
            return 0;
    }
}

int AudioTranscoder::transcode(const AVPacket* packet, std::deque<PacketPtr>& out)
{
    if (m_flushed)
        return 0;
    // A damaged packet is skipped, as players do: the sound around it still comes.
    avcodec_send_packet(m_decoder.get(), packet);
    for (;;) {
        const int rc = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return rc;
        const int added = addSamples(m_decoded.get());
        av_frame_unref(m_decoded.get());
        if (added < 0)
            return added;
    }
    // A null packet sent to the decoder above has already drained it, so the flush here only
    // empties the FIFO and the encoder.
    return encodeFromFifo(packet == nullptr, out);
}

} // namespace platform::media
