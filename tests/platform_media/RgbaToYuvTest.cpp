/*
 * Checks convertRgbaToYuv420 against the limited-range BT.601 and BT.709 formulas. Each test fills
 * an RGBA buffer, converts it into a YUV420P frame from yuvFrame, and compares the luma and
 * quarter-size chroma planes with formula's unrounded values, allowing 0.51 so that rounding to
 * the nearest level passes. The tests cover uniform colours, 2x2 chroma averaging on a padded
 * stride, and the inputs the converter refuses.
 */
#include "platform/media/RgbaToYuv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace platform::media;

namespace {

struct Expected {
    double y, cb, cr;
};

// The matrix's own formula, limited range, unrounded.
Expected formula(YuvMatrix matrix, double r, double g, double b)
{
    // Any matrix other than Bt709 gets the BT.601 weights.
    const double kr = matrix == YuvMatrix::Bt709 ? 0.2126 : 0.299;
    const double kb = matrix == YuvMatrix::Bt709 ? 0.0722 : 0.114;
    // Example, Bt709 red {255,0,0}: luma is 54.2, so Y is about 62.6, and Cr is 128 +
    // 200.8/1.5748*224/255, which is 240.
    const double luma = kr * r + (1 - kr - kb) * g + kb * b;   // 0..255
    return {16 + luma * 219 / 255, 128 + (b - luma) / (2 * (1 - kb)) * 224 / 255,
            128 + (r - luma) / (2 * (1 - kr)) * 224 / 255};
}

FramePtr yuvFrame(int width, int height)
{
    FramePtr frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    // Returns null when allocation fails. Alignment 0 lets linesize exceed width, so the tests
    // index rows by linesize.
    return av_frame_get_buffer(frame.get(), 0) < 0 ? nullptr : std::move(frame);
}

} // namespace

// Whole pictures of one colour, both matrices: every sample within half a level of the formula.
TEST(RgbaToYuv, UniformColoursFollowTheMatrix)
{
    const int colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                              {128, 128, 128}, {200, 120, 30}, {17, 240, 99}};
    for (YuvMatrix matrix : {YuvMatrix::Bt601, YuvMatrix::Bt709}) {
        for (const auto& c : colours) {
            // Both sizes are even, giving a 19x3 chroma plane.
            const int width = 38, height = 6;
            std::vector<uint8_t> rgba(size_t(width) * height * 4);
            for (size_t i = 0; i < rgba.size(); i += 4) {
                rgba[i] = uint8_t(c[0]);
                rgba[i + 1] = uint8_t(c[1]);
                rgba[i + 2] = uint8_t(c[2]);
                // Alpha changes from pixel to pixel, so any use of alpha would break the expected
                // uniform samples.
                rgba[i + 3] = uint8_t(i % 251);   // alpha is ignored
            }
            FramePtr yuv = yuvFrame(width, height);
            ASSERT_TRUE(convertRgbaToYuv420(rgba.data(), width * 4, width, height, matrix, yuv.get()));
            const Expected e = formula(matrix, c[0], c[1], c[2]);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_NEAR(yuv->data[0][y * yuv->linesize[0] + x], e.y, 0.51) << c[0] << "," << c[1] << "," << c[2];
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < width / 2; ++x) {
                    ASSERT_NEAR(yuv->data[1][y * yuv->linesize[1] + x], e.cb, 0.51);
                    ASSERT_NEAR(yuv->data[2][y * yuv->linesize[2] + x], e.cr, 0.51);
                }
        }
    }
}

// Each chroma sample is the mean of its own 2x2 pixels: a picture of 2x2 blocks that alternate in
// colour, on a padded row stride, gives the two colours' chroma block by block.
TEST(RgbaToYuv, ChromaIsTheMeanOfItsBlock)
{
    const int width = 8, height = 4, stride = width * 4 + 16;
    // Each row has 32 bytes of pixels and 16 bytes of padding filled with 0xEE. Reading the
    // padding would skew the chroma.
    std::vector<uint8_t> rgba(size_t(stride) * height, 0xEE);
    const int a[3] = {255, 0, 0}, b[3] = {0, 0, 255};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Colours alternate by 2x2 block parity: block (0,0) is red and block (1,0) is blue,
            // matching the chroma lookup below.
            const int* c = ((x / 2 + y / 2) % 2) ? b : a;
            for (int k = 0; k < 3; ++k)
                rgba[size_t(y) * stride + x * 4 + k] = uint8_t(c[k]);
        }
    FramePtr yuv = yuvFrame(width, height);
    ASSERT_TRUE(convertRgbaToYuv420(rgba.data(), stride, width, height, YuvMatrix::Bt709, yuv.get()));
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            const int* c = ((x + y) % 2) ? b : a;
            const Expected e = formula(YuvMatrix::Bt709, c[0], c[1], c[2]);
            EXPECT_NEAR(yuv->data[1][y * yuv->linesize[1] + x], e.cb, 0.51) << x << "," << y;
            EXPECT_NEAR(yuv->data[2][y * yuv->linesize[2] + x], e.cr, 0.51) << x << "," << y;
        }
    // A block half one colour, half the other, takes the mean of the four.
    rgba.assign(rgba.size(), 0);
    // Only red is set, alternating 0 and 255 by column, so every 2x2 block holds two red and two
    // black pixels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba[size_t(y) * stride + x * 4] = uint8_t(x % 2 ? 255 : 0);
    ASSERT_TRUE(convertRgbaToYuv420(rgba.data(), stride, width, height, YuvMatrix::Bt709, yuv.get()));
    // Cr is linear in r, so the mean of the four samples equals the Cr of mean red 127.5.
    EXPECT_NEAR(yuv->data[2][0], formula(YuvMatrix::Bt709, 127.5, 0, 0).cr, 0.51);
}

TEST(RgbaToYuv, RefusesWhatItCannotConvert)
{
    std::vector<uint8_t> rgba(64 * 64 * 4);
    FramePtr even = yuvFrame(16, 16);
    FramePtr odd = yuvFrame(15, 16);
    // The width of 15 is odd.
    EXPECT_FALSE(convertRgbaToYuv420(rgba.data(), 15 * 4, 15, 16, YuvMatrix::Bt709, odd.get()));
    // The 64x64 buffer is large enough, so the 16x16 input is refused only because it does not
    // match the 15x16 frame.
    EXPECT_FALSE(convertRgbaToYuv420(rgba.data(), 16 * 4, 16, 16, YuvMatrix::Bt709, odd.get()));   // sizes differ
    EXPECT_FALSE(convertRgbaToYuv420(rgba.data(), 8 * 4, 16, 16, YuvMatrix::Bt709, even.get()));   // stride too short
    EXPECT_FALSE(convertRgbaToYuv420(nullptr, 16 * 4, 16, 16, YuvMatrix::Bt709, even.get()));
    EXPECT_TRUE(convertRgbaToYuv420(rgba.data(), 16 * 4, 16, 16, YuvMatrix::Bt709, even.get()));
}
