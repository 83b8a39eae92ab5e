/*
 * Turns the sound of one composition segment into AAC packets for the export's audio stream.
 * open() starts the segment decoder, sets up an AAC encoder and makes a FIFO. The base class then
 * pulls packets and calls sendNextFrame whenever the encoder wants input. sendNextFrame asks
 * fillFifo to decode the sound, drop samples before the range's start, pad with silence when the
 * sound starts late, resample, and cap the total at the range's length. It then hands the encoder
 * one frame of at most frame_size samples, stamped with the count of samples already sent.
 */
#include "platform/media/ExportAudioTrack.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cmath>

namespace platform::media {

namespace {
constexpr int64_t aacBitRate = 128000;

// Returns wanted when the encoder lists no rates or lists it exactly; otherwise it returns the
// listed rate nearest to wanted, keeping the earlier one on a tie. For example, wanted 44100
// against 96000, 48000, 32000 gives 48000 (off by 3900, against 12100 for 32000).
int chooseSampleRate(const AVCodec* codec, int wanted)
{
    const int* rates = codec->supported_samplerates;
    if (!rates)
        return wanted;
    int best = rates[0];
    for (; *rates; ++rates) {
        if (*rates == wanted)
            return wanted;
        if (std::abs(*rates - wanted) < std::abs(best - wanted))
            best = *rates;
    }
    return best;
}

} // namespace

ExportAudioTrack::~ExportAudioTrack()
{
    av_channel_layout_uninit(&m_layout);
}

bool ExportAudioTrack::open(const CompositionSegment& segment, AVFormatContext* output, QString* error)
{
    // A failure here is marked as the source's, so the session reports it on the source side
    // rather than the program's.
    if (!m_source.open(segment, AVMEDIA_TYPE_AUDIO, 1, error)) {
        m_failedInSource = true;
        return false;
    }
    // The frames made by the member initialisers may be null, and this is the first place that can
    // report it.
    if (!m_decoded || !m_toEncode) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    const AVCodecContext* decoder = m_source.decoder();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        *error = QStringLiteral("no AAC encoder");
        return false;
    }
    // The output is always the default layout for one or two channels: a source reporting 0
    // channels gets mono, and a wider one is brought down to stereo.
    const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&m_layout, channels);

    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    // A decoder reporting no rate is treated as 48000 Hz before the encoder's list is consulted.
    m_encoder->sample_rate = chooseSampleRate(codec, decoder->sample_rate > 0 ? decoder->sample_rate : 48000);
    av_channel_layout_copy(&m_encoder->ch_layout, &m_layout);
    m_encoder->bit_rate = aacBitRate;
    // A time base of one sample lets sendNextFrame stamp each frame's pts with a plain sample
    // count.
    m_encoder->time_base = AVRational{1, m_encoder->sample_rate};
    if (!openEncoderStream(output, QStringLiteral("AAC"), QStringLiteral("audio"), error))
        return false;
    // Made after openEncoderStream, with room for one encoder frame (1024 samples when frame_size
    // is unset); av_audio_fifo_write grows it as needed.
    m_fifo.reset(av_audio_fifo_alloc(m_encoder->sample_fmt, channels, m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024));
    if (!m_fifo) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    m_startSeconds = segment.sourceRange.start.seconds();
    m_endSeconds = segment.sourceRange.end().seconds();
    // For example, a 2.5 s range at 48000 Hz wants 120000 samples, however many the source holds.
    m_samplesWanted = std::llround(segment.sourceRange.duration.seconds() * m_encoder->sample_rate);
    return true;
}

int ExportAudioTrack::fillFifo()
{
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    // Stops once a whole encoder frame is buffered, so each call decodes only what one frame
    // needs. Returns 0, or a negative code with the error recorded.
    while (!m_sourceEnded && av_audio_fifo_size(m_fifo.get()) < frameSize) {
        av_frame_unref(m_decoded.get());
        int rc = m_source.nextFrame(m_decoded.get());
        if (rc == AVERROR_EOF) {
            m_sourceEnded = true;
            // The range's end rounds to whole samples.
            constexpr double roundingSeconds = 0.002;
            // At end of file, the track fails only when the sound reached stops more than 2 ms
            // short of the range's end and the source can tell where its data ends. Otherwise the
            // shorter sound simply ends.
            if (const int missing = failIfDataEndsBefore(m_source, m_reachedSeconds, m_endSeconds, roundingSeconds))
                return missing;
            break;
        }
        if (rc < 0)
            return failInSource(QStringLiteral("decoding the audio failed"), rc);
        AVFrame* in = m_decoded.get();
        if (const double at = m_source.secondsOf(in); !std::isnan(at) && in->sample_rate > 0)
            m_reachedSeconds = at + double(in->nb_samples) / in->sample_rate;
        // Sound that starts at or after the range's end is none of the range's: a range that
        // lies in a gap of the sound (before it starts, after it ends) gets none of it.
        if (const double at = m_source.secondsOf(in); !std::isnan(at) && at >= m_endSeconds) {
            m_sourceEnded = true;
            break;
        }
        // Built from the first decoded frame, the first point where the source's sample format,
        // rate and layout are known.
        if (!m_resampler) {
            m_resampler = makeResampler(in, &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate, &rc);
            if (!m_resampler)
                return fail(QStringLiteral("cannot resample the audio"), rc);
        }
        // For example, with a range starting at 10.0 s and 48000 Hz: a first frame at 9.98 s gives
        // a lead of 0.02 s and skips 960 samples. A first frame at 10.5 s skips nothing and writes
        // 24000 samples of silence, capped at the range's length.
        if (m_skipSamples < 0) {
            // The first frame fixes where the range's start lies in the output samples.
            const double seconds = m_source.secondsOf(in);
            const double lead = std::isnan(seconds) ? 0.0 : m_startSeconds - seconds;
            m_skipSamples = std::max<int64_t>(0, std::llround(lead * m_encoder->sample_rate));
            // Sound that begins after the range's start keeps its place against the picture.
            if (const int64_t silence = std::min<int64_t>(m_samplesWanted, std::llround(-lead * m_encoder->sample_rate)); silence > 0)
                if ((rc = writeSilence(int(silence))) < 0)
                    return rc;
        }
        // An upper bound on the output for this input, including samples the resampler still
        // holds. Nothing to convert yet means the next frame is decoded.
        const int capacity = swr_get_out_samples(m_resampler.get(), in->nb_samples);
        if (capacity <= 0)
            continue;
        FramePtr out = makeFrame();
        if (!out)
            return fail(QStringLiteral("out of memory for a frame"), AVERROR(ENOMEM));
        rc = allocateAudioFrame(out.get(), &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate, capacity);
        if (rc < 0)
            return fail(QStringLiteral("out of memory for audio"), rc);
        const int converted = swr_convert(m_resampler.get(), out->data, capacity,
                                          const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
        if (converted < 0)
            return fail(QStringLiteral("resampling the audio failed"), converted);
        int offset = 0;
        int count = converted;
        if (m_skipSamples > 0) {
            const int skip = int(std::min<int64_t>(m_skipSamples, count));
            m_skipSamples -= skip;
            offset = skip;
            count -= skip;
        }
        // Samples already taken include any silence, so the total never passes the range's length.
        count = int(std::min<int64_t>(count, m_samplesWanted - m_samplesTaken));
        if (count > 0) {
            // The format is planar, so each channel's plane is advanced past the skipped samples
            // separately.
            void* planes[AV_NUM_DATA_POINTERS];
            const int bytesPerSample = av_get_bytes_per_sample(m_encoder->sample_fmt);
            for (int c = 0; c < m_layout.nb_channels; ++c)
                planes[c] = out->data[c] + size_t(offset) * bytesPerSample;
            if (av_audio_fifo_write(m_fifo.get(), planes, count) < count)
                return fail(QStringLiteral("out of memory for audio"), AVERROR(ENOMEM));
            m_samplesTaken += count;
        }
        // Ends decoding as soon as the range is filled, without reading the rest of the source.
        if (m_samplesTaken >= m_samplesWanted)
            m_sourceEnded = true;
    }
    return 0;
}

// The silence counts as taken, so it uses up part of the range's length, as the sound it stands in
// for would.
int ExportAudioTrack::writeSilence(int samples)
{
    FramePtr silence = makeFrame();
    int rc = silence ? allocateAudioFrame(silence.get(), &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate, samples)
                     : AVERROR(ENOMEM);
    if (rc < 0)
        return fail(QStringLiteral("out of memory for audio"), rc);
    av_samples_set_silence(silence->data, 0, samples, m_layout.nb_channels, m_encoder->sample_fmt);
    if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(silence->data), samples) < samples)
        return fail(QStringLiteral("out of memory for audio"), AVERROR(ENOMEM));
    m_samplesTaken += samples;
    return 0;
}

// Returns AVERROR_EOF once the FIFO stays empty after filling; the base class turns that into a
// flush of the encoder.
int ExportAudioTrack::sendNextFrame()
{
    const int rc = fillFifo();
    if (rc < 0)
        return rc;
    const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
    // Only the last frame may be shorter than frame_size.
    const int count = std::min(av_audio_fifo_size(m_fifo.get()), frameSize);
    if (count <= 0)
        return AVERROR_EOF;
    int err = allocateAudioFrame(m_toEncode.get(), &m_layout, m_encoder->sample_fmt, m_encoder->sample_rate, count);
    if (err < 0)
        return fail(QStringLiteral("out of memory for audio"), err);
    av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_toEncode->data), count);
    m_toEncode->pts = m_samplesSent;
    m_samplesSent += count;
    err = avcodec_send_frame(m_encoder.get(), m_toEncode.get());
    if (err < 0)
        return fail(QStringLiteral("encoding the audio failed"), err);
    return 0;
}

} // namespace platform::media
