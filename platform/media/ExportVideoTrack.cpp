/*
 * Encodes the picture of one export segment as H.264. open must come first: it opens the segment
 * decoder, sets the encoder's size, rate, time base and colour tags from the source, and adds the
 * output stream with the source's display matrix. sendNextFrame then decodes one frame at a time.
 * It parks frames whose middle lies before the range in m_before, ends at the first frame whose
 * middle reaches the range's end, and stamps each kept frame with a pts counted from the range's
 * start. Frames not already in yuv420p at the encoder's size are scaled first. m_lastPts, m_ended
 * and m_reachedSeconds carry this state between calls.
 */
#include "platform/media/ExportVideoTrack.h"

#include "platform/media/ExportSession.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <cstring>

namespace platform::media {

namespace {
// Half a frame of slack when deciding whether a frame lies inside the range.
constexpr double rangeToleranceFrames = 0.5;
} // namespace

bool ExportVideoTrack::open(const CompositionSegment& segment, AVFormatContext* output, QString* error)
{
    // Only a failure here is marked as the source's, so failedInSource tells it apart from the
    // encoder and memory failures below.
    if (!m_source.open(segment, AVMEDIA_TYPE_VIDEO, 0, error)) {
        m_failedInSource = true;
        return false;
    }
    // These frames come from makeFrame at construction and are null when allocation failed.
    if (!m_decoded || !m_scaled || !m_before) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    const AVCodecContext* decoder = m_source.decoder();
    if (decoder->width <= 0 || decoder->height <= 0 || decoder->pix_fmt == AV_PIX_FMT_NONE) {
        *error = QStringLiteral("the video track has no picture size");
        return false;
    }
    const QSize size = outputFrameSize(QSize(decoder->width, decoder->height));

    // libx264 is asked for by name first; otherwise any H.264 encoder libavcodec has is taken.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        *error = QStringLiteral("no H.264 encoder");
        return false;
    }
    AVRational rate = av_guess_frame_rate(nullptr, m_source.stream(), nullptr);
    // No usable rate falls back to 30 fps; a guessed 30000/1001 gives m_frameSeconds of about
    // 0.0334 s.
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{30, 1};
    m_frameSeconds = av_q2d(av_inv_q(rate));
    m_startSeconds = segment.sourceRange.start.seconds();
    m_endSeconds = segment.sourceRange.end().seconds();

    m_encoder.reset(avcodec_alloc_context3(codec));
    if (!m_encoder) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    m_encoder->width = size.width();
    m_encoder->height = size.height();
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // The encoder counts in the source stream's time base, so the pts derived from source seconds
    // needs no further rescaling.
    m_encoder->time_base = m_source.stream()->time_base;
    m_encoder->framerate = rate;
    m_encoder->sample_aspect_ratio = AVRational{1, 1};
    // The picture keeps the source's colours: same matrix and transfer; swscale keeps the range of
    // a full-range-flagged yuv420p source and brings the old yuvj formats to limited range.
    const bool yuvj = decoder->pix_fmt == AV_PIX_FMT_YUVJ420P || decoder->pix_fmt == AV_PIX_FMT_YUVJ422P
        || decoder->pix_fmt == AV_PIX_FMT_YUVJ444P;
    m_encoder->colorspace = decoder->colorspace;
    // A yuv420p source flagged full range stays full range, while a yuvj420p one is tagged
    // limited, because swscale converts the yuvj formats to limited range.
    m_encoder->color_range = decoder->color_range == AVCOL_RANGE_JPEG && !yuvj ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    m_encoder->color_primaries = decoder->color_primaries;
    m_encoder->color_trc = decoder->color_trc;
    if (!openEncoderStream(output, QStringLiteral("H.264"), QStringLiteral("video"), error))
        return false;
    // The pictures keep their stored orientation and the file keeps the display matrix that turns
    // them upright, as the source had it.
    size_t matrixSize = 0;
    // The display matrix can only be copied after openEncoderStream, since that call creates
    // m_stream.
    if (const uint8_t* matrix = av_stream_get_side_data(m_source.stream(), AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
        uint8_t* copy = av_stream_new_side_data(m_stream, AV_PKT_DATA_DISPLAYMATRIX, matrixSize);
        if (!copy) {
            *error = QStringLiteral("out of memory");
            return false;
        }
        std::memcpy(copy, matrix, matrixSize);
    }
    m_stream->avg_frame_rate = rate;
    return true;
}

bool ExportVideoTrack::takeFrameBeforeTheRange()
{
    // Taken only while nothing has been sent, a frame is held, and that frame still shows at the
    // range's start. Example: at 30 fps a held frame at 10.000 ends at 10.033, past a start of
    // 10.020, so it is taken.
    if (m_lastPts != AV_NOPTS_VALUE || !m_before->buf[0] || m_beforeSeconds + m_frameSeconds <= m_startSeconds)
        return false;
    av_frame_unref(m_decoded.get());
    // Moving the frame leaves m_before empty, so the same frame cannot be taken twice.
    av_frame_move_ref(m_decoded.get(), m_before.get());
    return true;
}

int ExportVideoTrack::sendNextFrame()
{
    for (;;) {
        // Once the range is done, every later call reports the end without decoding.
        if (m_ended)
            return AVERROR_EOF;
        av_frame_unref(m_decoded.get());
        int rc = m_source.nextFrame(m_decoded.get());
        double seconds = NAN;
        if (rc == AVERROR_EOF) {
            m_ended = true;
            // The end of the source counts as missing data only when the decoded frames stop more
            // than half a frame before the range's end.
            if (const int missing = failIfDataEndsBefore(m_source, m_reachedSeconds, m_endSeconds,
                                                         rangeToleranceFrames * m_frameSeconds))
                return missing;
            // A range shorter than a frame at the end of the video: its picture began before it.
            if (!takeFrameBeforeTheRange())
                return AVERROR_EOF;
            seconds = m_beforeSeconds;
        } else {
            if (rc < 0)
                return failInSource(QStringLiteral("decoding the video failed"), rc);
            seconds = m_source.secondsOf(m_decoded.get());
            // A frame whose time cannot be stated is skipped rather than placed.
            if (std::isnan(seconds))
                continue;
            // This is the end of the latest decoded frame, which failIfDataEndsBefore compares
            // with the range's end.
            m_reachedSeconds = seconds + m_frameSeconds;
            const double tolerance = rangeToleranceFrames * m_frameSeconds;
            // A frame belongs to the range its middle falls in. At 30 fps with a start of 10.000,
            // a frame at 9.980 has its middle at 9.997 and is held back; a frame at 9.990 has its
            // middle at 10.007 and is kept.
            if (seconds < m_startSeconds - tolerance) {
                av_frame_unref(m_before.get());
                av_frame_move_ref(m_before.get(), m_decoded.get());
                m_beforeSeconds = seconds;
                continue;
            }
            if (seconds >= m_endSeconds - tolerance) {
                // If no earlier frame stands in and nothing has been sent, this frame is sent
                // itself when it starts before the range's end. Example: for a range from 10.000
                // to 10.010 at 30 fps, a frame at 10.000 is sent with pts 0.
                m_ended = true;
                // A range shorter than a frame may hold no frame's middle: the picture showing at
                // its start stands for it, so the export never loses the picture the range shows.
                if (seconds > m_startSeconds && takeFrameBeforeTheRange())
                    seconds = m_beforeSeconds;
                else if (m_lastPts != AV_NOPTS_VALUE || seconds >= m_endSeconds)
                    return AVERROR_EOF;
            }
        }
        const AVRational tb = m_encoder->time_base;
        // Example: with a time base of 1/90000, a frame at 10.5 s in a range starting at 10 s gets
        // pts 45000. A held earlier frame starts before the range, so it is clamped to 0.
        int64_t pts = std::llround((seconds - m_startSeconds) / av_q2d(tb));
        if (pts < 0)
            pts = 0;
        // After clamping, a later frame can also map to 0; it is dropped, and the loop decodes the
        // next one.
        if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts)
            continue; // a repeated time: the encoder needs them increasing
        m_lastPts = pts;

        AVFrame* toEncode = m_decoded.get();
        const bool needsScaling = m_decoded->width != m_encoder->width || m_decoded->height != m_encoder->height
            || m_decoded->format != AV_PIX_FMT_YUV420P;
        if (needsScaling) {
            // The cached context is reused while the sizes and formats stay the same; release and
            // reset hand its ownership through the call.
            m_scaler.reset(sws_getCachedContext(m_scaler.release(), m_decoded->width, m_decoded->height,
                                                AVPixelFormat(m_decoded->format), m_encoder->width,
                                                m_encoder->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                                nullptr, nullptr));
            if (!m_scaler)
                return fail(QStringLiteral("cannot scale the picture"), AVERROR(EINVAL));
            // av_frame_get_buffer needs a frame without buffers, so the previous picture's buffer
            // is dropped first.
            av_frame_unref(m_scaled.get());
            m_scaled->width = m_encoder->width;
            m_scaled->height = m_encoder->height;
            m_scaled->format = AV_PIX_FMT_YUV420P;
            rc = av_frame_get_buffer(m_scaled.get(), 0);
            if (rc < 0)
                return fail(QStringLiteral("out of memory for a frame"), rc);
            sws_scale(m_scaler.get(), m_decoded->data, m_decoded->linesize, 0, m_decoded->height,
                      m_scaled->data, m_scaled->linesize);
            toEncode = m_scaled.get();
        }
        toEncode->pts = pts;
        // Clearing the type lets the encoder choose frame types instead of copying the decoder's.
        toEncode->pict_type = AV_PICTURE_TYPE_NONE;
        // The frame's colour tags are made to match what the encoder was opened with.
        toEncode->color_range = m_encoder->color_range;
        toEncode->colorspace = m_encoder->colorspace;
        rc = avcodec_send_frame(m_encoder.get(), toEncode);
        if (rc < 0)
            return fail(QStringLiteral("encoding the video failed"), rc);
        return 0;
    }
}

} // namespace platform::media
