/*
 * Shared pull side of the export tracks. receivePacket alternates between draining the encoder and
 * asking the subclass's sendNextFrame for input, and flushes the encoder once input runs out. fail
 * and failIfDataEndsBefore record the error text and code, and for a file cut short also the
 * source side and where its data ends.
 */
#include "platform/media/ExportTrack.h"

#include <algorithm>

namespace platform::media {

int ExportTrack::fail(const QString& what, int code)
{
    m_errorText = QStringLiteral("%1: %2").arg(what, avErrorText(code));
    m_errorCode = code;
    return code;
}

// Returns 0 when the reached time is within the tolerance of the range's end, or when the source
// cannot tell where its data ends; otherwise it fails the track on the source's side.
int ExportTrack::failIfDataEndsBefore(const SegmentDecoder& source, double reachedSeconds, double endSeconds,
                                      double toleranceSeconds)
{
    if (!std::isnan(reachedSeconds) && reachedSeconds >= endSeconds - toleranceSeconds)
        return 0;
    double dataEnd = source.dataEndSeconds();
    if (std::isnan(dataEnd))
        return 0;
    // The index tells how far the file reaches even where a seek past its data decoded nothing.
    dataEnd = std::max(0.0, dataEnd);
    m_sourceDataEndSeconds = dataEnd;
    m_failedInSource = true;
    m_errorCode = AVERROR_INVALIDDATA;
    m_errorText = QStringLiteral("the source's data ends at %1 s, before the range's end at %2 s: the file is cut short (%3)")
                      .arg(dataEnd, 0, 'f', 3)
                      .arg(endSeconds, 0, 'f', 3)
                      .arg(source.cutShort());
    return AVERROR_INVALIDDATA;
}

bool ExportTrack::openEncoderStream(AVFormatContext* output, const QString& encoderName, const QString& kind,
                                    QString* error)
{
    m_stream = media::openEncoderStream(m_encoder.get(), output, encoderName, kind, error);
    return m_stream != nullptr;
}

int ExportTrack::receivePacket(AVPacket* packet)
{
    for (;;) {
        int rc = receiveEncodedPacket(m_encoder.get(), m_stream, packet);
        if (rc == 0) {
            if (packet->pts != AV_NOPTS_VALUE) {
                // The end of the furthest packet, in seconds, which the session uses for progress.
                const double end = double(packet->pts + packet->duration) * av_q2d(m_stream->time_base);
                m_doneSeconds = std::max(m_doneSeconds, end);
            }
            return 0;
        }
        if (rc == AVERROR_EOF)
            return rc;
        if (rc != AVERROR(EAGAIN))
            return fail(QStringLiteral("encoding failed"), rc);
        // After the flush, EAGAIN means no more packets will come.
        if (m_flushed)
            return AVERROR_EOF;
        rc = sendNextFrame();
        if (rc == AVERROR_EOF) {
            m_flushed = true;
            rc = avcodec_send_frame(m_encoder.get(), nullptr);
        }
        if (rc < 0 && rc != AVERROR_EOF)
            return m_errorText.isEmpty() ? fail(QStringLiteral("encoding failed"), rc) : rc;
    }
}

} // namespace platform::media
