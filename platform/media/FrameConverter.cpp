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

namespace {

// The scaler that turns pictures of that format and size into RGBA of the same size, the colour
// space and range given; threads 0: slice threads over every core.
SwsPtr makeRgbaScaler(int width, int height, int format, int colorSpace, int range, int threads)
{
    // Without accurate rounding, 4:2:0 and 4:2:2 pictures of an even height take swscale's
    // unscaled SIMD converter: each chroma sample covers its pixels unfiltered, as fast CPU
    // converters do, for a seventh of the time of the filtering scaler (0.5 against 3.5 ms
    // for a 1080p frame on one core). Slice threads share the rest of the formats' work.
    SwsPtr context(sws_alloc_context());
    if (!context)
        return nullptr;
    SwsContext* c = context.get();
    av_opt_set_int(c, "srcw", width, 0);
    av_opt_set_int(c, "srch", height, 0);
    av_opt_set_int(c, "src_format", format, 0);
    av_opt_set_int(c, "dstw", width, 0);
    av_opt_set_int(c, "dsth", height, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(c, "threads", threads, 0);
    if (sws_init_context(c, nullptr, nullptr) < 0)
        return nullptr;
    // The destination is RGB: its table and range are ignored by swscale but must be given.
    sws_setColorspaceDetails(c, sws_getCoefficients(colorSpace), range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    return context;
}

} // namespace

QImage FrameConverter::toRgba(const AVFrame* frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    const int colorSpace = chosenSwsColorSpace(frame->colorspace, frame->height);
    const int range = chosenFullRange(frame->color_range) ? 1 : 0;
    if (!m_context || frame->width != m_width || frame->height != m_height
        || frame->format != m_format || colorSpace != m_colorSpace || range != m_range) {
        m_context = makeRgbaScaler(frame->width, frame->height, frame->format, colorSpace, range, 0);
        if (!m_context) {
            platform::systemLog(platform::logMedia(), QStringLiteral("FrameConverter: cannot convert pixel format %1")
                                    .arg(frame->format));
            return {};
        }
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

bool RowPairConverter::converts(const AVFrame* frame)
{
    // The unscaled converter takes each pair of rows on its own (its chroma row unfiltered).
    return frame && frame->format == AV_PIX_FMT_YUV420P && frame->width > 0 && frame->height > 0
        && frame->height % 2 == 0 && frame->data[0] && frame->data[1] && frame->data[2];
}

bool RowPairConverter::convert(const AVFrame* frame, int y, uint8_t* out, int outStride)
{
    if (!converts(frame) || y < 0 || y % 2 || y + 2 > frame->height)
        return false;
    const int colorSpace = chosenSwsColorSpace(frame->colorspace, frame->height);
    const int range = chosenFullRange(frame->color_range) ? 1 : 0;
    if (!m_context || frame->width != m_width || colorSpace != m_colorSpace || range != m_range) {
        // The same scaler as the whole picture's, over two rows, on the calling thread alone.
        m_context = makeRgbaScaler(frame->width, 2, frame->format, colorSpace, range, 1);
        m_width = frame->width;
        m_colorSpace = colorSpace;
        m_range = range;
        if (!m_context)
            return false;
    }
    const uint8_t* source[4] = {frame->data[0] + ptrdiff_t(y) * frame->linesize[0],
                                frame->data[1] + ptrdiff_t(y / 2) * frame->linesize[1],
                                frame->data[2] + ptrdiff_t(y / 2) * frame->linesize[2], nullptr};
    const int sourceStrides[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], 0};
    uint8_t* target[4] = {out, nullptr, nullptr, nullptr};
    const int targetStrides[4] = {outStride, 0, 0, 0};
    return sws_scale(m_context.get(), source, sourceStrides, 0, 2, target, targetStrides) == 2;
}

QImage turnedUpright(QImage picture, int clockwiseDegrees)
{
    if (picture.isNull() || clockwiseDegrees % 360 == 0)
        return picture;
    // With y pointing down, a positive angle turns the picture clockwise on screen.
    return picture.transformed(QTransform().rotate(clockwiseDegrees));
}

} // namespace platform::media
