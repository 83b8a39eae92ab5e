/*
 * Runs the decode loop for one video stream on the calling thread. run() reads packets and sends
 * the stream's own packets to the decoder, then drains the frames it yields through receiveFrames,
 * deliver and queue into the VideoFrameQueue. Before each read the queue's seek generation is
 * compared with the one being decoded; a change seeks, flushes the decoder and its PictureTimes,
 * and starts catching up. While catching up, deliver holds the latest frame before the target
 * until a later frame shows whether it covers the target. queue() converts each picture to upright
 * RGBA and compares its time with the clock to turn skipping of unreferenced pictures on or off.
 */
#include "platform/media/VideoDecoder.h"

#include "platform/media/PlaybackClock.h"
#include "platform/media/VideoFrameQueue.h"
#include "platform/log/Log.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace platform::media {

namespace {
// A frame covers a target when it ends after it; this much is allowed for rounding.
constexpr double coverToleranceSeconds = 1e-4;
} // namespace

VideoDecoder::VideoDecoder(AVFormatContext* input, int streamIndex, VideoFrameQueue& queue)
    : m_input(input)
    , m_streamIndex(streamIndex)
    , m_queue(queue)
{
    const AVStream* stream = m_input->streams[m_streamIndex];
    // The origin comes in AV_TIME_BASE units and is rescaled once to the stream's time base, so
    // presentationTime and seekTo can subtract or add it to stream timestamps directly.
    m_startPts = av_rescale_q(presentationOrigin(m_input), AV_TIME_BASE_Q, stream->time_base);
    m_rotation = displayRotation(stream);
    // An unknown or invalid rate leaves m_frameSeconds at 0, which turns off the lateness check in
    // queue(); a rate of 30000/1001 gives about 0.0334 s.
    const AVRational rate = av_guess_frame_rate(m_input, m_input->streams[m_streamIndex], nullptr);
    if (rate.num > 0 && rate.den > 0)
        m_frameSeconds = av_q2d(av_inv_q(rate));
}

bool VideoDecoder::openDecoder()
{
    QString error;
    m_decoder = media::openDecoder(m_input->streams[m_streamIndex], 0, &error, true);
    if (!m_decoder)
        platform::systemLog(platform::logMedia(), QStringLiteral("VideoDecoder: %1").arg(error));
    return m_decoder != nullptr;
}

MediaTime VideoDecoder::presentationTime(const AVFrame* frame) const
{
    const AVRational tb = m_input->streams[m_streamIndex]->time_base;
    int64_t pts = frame->best_effort_timestamp;
    // receiveFrames has already put PictureTimes' value into best_effort_timestamp; the frame's
    // own pts is used only when that gives none.
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return MediaTime::invalid();
    // Example: with time base 1/90000, m_startPts 900 and pts 4500, this gives 3600/90000, that is
    // 0.04 s after the medium's start.
    return MediaTime::make((pts - m_startPts) * tb.num, tb.den);
}

void VideoDecoder::seekTo(const MediaTime& target)
{
    const AVStream* stream = m_input->streams[m_streamIndex];
    int64_t ts = m_startPts;
    // A non-numeric or non-positive target seeks to the origin itself. Example: a target of 2 s on
    // a 1/1000 time base adds 2000 to m_startPts.
    if (target.isNumeric() && target.seconds() > 0) {
        ts += av_rescale_q(target.value, AVRational{1, target.timescale}, stream->time_base);
    }
    int rc = seekToKeyFrameBefore(m_input, m_streamIndex, ts, m_startPts);
    if (rc < 0) {
        // Decode from the start and drop up to the target: slow, but lands on the right frame.
        platform::systemLog(platform::logMedia(), QStringLiteral("VideoDecoder: seek to %1 s failed (%2); decoding from the start")
                                .arg(target.seconds())
                                .arg(avErrorText(rc)));
        av_seek_frame(m_input, m_streamIndex, m_startPts, AVSEEK_FLAG_BACKWARD);
    }
    // The flush and the PictureTimes reset come after the seek so that nothing decoded at the old
    // position comes out after it. Catching up decodes every picture again.
    avcodec_flush_buffers(m_decoder.get());
    m_pictureTimes.reset();
    setBehind(false);
    m_catchUpTarget = target;
    // A frame held for an earlier target belongs to the old position and is dropped.
    av_frame_unref(m_held.get());
    m_holding = false;
}

bool VideoDecoder::deliver(AVFrame* frame, uint64_t generation)
{
    const MediaTime pts = presentationTime(frame);
    // A frame with no time at all is dropped, but decoding goes on.
    if (!pts.isValid())
        return true;
    if (m_catchUpTarget.isNumeric()) {
        const double target = m_catchUpTarget.seconds();
        // Example: with a target of 5.0 s and frames at 4.96 and 5.02, the 4.96 frame is held;
        // 5.02 ends the catch-up and is past 5.0001, so 4.96 is queued first. A frame at exactly
        // 5.00 would instead be queued alone.
        if (pts.seconds() < target - coverToleranceSeconds) {
            // It may cover the target: that is known when the next frame shows where it ends,
            // whatever the frame durations.
            av_frame_unref(m_held.get());
            av_frame_move_ref(m_held.get(), frame);
            m_holding = true;
            return true;
        }
        m_catchUpTarget = MediaTime::invalid();
        const bool heldCoversTarget = m_holding && pts.seconds() > target + coverToleranceSeconds;
        m_holding = false;
        // The held frame goes in before the current one, which keeps the queue in presentation
        // order.
        if (heldCoversTarget && !queue(m_held.get(), presentationTime(m_held.get()), generation))
            return false;
        av_frame_unref(m_held.get());
    }
    return queue(frame, pts, generation);
}

void VideoDecoder::setBehind(bool behind)
{
    // Decode-times-only streams never start skipping, because their pictures' times count every
    // picture. Returning when nothing changes avoids rewriting skip_frame on each frame.
    if (behind == m_behind || (behind && m_pictureTimes.decodeTimesOnly()))
        return;
    m_behind = behind;
    m_decoder->skip_frame = behind ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

bool VideoDecoder::queue(const AVFrame* frame, const MediaTime& pts, uint64_t generation)
{
    if (m_frameSeconds > 0) {
        // Behind: the picture after this one is due already. Ahead again: this one is not due yet.
        const double late = m_queue.clock().seconds() - pts.seconds();
        if (late > m_frameSeconds)
            setBehind(true);
        else if (late < 0)
            setBehind(false);
    }
    QImage image = turnedUpright(m_converter.toRgba(frame), m_rotation);
    // A picture that cannot be converted is skipped without stopping the decoder.
    if (image.isNull())
        return true;
    auto video = std::make_shared<VideoFrame>(VideoFrame{std::move(image), pts});
    m_queue.push(std::move(video), generation);
    // A stale generation also makes push refuse the frame, but only a stop ends the loop.
    // receiveFrames catches the generation change itself.
    return !m_queue.isStopped();
}

bool VideoDecoder::receiveFrames(uint64_t generation)
{
    for (;;) {
        const int rc = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        // EAGAIN means the decoder needs more input and EOF means it is fully drained; both hand
        // control back to run() to read again.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            platform::systemLog(platform::logMedia(), QStringLiteral("VideoDecoder: decoding failed: %1").arg(avErrorText(rc)));
            // A decoding error is logged and the loop goes on with the next packet instead of
            // ending playback.
            return true;
        }
        m_frame->best_effort_timestamp = m_pictureTimes.timeOf(m_frame.get(), m_decoder.get());
        const bool go = deliver(m_frame.get(), generation);
        // The frame is unreferenced before `go` is checked, so m_frame is always empty for the
        // next receive; deliver may already have moved it into m_held.
        av_frame_unref(m_frame.get());
        if (!go)
            return false;
        // Returning true lets run() read the new request at the top of its loop and seek.
        if (m_queue.seekRequest().generation != generation)
            return true; // the rest belongs to the position left behind
    }
}

void VideoDecoder::run()
{
    if (!openDecoder())
        return;
    PacketPtr packet = makePacket();
    // m_frame and m_held are allocated at construction and are null if that failed.
    if (!packet || !m_frame || !m_held) {
        platform::systemLog(platform::logMedia(), QStringLiteral("VideoDecoder: %1").arg(avErrorText(AVERROR(ENOMEM))));
        return;
    }
    uint64_t generation = 0;
    for (;;) {
        // generation starts at 0, the queue's first request, so decoding starts where the input
        // stands unless a seek was already requested.
        if (!m_queue.waitUntilWanted(generation))
            return;
        const VideoFrameQueue::SeekRequest request = m_queue.seekRequest();
        if (request.generation != generation) {
            generation = request.generation;
            seekTo(request.target);
        }
        const int rc = av_read_frame(m_input, packet.get());
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0) {
            if (rc != AVERROR_EOF && !m_loggedReadError && !m_queue.isStopped()) {
                platform::systemLog(platform::logMedia(), QStringLiteral("VideoDecoder: reading stopped: %1").arg(avErrorText(rc)));
                m_loggedReadError = true;
            }
            // A null packet drains the decoder; the flush in seekTo is what lets it take packets
            // again afterwards.
            avcodec_send_packet(m_decoder.get(), nullptr);
            if (!receiveFrames(generation))
                return;
            // This runs only when no seek came during the drain: the held frame is the last one of
            // the stream.
            if (m_holding && m_queue.seekRequest().generation == generation) {
                // The target lies past the last frame: show the last one.
                m_catchUpTarget = MediaTime::invalid();
                m_holding = false;
                if (!deliver(m_held.get(), generation))
                    return;
                av_frame_unref(m_held.get());
            }
            // This tells the queue that no more frames will come for this generation, so a clock
            // hold ends even if nothing was queued.
            m_queue.endGeneration(generation);
            if (!m_queue.waitForSeek(generation))
                return;
            continue;
        }
        // Packets of other streams are read and dropped here.
        if (packet->stream_index == m_streamIndex) {
            const int sent = avcodec_send_packet(m_decoder.get(), packet.get());
            if (sent >= 0)
                m_pictureTimes.packetSent(packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && !m_queue.isStopped())
                platform::systemLog(platform::logMedia(), QStringLiteral("VideoDecoder: a packet was refused: %1").arg(avErrorText(sent)));
        }
        av_packet_unref(packet.get());
        if (!receiveFrames(generation))
            return;
    }
}

} // namespace platform::media
