#include "platform/media/FrameConverter.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <vector>
#include <cmath>
#include <memory>

using namespace platform::media;

namespace {

struct Yuv {
    int y, cb, cr;
};

// A frame of one colour in a planar or semi-planar YUV format, rows padded as FFmpeg pads them.
FramePtr uniformFrame(AVPixelFormat format, int width, int height, Yuv colour)
{
    FramePtr frame = makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const int chromaHeight = AV_CEIL_RSHIFT(height, d->log2_chroma_h);
    std::fill_n(frame->data[0], size_t(frame->linesize[0]) * height, uint8_t(colour.y));
    if (format == AV_PIX_FMT_NV12) {
        for (int row = 0; row < chromaHeight; ++row)
            for (int x = 0; x + 1 < frame->linesize[1]; x += 2) {
                frame->data[1][row * frame->linesize[1] + x] = uint8_t(colour.cb);
                frame->data[1][row * frame->linesize[1] + x + 1] = uint8_t(colour.cr);
            }
    } else {
        std::fill_n(frame->data[1], size_t(frame->linesize[1]) * chromaHeight, uint8_t(colour.cb));
        std::fill_n(frame->data[2], size_t(frame->linesize[2]) * chromaHeight, uint8_t(colour.cr));
    }
    return frame;
}

// BT.709, limited range, to 8-bit RGB.
QRgb expectedRgb(Yuv c)
{
    const double y = 1.164383 * (c.y - 16), cb = c.cb - 128, cr = c.cr - 128;
    auto channel = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    return qRgb(channel(y + 1.792741 * cr), channel(y - 0.213249 * cb - 0.532909 * cr), channel(y + 2.112402 * cb));
}

void expectEveryPixel(const QImage& image, QRgb expected, const char* what)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(expected)) > 3 || std::abs(qGreen(p) - qGreen(expected)) > 3
                || std::abs(qBlue(p) - qBlue(expected)) > 3 || qAlpha(p) != 255) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << qRed(p) << "," << qGreen(p) << ","
                              << qBlue(p) << "," << qAlpha(p) << " instead of " << qRed(expected) << ","
                              << qGreen(expected) << "," << qBlue(expected);
                return;
            }
        }
}

const Yuv kOrange{150, 80, 190};
const Yuv kTeal{110, 150, 70};

} // namespace

// Every size the decoders hand out, the fast SIMD path (even sizes) and the filtering scaler (odd
// ones) alike: every pixel up to the last column and row has the frame's colour.
TEST(FrameConverter, ConvertsEveryPixelOfEverySize)
{
    struct Case {
        AVPixelFormat format;
        int width, height;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, 1920, 1080}, {AV_PIX_FMT_YUV420P, 34, 18}, {AV_PIX_FMT_YUV420P, 33, 17},
        {AV_PIX_FMT_YUV420P, 2, 2},       {AV_PIX_FMT_YUV420P, 1, 1},   {AV_PIX_FMT_YUV422P, 1278, 720},
        {AV_PIX_FMT_NV12, 642, 360},      {AV_PIX_FMT_YUV444P, 17, 9},
    };
    for (const Case& c : cases) {
        FrameConverter converter;
        FramePtr frame = uniformFrame(c.format, c.width, c.height, kOrange);
        ASSERT_TRUE(frame);
        const QImage image = converter.toRgba(frame.get());
        const QString what = QStringLiteral("%1 %2x%3").arg(av_get_pix_fmt_name(c.format)).arg(c.width).arg(c.height);
        ASSERT_EQ(image.size(), QSize(c.width, c.height)) << what.toStdString();
        expectEveryPixel(image, expectedRgb(kOrange), what.toUtf8().constData());
    }
}

// The pictures' buffers are recycled: one still held is never written by a later conversion, and
// a picture outlives the converter that made it.
TEST(FrameConverter, HeldPicturesKeepTheirPixels)
{
    auto converter = std::make_unique<FrameConverter>();
    FramePtr orange = uniformFrame(AV_PIX_FMT_YUV420P, 64, 36, kOrange);
    FramePtr teal = uniformFrame(AV_PIX_FMT_YUV420P, 64, 36, kTeal);
    const QImage first = converter->toRgba(orange.get());
    for (int i = 0; i < 3; ++i)
        converter->toRgba(teal.get());   // each released at once, its buffer back in the pool
    const QImage last = converter->toRgba(teal.get());
    converter.reset();
    expectEveryPixel(first, expectedRgb(kOrange), "first picture");
    expectEveryPixel(last, expectedRgb(kTeal), "last picture");
}

namespace {

// A 4:2:0 frame of random samples, every fourth row of each plane at the extremes 0 and 255.
FramePtr noiseFrame(int width, int height, AVColorSpace space, AVColorRange range, unsigned seed)
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    frame->colorspace = space;
    frame->color_range = range;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    unsigned state = seed;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane ? (height + 1) / 2 : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x) {
                state = state * 1664525u + 1013904223u;
                const uint8_t sample = uint8_t(state >> 24);
                frame->data[plane][y * frame->linesize[plane] + x] = y % 4 == 3 ? (sample < 128 ? 0 : 255) : sample;
            }
    }
    return frame;
}

} // namespace

// Pairs of rows converted one at a time give exactly the whole picture's pixels: sizes odd in
// width and down to 1 x 2, both matrices, both ranges, a stream that does not say.
TEST(FrameConverter, RowPairsAreTheWholePicturesRows)
{
    const QSize sizes[] = {{1920, 1080}, {37, 24}, {1, 2}, {2, 2}, {63, 10}, {640, 360}, {7, 6}};
    const std::pair<AVColorSpace, AVColorRange> colours[] = {{AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
                                                             {AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG},
                                                             {AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
                                                             {AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED}};
    unsigned seed = 1;
    RowPairConverter pairs;
    for (const QSize size : sizes)
        for (const auto& [space, range] : colours) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " colour space " << space
                                            << " range " << range);
            const FramePtr frame = noiseFrame(size.width(), size.height(), space, range, seed++);
            ASSERT_TRUE(frame);
            ASSERT_TRUE(RowPairConverter::converts(frame.get()));
            FrameConverter converter;
            const QImage whole = converter.toRgba(frame.get());
            ASSERT_FALSE(whole.isNull());
            QImage rows(size, QImage::Format_RGBA8888);
            const int stride = FFALIGN(size.width() * 4, 64);
            std::vector<uint8_t> pair(size_t(2 * stride));
            int differing = 0;
            for (int y = 0; y < size.height(); y += 2) {
                ASSERT_TRUE(pairs.convert(frame.get(), y, pair.data(), stride));
                for (int k = 0; k < 2; ++k)
                    differing += std::memcmp(whole.constScanLine(y + k), pair.data() + k * stride, size_t(4 * size.width())) != 0;
            }
            EXPECT_EQ(differing, 0);
        }
    // An odd height or another format is not converted by pairs.
    EXPECT_FALSE(RowPairConverter::converts(noiseFrame(8, 5, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 3).get()));
    EXPECT_FALSE(RowPairConverter::converts(uniformFrame(AV_PIX_FMT_NV12, 8, 4, {16, 128, 128}).get()));
}
