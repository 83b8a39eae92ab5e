#include "platform/media/ExportTrack.h"

#include <algorithm>

namespace platform::media {

int ExportTrack::fail(const QString& what, int code)
{
    m_errorText = QStringLiteral("%1: %2").arg(what, avErrorText(code));
    return code;
}

bool ExportTrack::openEncoderStream(AVFormatContext* output, const QString& encoderName, const QString& kind,
                                    QString* error)
{
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(m_encoder.get(), m_encoder->codec, nullptr);
    if (rc < 0) {
        *error = QStringLiteral("cannot open the %1 encoder: %2").arg(encoderName, avErrorText(rc));
        return false;
    }
    m_stream = avformat_new_stream(output, nullptr);
    if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, m_encoder.get()) < 0) {
        *error = QStringLiteral("cannot add the %1 stream").arg(kind);
        return false;
    }
    m_stream->time_base = m_encoder->time_base;
    return true;
}

int ExportTrack::receivePacket(AVPacket* packet)
{
    for (;;) {
        int rc = avcodec_receive_packet(m_encoder.get(), packet);
        if (rc == 0) {
            av_packet_rescale_ts(packet, m_encoder->time_base, m_stream->time_base);
            packet->stream_index = m_stream->index;
            if (packet->pts != AV_NOPTS_VALUE) {
                const double end = double(packet->pts + packet->duration) * av_q2d(m_stream->time_base);
                m_doneSeconds = std::max(m_doneSeconds, end);
            }
            return 0;
        }
        if (rc == AVERROR_EOF)
            return rc;
        if (rc != AVERROR(EAGAIN))
            return fail(QStringLiteral("encoding failed"), rc);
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
