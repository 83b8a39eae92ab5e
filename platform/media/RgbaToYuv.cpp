#include "platform/media/RgbaToYuv.h"

#include "platform/media/ProcessorClones.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace platform::media {

namespace {

// Fixed-point weights, 16 fractional bits: luma over 219 levels from 16, chroma over 224 levels
// around 128. The chroma weights apply to the sum of four pixels, hence the further quarter.
struct Weights {
    int yr, yg, yb;
    int ur, ug, ub;
    int vr, vg, vb;
};

Weights weightsFor(YuvMatrix matrix)
{
    const double kr = matrix == YuvMatrix::Bt709 ? 0.2126 : 0.299;
    const double kb = matrix == YuvMatrix::Bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double luma = 219.0 / 255.0 * 65536.0;
    const double chroma = 224.0 / 255.0 * 65536.0 / 4.0;
    auto fixed = [](double v) { return int(std::lround(v)); };
    const double cb = 2.0 * (1.0 - kb), cr = 2.0 * (1.0 - kr);
    return {fixed(kr * luma),        fixed(kg * luma),        fixed(kb * luma),
            fixed(-kr / cb * chroma), fixed(-kg / cb * chroma), fixed(0.5 * chroma),
            fixed(0.5 * chroma),      fixed(-kg / cr * chroma), fixed(-kb / cr * chroma)};
}

constexpr int kLumaOffset = (16 << 16) + (1 << 15);     // 16, and rounding to nearest
constexpr int kChromaOffset = (128 << 16) + (1 << 15);   // 128, and rounding to nearest

// One RGBA pixel as a 32-bit word: red in the low byte.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");
inline uint32_t pixelAt(const uint8_t* row, int x)
{
    uint32_t word;
    std::memcpy(&word, row + 4 * x, 4);
    return word;
}

// Two rows of RGBA into two rows of luma and one row of each chroma plane. Pixels are read as
// 32-bit words and split with shifts, so that the plain loops become vector code; the build
// compiles this file for speed and the AVX2 clone is taken where the processor has it.
VELMORA_PROCESSOR_CLONES
void convertRowPair(const uint8_t* __restrict top, const uint8_t* __restrict bottom, int width, const Weights& w,
                    uint8_t* __restrict yTop, uint8_t* __restrict yBottom, uint8_t* __restrict u,
                    uint8_t* __restrict v)
{
    auto luma = [&w](uint32_t p) {
        return uint8_t((w.yr * int(p & 0xFF) + w.yg * int((p >> 8) & 0xFF) + w.yb * int((p >> 16) & 0xFF)
                        + kLumaOffset) >> 16);
    };
    for (int x = 0; x < width; ++x) {
        yTop[x] = luma(pixelAt(top, x));
        yBottom[x] = luma(pixelAt(bottom, x));
    }
    for (int x = 0; x < width / 2; ++x) {
        const uint32_t p0 = pixelAt(top, 2 * x), p1 = pixelAt(top, 2 * x + 1);
        const uint32_t p2 = pixelAt(bottom, 2 * x), p3 = pixelAt(bottom, 2 * x + 1);
        const int r = int(p0 & 0xFF) + int(p1 & 0xFF) + int(p2 & 0xFF) + int(p3 & 0xFF);
        const int g = int((p0 >> 8) & 0xFF) + int((p1 >> 8) & 0xFF) + int((p2 >> 8) & 0xFF) + int((p3 >> 8) & 0xFF);
        const int b = int((p0 >> 16) & 0xFF) + int((p1 >> 16) & 0xFF) + int((p2 >> 16) & 0xFF)
            + int((p3 >> 16) & 0xFF);
        // Every sum stays positive: the offset outweighs the most negative weighted sum.
        u[x] = uint8_t((w.ur * r + w.ug * g + w.ub * b + kChromaOffset) >> 16);
        v[x] = uint8_t((w.vr * r + w.vg * g + w.vb * b + kChromaOffset) >> 16);
    }
}

} // namespace

bool convertRgbaToYuv420(const uint8_t* rgba, int rgbaStride, int width, int height, YuvMatrix matrix,
                         AVFrame* yuv)
{
    if (!rgba || !yuv || width <= 0 || height <= 0 || width % 2 || height % 2 || rgbaStride < 4 * width
        || yuv->format != AV_PIX_FMT_YUV420P || yuv->width != width || yuv->height != height || !yuv->data[0])
        return false;
    const RgbaToYuv420Rows rows(matrix);
    for (int y = 0; y < height; y += 2) {
        const uint8_t* top = rgba + ptrdiff_t(y) * rgbaStride;
        rows.convert(top, top + rgbaStride, width, yuv->data[0] + ptrdiff_t(y) * yuv->linesize[0],
                     yuv->data[0] + ptrdiff_t(y + 1) * yuv->linesize[0],
                     yuv->data[1] + ptrdiff_t(y / 2) * yuv->linesize[1],
                     yuv->data[2] + ptrdiff_t(y / 2) * yuv->linesize[2]);
    }
    return true;
}

RgbaToYuv420Rows::RgbaToYuv420Rows(YuvMatrix matrix)
{
    const Weights w = weightsFor(matrix);
    m_yr = w.yr, m_yg = w.yg, m_yb = w.yb;
    m_ur = w.ur, m_ug = w.ug, m_ub = w.ub;
    m_vr = w.vr, m_vg = w.vg, m_vb = w.vb;
}

void RgbaToYuv420Rows::convert(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* yTop,
                               uint8_t* yBottom, uint8_t* u, uint8_t* v) const
{
    const Weights w{m_yr, m_yg, m_yb, m_ur, m_ug, m_ub, m_vr, m_vg, m_vb};
    convertRowPair(top, bottom, width, w, yTop, yBottom, u, v);
}

} // namespace platform::media
