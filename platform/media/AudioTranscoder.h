#pragma once
// Turns compressed audio packets of one codec into AAC packets (planar float at the source's rate,
// stereo at most, 128 kb/s), for a file whose container cannot carry the source's codec (a
// QuickTime movie and Opus, for one). Times: the output packets' times are in the encoder's time
// base (1 / sample rate) and continue the first source packet's time. One thread.

#include "platform/media/FFmpeg.h"

#include <deque>

namespace platform::media {

class AudioTranscoder {
public:
    AudioTranscoder() = default;
    ~AudioTranscoder();
    AudioTranscoder(const AudioTranscoder&) = delete;
    AudioTranscoder& operator=(const AudioTranscoder&) = delete;

    // source: the packets' codec parameters and time base; globalHeader when the container wants
    // the codec's set-up in its header. False with the reason in *error.
    bool open(const AVCodecParameters* source, AVRational sourceTimeBase, bool globalHeader, QString* error);

    // The encoder, for the output stream's parameters and time base.
    const AVCodecContext* encoder() const { return m_encoder.get(); }

    // Decodes a packet (null at the end, which also drains the encoder) and appends the AAC
    // packets that are ready to out. 0, or a negative error code (a damaged packet is skipped).
    int transcode(const AVPacket* packet, std::deque<PacketPtr>& out);

private:
    int addSamples(const AVFrame* decoded);
    int encodeFromFifo(bool flush, std::deque<PacketPtr>& out);

    AVRational m_sourceTimeBase{1, 1};
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    SwrPtr m_resampler;
    AudioFifoPtr m_fifo;
    AVChannelLayout m_layout{};
    FramePtr m_decoded = makeFrame();
    int64_t m_nextPts = AV_NOPTS_VALUE;   // in samples of the output
    bool m_flushed = false;
};

} // namespace platform::media
