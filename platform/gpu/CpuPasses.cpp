#include "platform/gpu/CpuPasses.h"

#include "platform/gpu/RowPool.h"
#include "platform/media/ImageBuffers.h"
#include "platform/media/ProcessorClones.h"
#include "platform/media/RgbaToYuv.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform::gpu {

namespace {

// The loops below are written over whole rows of 32-bit pixels so that the compiler turns them
// into vector code; the build compiles this file for speed and the AVX2 clones are taken where the
// processor has them.
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

constexpr float kToUnit = 1.0f / 255.0f;

inline uint32_t pixelAt(const uint8_t* row, int x)
{
    uint32_t word;
    std::memcpy(&word, row + 4 * x, 4);
    return word;
}

inline void setPixel(uint8_t* row, int x, uint32_t word)
{
    std::memcpy(row + 4 * x, &word, 4);
}

// A channel as an RGBA8 frame stores it: clamped to 0..1 and rounded to 8 bits.
inline uint32_t stored(float value)
{
    // Through a signed integer: a conversion to unsigned would keep the loops scalar.
    const float low = value > 0.0f ? value : 0.0f;
    const float clamped = low < 1.0f ? low : 1.0f;
    return uint32_t(int32_t(clamped * 255.0f + 0.5f));
}

// R, G and B of each pixel through f (on values 0..1, one channel array each), alpha kept. The
// pixels go through in blocks, split into channel arrays, so that every step is a plain loop.
// Inlined into each caller, so that it is compiled for the caller's clone (AVX2 or not).
template <typename Formula>
[[gnu::always_inline]] inline void mapColours(const uint8_t* __restrict in, uint8_t* __restrict out, int width, const Formula& f)
{
    constexpr int kBlock = 256;
    float r[kBlock], g[kBlock], b[kBlock];
    for (int start = 0; start < width; start += kBlock) {
        const int n = std::min(kBlock, width - start);
        const uint8_t* source = in + 4 * start;
        uint8_t* target = out + 4 * start;
        for (int x = 0; x < n; ++x) {
            const uint32_t p = pixelAt(source, x);
            r[x] = float(int(p & 0xFF)) * kToUnit;
            g[x] = float(int((p >> 8) & 0xFF)) * kToUnit;
            b[x] = float(int((p >> 16) & 0xFF)) * kToUnit;
        }
        f(r, g, b, n);
        for (int x = 0; x < n; ++x)
            setPixel(target, x, stored(r[x]) | stored(g[x]) << 8 | stored(b[x]) << 16 | (pixelAt(source, x) & 0xFF000000u));
    }
}

float uniform(const UniformValues& uniforms, const char* name, size_t index, float fallback)
{
    const auto found = uniforms.find(QByteArray(name));
    return found != uniforms.end() && found->second.size() > index ? found->second[index] : fallback;
}

// The luminance weights of the shaders.
constexpr float kWr = 0.2125f, kWg = 0.7154f, kWb = 0.0721f;

struct SepiaSettings { float intensity; };
struct RgbSettings { float red, green, blue; };
struct MonochromeSettings { float tint[3]; float intensity; };

VELMORA_PROCESSOR_CLONES
void invertRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width)
{
    // 1 - c/255, stored, is exactly 255 - c.
    for (int x = 0; x < width; ++x)
        setPixel(out, x, pixelAt(in, x) ^ 0x00FFFFFFu);
}

// One loop over whole pixels, unlike mapColours: the three channels are one value here, stored once.
VELMORA_PROCESSOR_CLONES
void luminanceRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t p = pixelAt(in, x);
        const float r = float(int(p & 0xFF)) * kToUnit, g = float(int((p >> 8) & 0xFF)) * kToUnit,
                    b = float(int((p >> 16) & 0xFF)) * kToUnit;
        setPixel(out, x, stored(kWr * r + kWg * g + kWb * b) * 0x010101u | (p & 0xFF000000u));
    }
}

VELMORA_PROCESSOR_CLONES
void rgbRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width, RgbSettings s)
{
    mapColours(in, out, width, [s](float* __restrict r, float* __restrict g, float* __restrict b, int n) {
        for (int x = 0; x < n; ++x) {
            r[x] *= s.red;
            g[x] *= s.green;
            b[x] *= s.blue;
        }
    });
}

VELMORA_PROCESSOR_CLONES
void sepiaRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width, SepiaSettings s)
{
    const float i = s.intensity, keep = 1.0f - s.intensity;
    mapColours(in, out, width, [i, keep](float* __restrict r, float* __restrict g, float* __restrict b, int n) {
        for (int x = 0; x < n; ++x) {
            const float tr = 0.3588f * r[x] + 0.7044f * g[x] + 0.1368f * b[x];
            const float tg = 0.2990f * r[x] + 0.5870f * g[x] + 0.1140f * b[x];
            const float tb = 0.2392f * r[x] + 0.4696f * g[x] + 0.0912f * b[x];
            r[x] = i * tr + keep * r[x];
            g[x] = i * tg + keep * g[x];
            b[x] = i * tb + keep * b[x];
        }
    });
}

VELMORA_PROCESSOR_CLONES
void monochromeRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width, MonochromeSettings s)
{
    const float i = s.intensity;
    mapColours(in, out, width, [&s, i](float* __restrict r, float* __restrict g, float* __restrict b, int n) {
        for (int x = 0; x < n; ++x) {
            const float y = kWr * r[x] + kWg * g[x] + kWb * b[x];
            // Below 0.5: 2 y t; from 0.5 on: 1 - 2 (1 - y)(1 - t).
            const bool dark = y < 0.5f;
            const float tr = dark ? 2.0f * y * s.tint[0] : 1.0f - 2.0f * (1.0f - y) * (1.0f - s.tint[0]);
            const float tg = dark ? 2.0f * y * s.tint[1] : 1.0f - 2.0f * (1.0f - y) * (1.0f - s.tint[1]);
            const float tb = dark ? 2.0f * y * s.tint[2] : 1.0f - 2.0f * (1.0f - y) * (1.0f - s.tint[2]);
            r[x] += (tr - r[x]) * i;
            g[x] += (tg - g[x]) * i;
            b[x] += (tb - b[x]) * i;
        }
    });
}

// Each byte through a table (alpha kept).
void tableRow(const uint8_t* __restrict in, uint8_t* __restrict out, int width, const std::array<uint8_t, 256>& table)
{
    for (int x = 0; x < width; ++x) {
        out[4 * x] = table[in[4 * x]];
        out[4 * x + 1] = table[in[4 * x + 1]];
        out[4 * x + 2] = table[in[4 * x + 2]];
        out[4 * x + 3] = in[4 * x + 3];
    }
}

// The nine-tap box kernel: 0.111111 s(0) + 0.222222 (s(+-1.5) + s(+-3.5)), the reads between two
// pixels being their means, is 0.111111 times the sum S of the nine pixels (scaled by 255, within
// 3e-4 of S / 9). S / 9 is never within 0.05 of a half, so the stored value is S / 9 rounded.
inline uint8_t boxMean(unsigned sum)
{
    return uint8_t((2 * sum + 9) / 18);
}

// rows[k] is the input row at offset k - 4 (clamped); n bytes.
VELMORA_PROCESSOR_CLONES
void boxVerticalRow(const uint8_t* const* rows, uint8_t* __restrict out, int n)
{
    const uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4], *r5 = rows[5],
                  *r6 = rows[6], *r7 = rows[7], *r8 = rows[8];
    for (int j = 0; j < n; ++j) {
        const unsigned sum = unsigned(r0[j]) + r1[j] + r2[j] + r3[j] + r4[j] + r5[j] + r6[j] + r7[j] + r8[j];
        out[j] = boxMean(sum);
    }
}

// padded: the row with its edge pixels repeated four times on each side; n bytes out.
VELMORA_PROCESSOR_CLONES
void boxHorizontalRow(const uint8_t* __restrict padded, uint8_t* __restrict out, int n)
{
    for (int j = 0; j < n; ++j) {
        const unsigned sum = unsigned(padded[j]) + padded[j + 4] + padded[j + 8] + padded[j + 12] + padded[j + 16]
            + padded[j + 20] + padded[j + 24] + padded[j + 28] + padded[j + 32];
        out[j] = boxMean(sum);
    }
}

// Red values of three rows (above, this, below), each padded by the edge value on both sides;
// writes width pixels.
VELMORA_PROCESSOR_CLONES
void sobelRow(const int* __restrict above, const int* __restrict here, const int* __restrict below,
              uint8_t* __restrict out, int width, float strength)
{
    const float scale = strength * kToUnit;
    for (int x = 0; x < width; ++x) {
        // Column x of the picture is x + 1 of the padded rows.
        const int h = (above[x + 2] + 2 * here[x + 2] + below[x + 2]) - (above[x] + 2 * here[x] + below[x]);
        const int v = (below[x] + 2 * below[x + 1] + below[x + 2]) - (above[x] + 2 * above[x + 1] + above[x + 2]);
        const uint32_t value = stored(1.0f - std::sqrt(float(h * h + v * v)) * scale);
        setPixel(out, x, value | value << 8 | value << 16 | 0xFF000000u);
    }
}

// A pass whose output pixel is a function of its input pixel.
class PixelPass : public CpuPass {
public:
    void row(const QImage& input, int y, uint8_t* out) const final { pixels(input.constScanLine(y), input.width(), out); }
    bool perPixel() const final { return true; }
};

class InvertPass final : public PixelPass {
public:
    void pixels(const uint8_t* in, int width, uint8_t* out) const override { invertRow(in, out, width); }
};

class LuminancePass final : public PixelPass {
public:
    void pixels(const uint8_t* in, int width, uint8_t* out) const override { luminanceRow(in, out, width); }
};

class RgbPass final : public PixelPass {
public:
    explicit RgbPass(RgbSettings s) : m_settings(s) {}
    void pixels(const uint8_t* in, int width, uint8_t* out) const override { rgbRow(in, out, width, m_settings); }
private:
    RgbSettings m_settings;
};

class SepiaPass final : public PixelPass {
public:
    explicit SepiaPass(SepiaSettings s) : m_settings(s) {}
    void pixels(const uint8_t* in, int width, uint8_t* out) const override { sepiaRow(in, out, width, m_settings); }
private:
    SepiaSettings m_settings;
};

class MonochromePass final : public PixelPass {
public:
    explicit MonochromePass(MonochromeSettings s) : m_settings(s) {}
    void pixels(const uint8_t* in, int width, uint8_t* out) const override { monochromeRow(in, out, width, m_settings); }
private:
    MonochromeSettings m_settings;
};

// A function of each channel alone, through a table of its 256 values.
class GammaPass final : public PixelPass {
public:
    explicit GammaPass(float gamma)
    {
        for (int c = 0; c < 256; ++c)
            m_table[size_t(c)] = uint8_t(stored(std::pow(float(c) * kToUnit, gamma)));
    }
    void pixels(const uint8_t* in, int width, uint8_t* out) const override { tableRow(in, out, width, m_table); }
private:
    std::array<uint8_t, 256> m_table{};
};

class BoxVerticalPass final : public CpuPass {
public:
    void row(const QImage& input, int y, uint8_t* out) const override
    {
        const uint8_t* rows[9];
        for (int k = 0; k < 9; ++k)
            rows[k] = input.constScanLine(std::clamp(y + k - 4, 0, input.height() - 1));
        boxVerticalRow(rows, out, 4 * input.width());
    }
};

class BoxHorizontalPass final : public CpuPass {
public:
    void row(const QImage& input, int y, uint8_t* out) const override
    {
        const int width = input.width();
        thread_local std::vector<uint8_t> padded;
        padded.resize(size_t(4 * (width + 8)));
        const uint8_t* source = input.constScanLine(y);
        std::memcpy(padded.data() + 16, source, size_t(4 * width));
        for (int k = 0; k < 4; ++k) {
            std::memcpy(padded.data() + 4 * k, source, 4);
            std::memcpy(padded.data() + 4 * (width + 4 + k), source + 4 * (width - 1), 4);
        }
        boxHorizontalRow(padded.data(), out, 4 * width);
    }
};

class SobelPass final : public CpuPass {
public:
    explicit SobelPass(float strength) : m_strength(strength) {}
    void row(const QImage& input, int y, uint8_t* out) const override
    {
        const int width = input.width();
        thread_local std::vector<int> reds;
        reds.resize(size_t(3 * (width + 2)));
        for (int k = 0; k < 3; ++k) {
            const uint8_t* source = input.constScanLine(std::clamp(y + k - 1, 0, input.height() - 1));
            int* red = reds.data() + k * (width + 2);
            for (int x = 0; x < width; ++x)
                red[x + 1] = source[4 * x];
            red[0] = red[1];
            red[width + 1] = red[width];
        }
        sobelRow(reds.data(), reds.data() + (width + 2), reds.data() + 2 * (width + 2), out, width, m_strength);
    }
private:
    float m_strength;
};

// One output row band of a stretch: the rows of the pass's result it weighs, made on demand; two
// are kept, since consecutive output rows share them. The input is a picture, or a decoded 4:2:0
// frame whose rows are converted a pair at a time into memory of the band's own (two pairs kept).
class StretchRows {
public:
    StretchRows(const CpuPass* pass, const QImage& input) : m_pass(pass), m_input(&input), m_width(input.width())
    {
        if (pass)
            for (Slot& slot : m_slots)
                slot.pixels.resize(size_t(4 * m_width));
    }
    StretchRows(const CpuPass* pass, const AVFrame* decoded, media::RowPairConverter& converter)
        : m_pass(pass), m_decoded(decoded), m_converter(&converter), m_width(decoded->width),
          m_pairStride(FFALIGN(4 * decoded->width, 64))
    {
        if (pass)
            for (Slot& slot : m_slots)
                slot.pixels.resize(size_t(4 * m_width));
        for (Slot& pair : m_pairs)
            pair.pixels.resize(size_t(2 * m_pairStride));
    }

    // Row r of the result; keep names a row not to evict. Null when a decoded row cannot be had.
    const uint8_t* resultRow(int r, int keep)
    {
        if (!m_pass)
            return inputRow(r, keep);
        for (Slot& slot : m_slots)
            if (slot.row == r)
                return slot.pixels.data();
        Slot& slot = m_slots[0].row == keep ? m_slots[1] : m_slots[0];
        if (m_decoded) {
            const uint8_t* in = inputRow(r, keep);
            if (!in)
                return nullptr;
            m_pass->pixels(in, m_width, slot.pixels.data());
        } else {
            m_pass->row(*m_input, r, slot.pixels.data());
        }
        slot.row = r;
        return slot.pixels.data();
    }

private:
    struct Slot {
        int row = -1;   // for a pair: its first row
        std::vector<uint8_t> pixels;
    };

    const uint8_t* inputRow(int r, int keep)
    {
        if (!m_decoded)
            return m_input->constScanLine(r);
        const int first = r & ~1;
        for (Slot& pair : m_pairs)
            if (pair.row == first)
                return pair.pixels.data() + (r - first) * m_pairStride;
        Slot& pair = m_pairs[0].row == (keep & ~1) ? m_pairs[1] : m_pairs[0];
        pair.row = -1;
        if (!m_converter->convert(m_decoded, first, pair.pixels.data(), m_pairStride))
            return nullptr;
        pair.row = first;
        return pair.pixels.data() + (r - first) * m_pairStride;
    }

    const CpuPass* m_pass;
    const QImage* m_input = nullptr;
    const AVFrame* m_decoded = nullptr;
    media::RowPairConverter* m_converter = nullptr;
    int m_width;
    int m_pairStride = 0;
    Slot m_slots[2];
    Slot m_pairs[2];
};

} // namespace

std::unique_ptr<CpuPass> makeCpuPass(const QString& shader, const UniformValues& u)
{
    if (shader == QLatin1String("colorinvert"))
        return std::make_unique<InvertPass>();
    if (shader == QLatin1String("luminance"))
        return std::make_unique<LuminancePass>();
    if (shader == QLatin1String("gamma"))
        return std::make_unique<GammaPass>(uniform(u, "gamma", 0, 1.0f));
    if (shader == QLatin1String("rgb"))
        return std::make_unique<RgbPass>(
            RgbSettings{uniform(u, "red", 0, 1.0f), uniform(u, "green", 0, 1.0f), uniform(u, "blue", 0, 1.0f)});
    if (shader == QLatin1String("sepia"))
        return std::make_unique<SepiaPass>(SepiaSettings{uniform(u, "intensity", 0, 1.0f)});
    if (shader == QLatin1String("monochrome"))
        return std::make_unique<MonochromePass>(MonochromeSettings{
            {uniform(u, "color", 0, 0.6f), uniform(u, "color", 1, 0.45f), uniform(u, "color", 2, 0.3f)},
            uniform(u, "intensity", 0, 1.0f)});
    if (shader == QLatin1String("boxblur")) {
        if (uniform(u, "direction", 1, 0.0f) != 0.0f)
            return std::make_unique<BoxVerticalPass>();
        return std::make_unique<BoxHorizontalPass>();
    }
    if (shader == QLatin1String("sketch"))
        return std::make_unique<SobelPass>(uniform(u, "edgeStrength", 0, 1.0f));
    return nullptr;
}

QImage renderCpuPass(const CpuPass& pass, const QImage& input, RowPool& pool, media::ImageBuffers& buffers)
{
    QImage output = buffers.take(input.width(), input.height());
    if (output.isNull())
        return {};
    uint8_t* bits = output.bits();
    const qsizetype stride = output.bytesPerLine();
    pool.run(input.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            pass.row(input, y, bits + y * stride);
    });
    return output;
}

namespace {
// The rows of a stretched result, made one after another by one thread from the rows it is given.
class StretchedRowMaker {
public:
    StretchedRowMaker(StretchRows& rows, int inputWidth, const StretchAxis& across, const StretchAxis& down)
        : m_rows(rows), m_down(down), m_stretcher(inputWidth, across, down)
    {
    }
    // False when a row of the input could not be had.
    bool make(int y, uint8_t* out)
    {
        const int r0 = m_down.first[size_t(y)], r1 = m_down.second[size_t(y)];
        const uint8_t* top = m_rows.resultRow(r0, r1);
        const uint8_t* bottom = top ? m_rows.resultRow(r1, r0) : nullptr;
        if (!bottom)
            return false;
        m_stretcher.make(top, bottom, y, out);
        return true;
    }

private:
    StretchRows& m_rows;
    const StretchAxis& m_down;
    RowStretcher m_stretcher;
};

// The stretched rows a pair at a time, written as the encoder's planes; each band's two RGBA rows
// stay in the thread's own memory. rowsOfBand makes a band's StretchRows.
template <typename RowsOfBand>
bool stretchToYuv420(QSize inputSize, AVFrame* yuv, media::YuvMatrix matrix, RowPool& pool, const RowsOfBand& rowsOfBand)
{
    const int width = yuv->width;
    const StretchAxis across = stretchAxis(inputSize.width(), width);
    const StretchAxis down = stretchAxis(inputSize.height(), yuv->height);
    const media::RgbaToYuv420Rows converter(matrix);
    std::atomic<bool> failed{false};
    pool.run(yuv->height / 2, [&](int begin, int end) {
        auto rows = rowsOfBand();
        StretchedRowMaker maker(*rows, inputSize.width(), across, down);
        std::vector<uint8_t> rgba(size_t(8 * width));
        uint8_t* top = rgba.data();
        uint8_t* bottom = top + 4 * width;
        for (int pair = begin; pair < end; ++pair) {
            const int y = 2 * pair;
            if (!maker.make(y, top) || !maker.make(y + 1, bottom)) {
                failed = true;
                return;
            }
            converter.convert(top, bottom, width, yuv->data[0] + ptrdiff_t(y) * yuv->linesize[0],
                              yuv->data[0] + ptrdiff_t(y + 1) * yuv->linesize[0],
                              yuv->data[1] + ptrdiff_t(pair) * yuv->linesize[1],
                              yuv->data[2] + ptrdiff_t(pair) * yuv->linesize[2]);
        }
    });
    return !failed;
}

bool fillsYuv420(const AVFrame* yuv)
{
    return yuv && yuv->format == AV_PIX_FMT_YUV420P && yuv->width > 0 && yuv->height > 0 && yuv->width % 2 == 0
        && yuv->height % 2 == 0;
}

} // namespace

void renderCpuPassStretched(const CpuPass* pass, const QImage& input, QSize outputSize, uint8_t* out,
                            qsizetype outStride, RowPool& pool)
{
    if (input.isNull() || outputSize.isEmpty())
        return;
    const StretchAxis across = stretchAxis(input.width(), outputSize.width());
    const StretchAxis down = stretchAxis(input.height(), outputSize.height());
    pool.run(outputSize.height(), [&](int begin, int end) {
        StretchRows rows(pass, input);
        StretchedRowMaker maker(rows, input.width(), across, down);
        for (int y = begin; y < end; ++y)
            maker.make(y, out + y * outStride);
    });
}

bool renderCpuPassStretchedToYuv420(const CpuPass* pass, const QImage& input, AVFrame* yuv, media::YuvMatrix matrix,
                                    RowPool& pool)
{
    if (input.isNull() || !fillsYuv420(yuv))
        return false;
    return stretchToYuv420(input.size(), yuv, matrix, pool, [&] { return std::make_unique<StretchRows>(pass, input); });
}

bool renderDecodedStretchedToYuv420(const CpuPass* pass, const AVFrame* decoded, AVFrame* yuv, media::YuvMatrix matrix,
                                    RowPool& pool)
{
    if ((pass && !pass->perPixel()) || !media::RowPairConverter::converts(decoded) || !fillsYuv420(yuv))
        return false;
    return stretchToYuv420(QSize(decoded->width, decoded->height), yuv, matrix, pool, [&] {
        // The pool's threads live as long as the pool: each keeps its converter from frame to frame.
        thread_local media::RowPairConverter converter;
        return std::make_unique<StretchRows>(pass, decoded, converter);
    });
}

QImage renderCpuPassStretched(const CpuPass* pass, const QImage& input, QSize outputSize, RowPool& pool,
                              media::ImageBuffers& buffers)
{
    QImage output = buffers.take(outputSize.width(), outputSize.height());
    if (output.isNull())
        return {};
    renderCpuPassStretched(pass, input, outputSize, output.bits(), output.bytesPerLine(), pool);
    return output;
}

} // namespace platform::gpu
