#include "platform/media/FrameConverter.h"

#include "platform/ui/Log.h"

namespace platform::media {

int chosenSwsColorSpace(int avColorSpace, int height)
{
    switch (avColorSpace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool chosenFullRange(int avColorRange)
{
    return avColorRange == AVCOL_RANGE_JPEG;
}

QImage FrameConverter::toRgba(const AVFrame* frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    const int colorSpace = chosenSwsColorSpace(frame->colorspace, frame->height);
    const int range = chosenFullRange(frame->color_range) ? 1 : 0;
    if (!m_context || frame->width != m_width || frame->height != m_height
        || frame->format != m_format || colorSpace != m_colorSpace || range != m_range) {
        m_context.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_RGBA,
                                       SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!m_context) {
            platform::systemLog(QStringLiteral("FrameConverter: cannot convert pixel format %1")
                                    .arg(frame->format));
            return {};
        }
        // The destination is RGB: its table and range are ignored by swscale but must be given.
        sws_setColorspaceDetails(m_context.get(), sws_getCoefficients(colorSpace), range,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_width = frame->width;
        m_height = frame->height;
        m_format = frame->format;
        m_colorSpace = colorSpace;
        m_range = range;
    }
    QImage image(frame->width, frame->height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_context.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

} // namespace platform::media
