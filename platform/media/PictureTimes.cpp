#include "platform/media/PictureTimes.h"

#include <algorithm>

namespace platform::media {

namespace {
// Times kept at most, whatever the decoder says it may hold.
constexpr size_t maxPicturesInDecoder = 64;

// The pictures a decoder may hold back at once: its reordering delay and, with frame threads, one
// picture for each thread but the calling one.
size_t picturesHeldBack(const AVCodecContext* decoder)
{
    const int threads = (decoder->active_thread_type & FF_THREAD_FRAME) ? std::max(0, decoder->thread_count - 1) : 0;
    return size_t(std::max(0, decoder->has_b_frames) + threads);
}
} // namespace

void PictureTimes::packetSent(const AVPacket* packet)
{
    if (m_kind == Kind::Unknown && packet->dts != AV_NOPTS_VALUE)
        m_kind = packet->pts == AV_NOPTS_VALUE ? Kind::DecodeTimesOnly : Kind::PresentationTimes;
    if (m_kind != Kind::DecodeTimesOnly || packet->dts == AV_NOPTS_VALUE)
        return;
    m_decodeTimes.push_back(packet->dts);
    while (m_decodeTimes.size() > maxPicturesInDecoder)
        m_decodeTimes.pop_front();
}

int64_t PictureTimes::timeOf(const AVFrame* frame, const AVCodecContext* decoder)
{
    if (m_kind == Kind::DecodeTimesOnly && !m_decodeTimes.empty()) {
        // This picture and those held back are all that is left in the decoder.
        while (m_decodeTimes.size() > picturesHeldBack(decoder) + 1)
            m_decodeTimes.pop_front();
        const int64_t time = m_decodeTimes.front();
        m_decodeTimes.pop_front();
        return time;
    }
    return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
}

} // namespace platform::media
