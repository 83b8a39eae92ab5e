#pragma once
// The presentation times of a video stream's decoded pictures, in the stream's time base.
//
// Most containers give every packet its presentation time, and a picture takes the decoder's
// best-effort timestamp. AVI states decode times only: the packets of its I- and P-pictures carry
// no presentation time, and the time libavformat guesses for a B-picture (and the decoder for the
// rest) is the slot that follows it in decode order, a frame late against the sound. There the
// pictures come out of the decoder in presentation order, one for each packet, so a picture takes
// the earliest decode time still in the decoder: the time the picture had when it was encoded.
// A decoder holds no more pictures than its reordering delay and its frame threads allow; packets
// beyond that gave no picture (the B-pictures before the key frame a seek starts at, damaged data),
// and their times, the earliest, are left out.
//
// A stream is taken as one of decode times when its first packet that has a decode time has no
// presentation time.
//
// One thread (the decoder's). Call packetSent for every packet of the stream the decoder took,
// timeOf once for every picture it gave, in order, and reset when the decoder is flushed (a seek).
// A decoder told to leave pictures out (skip_frame) breaks the count: tell it none where
// decodeTimesOnly() holds.

#include "platform/media/FFmpeg.h"

#include <deque>

namespace platform::media {

class PictureTimes {
public:
    void packetSent(const AVPacket* packet);
    // The picture's presentation time; AV_NOPTS_VALUE when it is unknown.
    int64_t timeOf(const AVFrame* frame, const AVCodecContext* decoder);
    void reset() { m_decodeTimes.clear(); }

    bool decodeTimesOnly() const { return m_kind == Kind::DecodeTimesOnly; }

private:
    enum class Kind { Unknown, PresentationTimes, DecodeTimesOnly };
    Kind m_kind = Kind::Unknown;
    std::deque<int64_t> m_decodeTimes;   // of the packets taken whose pictures have not come out
};

} // namespace platform::media
