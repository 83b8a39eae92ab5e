#pragma once
// Decodes one stream of a composition segment's source from the key frame before the segment's
// start, for an export track. Frames come in presentation order with the end of the stream after
// the last; cutting to the segment is the caller's. Opens its own input. One thread.

#include "platform/media/Composition.h"
#include "platform/media/FFmpeg.h"

namespace platform::media {

class SegmentDecoder {
public:
    // threadCount 0 lets libavcodec choose (all cores).
    bool open(const CompositionSegment& segment, AVMediaType type, int threadCount, QString* error);

    // 0 with a frame, AVERROR_EOF after the last frame, another negative code on failure.
    int nextFrame(AVFrame* frame);

    // A frame's presentation time in seconds of the source's time (0 at the medium's start).
    double secondsOf(const AVFrame* frame) const;

    AVStream* stream() const { return m_input->streams[m_streamIndex]; }
    AVCodecContext* decoder() const { return m_decoder.get(); }

private:
    InputFormatPtr m_input;
    int m_streamIndex = -1;
    CodecContextPtr m_decoder;
    PacketPtr m_packet = makePacket();
    int64_t m_startPts = 0;
    bool m_draining = false;
};

} // namespace platform::media
