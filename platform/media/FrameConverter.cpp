#include "platform/media/FrameConverter.h"

#include "platform/log/Log.h"

#include <QTransform>

extern "C" {
#include <libavutil/opt.h>
}

namespace platform::media {

YuvMatrix defaultYuvMatrix(int height)
{
    return height >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
}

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
        return defaultYuvMatrix(height) == YuvMatrix::Bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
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
        // Without accurate rounding, 4:2:0 and 4:2:2 pictures of an even height take swscale's
        // unscaled SIMD converter: each chroma sample covers its pixels unfiltered, as fast CPU
        // converters do, for a seventh of the time of the filtering scaler (0.5 against 3.5 ms
        // for a 1080p frame on one core). Slice threads share the rest of the formats' work.
        m_context.reset(sws_alloc_context());
        if (m_context) {
            SwsContext* c = m_context.get();
            av_opt_set_int(c, "srcw", frame->width, 0);
            av_opt_set_int(c, "srch", frame->height, 0);
            av_opt_set_int(c, "src_format", frame->format, 0);
            av_opt_set_int(c, "dstw", frame->width, 0);
            av_opt_set_int(c, "dsth", frame->height, 0);
            av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGBA, 0);
            av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
            av_opt_set_int(c, "threads", 0, 0); // as many as there are cores
            if (sws_init_context(c, nullptr, nullptr) < 0)
                m_context.reset();
        }
        if (!m_context) {
            platform::systemLog(platform::logMedia(), QStringLiteral("FrameConverter: cannot convert pixel format %1")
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
    QImage image = m_images.take(frame->width, frame->height);
    if (image.isNull())
        return {};
    // The threaded scaler wants reference-counted frames: wrap both without copying.
    FramePtr source = makeFrame();
    FramePtr target = makeFrame();
    if (!source || !target || av_frame_ref(source.get(), frame) < 0)
        return {};
    target->format = AV_PIX_FMT_RGBA;
    target->width = frame->width;
    target->height = frame->height;
    target->data[0] = image.bits();
    target->linesize[0] = int(image.bytesPerLine());
    target->buf[0] = av_buffer_create(image.bits(), size_t(image.sizeInBytes()), [](void*, uint8_t*) {},
                                      nullptr, 0);
    if (!target->buf[0])
        return {};
    const int rc = sws_scale_frame(m_context.get(), target.get(), source.get());
    if (rc < 0) {
        platform::systemLog(platform::logMedia(), QStringLiteral("FrameConverter: conversion failed: %1").arg(avErrorText(rc)));
        return {};
    }
    return image;
}

QImage turnedUpright(QImage picture, int clockwiseDegrees)
{
    if (picture.isNull() || clockwiseDegrees % 360 == 0)
        return picture;
    // With y pointing down, a positive angle turns the picture clockwise on screen.
    return picture.transformed(QTransform().rotate(clockwiseDegrees));
}

} // namespace platform::media
