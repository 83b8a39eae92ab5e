#pragma once
// Decodes one stream of a composition segment's source from the key frame before the segment's
// start, for an export track. Frames come in presentation order with the end of the stream after
// the last; cutting to the segment is the caller's. Opens its own input. One thread.

#include "platform/media/Composition.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/PictureTimes.h"

namespace platform::media {

class SegmentDecoder {
public:
    // threadCount 0 lets libavcodec choose (all cores).
    bool open(const CompositionSegment& segment, AVMediaType type, int threadCount, QString* error);

    // 0 with a frame, AVERROR_EOF after the last frame, another negative code on failure. A
    // picture's best_effort_timestamp is its presentation time (PictureTimes).
    int nextFrame(AVFrame* frame);

    // A frame's presentation time in seconds of the source's time (0 at the medium's start).
    double secondsOf(const AVFrame* frame) const;

    // Where the file stops holding the stream, in seconds of the source, when it is shorter than
    // its index says (a download that stopped half-way): its end there is no end of the stream,
    // only of the data. NaN when the file holds the whole stream. cutShort() tells by how much.
    double dataEndSeconds() const;
    QString cutShort() const { return cutShortOfIndex(m_input.get(), stream()); }

    AVStream* stream() const { return m_input->streams[m_streamIndex]; }
    AVCodecContext* decoder() const { return m_decoder.get(); }

private:
    InputFormatPtr m_input;
    int m_streamIndex = -1;
    CodecContextPtr m_decoder;
    PacketPtr m_packet = makePacket();
    PictureTimes m_pictureTimes;
    bool m_isVideo = false;
    bool m_sentCutPacket = false;   // the decoder took the part of a packet that the file's end cuts
    int64_t m_startPts = 0;
    bool m_draining = false;
};

} // namespace platform::media
