/*
 * Opens one track of a segment's source, positions it at the segment's start, and hands out
 * decoded frames from a read–send–receive loop. Times are kept relative to m_startPts, the file's
 * presentation origin in the stream's time base, so secondsOf and dataEndSeconds count seconds
 * from the file's start. Video frames take their timestamps from m_pictureTimes, which is fed each
 * packet the decoder accepts. open must succeed before the other methods are used.
 */
#include "platform/media/SegmentDecoder.h"

namespace platform::media {

bool SegmentDecoder::open(const CompositionSegment& segment, AVMediaType type, int threadCount, QString* error)
{
    QString why;
    m_input = openInput(segment.source, &why);
    if (!m_input) {
        *error = QStringLiteral("cannot open %1: %2").arg(segment.source.toString(), why);
        return false;
    }
    m_streamIndex = segment.sourceStreamIndex;
    // The index is checked before stream() is used, since stream() indexes by it.
    if (m_streamIndex < 0 || unsigned(m_streamIndex) >= m_input->nb_streams
        || stream()->codecpar->codec_type != type) {
        *error = QStringLiteral("%1 has no such %2 track").arg(segment.source.toString(), av_get_media_type_string(type));
        return false;
    }
    m_isVideo = type == AVMEDIA_TYPE_VIDEO;
    m_decoder = openDecoder(stream(), threadCount, error);
    if (!m_decoder)
        return false;
    if (!m_packet) {
        *error = avErrorText(AVERROR(ENOMEM));
        return false;
    }
    int rc = 0;

    const AVRational tb = stream()->time_base;
    // The origin, given in AV_TIME_BASE units, is rescaled to the stream's base. For example, 1
    // 000 000 µs with a time base of 1/90000 gives m_startPts 90000.
    m_startPts = av_rescale_q(presentationOrigin(m_input.get()), AV_TIME_BASE_Q, tb);
    const MediaTime& start = segment.sourceRange.start;
    if (start.isNumeric() && start.value > 0) {
        // For example, a start of 3000 at timescale 600 (5 s) with a time base of 1/90000 adds
        // 450000 to m_startPts.
        const int64_t ts = m_startPts + av_rescale_q(start.value, AVRational{1, start.timescale}, tb);
        // Video seeks to the key frame before ts so that the picture at ts can be rebuilt; audio
        // seeks backward to ts.
        rc = type == AVMEDIA_TYPE_VIDEO ? seekToKeyFrameBefore(m_input.get(), m_streamIndex, ts, m_startPts)
                                        : av_seek_frame(m_input.get(), m_streamIndex, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) // decoding from the beginning reaches the start too, only later
            av_seek_frame(m_input.get(), m_streamIndex, m_startPts, AVSEEK_FLAG_BACKWARD);
    }
    return true;
}

int SegmentDecoder::nextFrame(AVFrame* frame)
{
    for (;;) {
        int rc = avcodec_receive_frame(m_decoder.get(), frame);
        if (rc == 0 && m_isVideo)
            frame->best_effort_timestamp = m_pictureTimes.timeOf(frame, m_decoder.get());
        // The packet a file cut short ends in is cut too: its picture is lost with the data, and
        // whether the range needed it is the export track's to tell.
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && m_sentCutPacket) {
            // Only one decoder error is forgiven per cut packet.
            m_sentCutPacket = false;
            continue;
        }
        // EAGAIN means the decoder wants input; a frame or any other error goes back to the
        // caller.
        if (rc != AVERROR(EAGAIN))
            return rc;
        if (m_draining)
            return AVERROR_EOF;
        rc = av_read_frame(m_input.get(), m_packet.get());
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0) {
            if (rc != AVERROR_EOF)
                return rc;
            // A null packet flushes the decoder so that its buffered frames come out; m_draining
            // stops any further reads.
            m_draining = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        // Packets of other streams are dropped unsent.
        if (m_packet->stream_index == m_streamIndex) {
            rc = avcodec_send_packet(m_decoder.get(), m_packet.get());
            // A damaged packet is skipped, as players do; the frames around it still come.
            if (rc >= 0 && m_isVideo)
                m_pictureTimes.packetSent(m_packet.get());
            if ((m_packet->flags & AV_PKT_FLAG_CORRUPT) && !cutShort().isEmpty())
                m_sentCutPacket = true;
        }
        // Every packet is unreferenced, sent or not, so m_packet can be reused on the next read.
        av_packet_unref(m_packet.get());
    }
}

double SegmentDecoder::dataEndSeconds() const
{
    const int64_t beyond = firstSampleBeyondTheFile(m_input.get(), stream());
    // NaN when the end of the data cannot be determined.
    if (beyond == AV_NOPTS_VALUE)
        return NAN;
    return double(beyond - m_startPts) * av_q2d(stream()->time_base);
}

double SegmentDecoder::secondsOf(const AVFrame* frame) const
{
    // Prefers the best-effort timestamp, then pts, and returns NaN when neither is known.
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return NAN;
    return double(pts - m_startPts) * av_q2d(stream()->time_base);
}

} // namespace platform::media
