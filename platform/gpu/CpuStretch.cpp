#include "platform/gpu/CpuStretch.h"

#include "platform/media/ProcessorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::gpu {

namespace {

constexpr float kSteps = 128.0f;   // the integer arithmetic's unit of weight: 1/128

bool inWholeSteps(const std::vector<float>& weights)
{
    return std::all_of(weights.begin(), weights.end(), [](float w) {
        const float scaled = w * kSteps;   // exact: a power of two
        return scaled == std::floor(scaled);
    });
}

// Two rows of n bytes mixed by the weight down...
VELMORA_PROCESSOR_CLONES
void mixRows(const uint8_t* __restrict top, const uint8_t* __restrict bottom, float weight, float* __restrict out, int n)
{
    for (int j = 0; j < n; ++j) {
        const float t = float(int(top[j])), b = float(int(bottom[j]));
        out[j] = t + (b - t) * weight;
    }
}

// ...then each output pixel of the row mixed from its two columns, rounded to 8 bits. A pixel's
// four channels are one SSE vector (the two columns differ from pixel to pixel, which keeps a
// compiler's own vectorizing to slow gathers).
void mixAcross(const float* __restrict row, const int* __restrict first, const int* __restrict second,
               const float* __restrict weight, uint8_t* __restrict out, int width)
{
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f);
    for (int x = 0; x < width; ++x) {
        const __m128 a = _mm_loadu_ps(row + 4 * first[x]);
        const __m128 b = _mm_loadu_ps(row + 4 * second[x]);
        const __m128 mixed = _mm_add_ps(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(weight[x]))), half);
        __m128i whole = _mm_cvttps_epi32(mixed);
        whole = _mm_packs_epi32(whole, whole);
        whole = _mm_packus_epi16(whole, whole);
        const int pixel = _mm_cvtsi128_si32(whole);
        std::memcpy(out + 4 * x, &pixel, 4);
    }
#else
    for (int x = 0; x < width; ++x) {
        const float* a = row + 4 * first[x];
        const float* b = row + 4 * second[x];
        const float w = weight[x];
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = uint8_t(int(a[c] + (b[c] - a[c]) * w + 0.5f));
    }
#endif
}

// The same two steps in 128ths. Down: t (128 - w) + b w is 128 times the single-precision
// t + (b - t) w/128, at most 255 x 128, which fits a 16-bit lane.
VELMORA_PROCESSOR_CLONES
void mixRows16(const uint8_t* __restrict top, const uint8_t* __restrict bottom, int weight, int16_t* __restrict out, int n)
{
    const int keep = int(kSteps) - weight;
    for (int j = 0; j < n; ++j)
        out[j] = int16_t(top[j] * keep + bottom[j] * weight);
}

// Across: a (128 - w) + b w is 128 x 128 times the mixed value, and rounding it is adding half of
// that and shifting, as the single-precision path adds 0.5 and truncates. pairs[x] holds both
// weights of column x, so that one multiply-add makes a pixel's four sums.
void mixAcross16(const int16_t* __restrict row, const int* __restrict first, const int* __restrict second,
                 const int32_t* __restrict pairs, uint8_t* __restrict out, int width)
{
    constexpr int kShift = 14, kHalf = 1 << (kShift - 1);
    int x = 0;
#if defined(__SSE2__)
    const __m128i half = _mm_set1_epi32(kHalf);
    auto pixel = [&](int at) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * first[at]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * second[at]));
        const __m128i sums = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi32(pairs[at]));
        return _mm_srai_epi32(_mm_add_epi32(sums, half), kShift);
    };
    for (; x + 2 <= width; x += 2) {
        const __m128i both = _mm_packs_epi32(pixel(x), pixel(x + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(both, both));
    }
#endif
    for (; x < width; ++x) {
        const int16_t* a = row + 4 * first[x];
        const int16_t* b = row + 4 * second[x];
        const int keep = pairs[x] & 0xFFFF, weight = pairs[x] >> 16;
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = uint8_t((a[c] * keep + b[c] * weight + kHalf) >> kShift);
    }
}

} // namespace

StretchAxis stretchAxis(int inputLength, int outputLength)
{
    StretchAxis axis;
    const float scale = float(inputLength) / float(outputLength);
    for (int o = 0; o < outputLength; ++o) {
        const float position = (float(o) + 0.5f) * scale - 0.5f;
        const float base = std::floor(position);
        axis.first.push_back(std::clamp(int(base), 0, inputLength - 1));
        axis.second.push_back(std::clamp(int(base) + 1, 0, inputLength - 1));
        axis.weight.push_back(position - base);
    }
    return axis;
}

RowStretcher::RowStretcher(int inputWidth, const StretchAxis& across, const StretchAxis& down)
    : m_across(across), m_down(down), m_inputBytes(4 * inputWidth),
      m_exact16(inWholeSteps(across.weight) && inWholeSteps(down.weight))
{
    if (!m_exact16) {
        m_mixed.resize(size_t(m_inputBytes));
        return;
    }
    m_mixed16.resize(size_t(m_inputBytes));
    for (const float w : across.weight) {
        const auto steps = int32_t(w * kSteps);
        m_acrossPairs.push_back((int32_t(kSteps) - steps) | steps << 16);
    }
}

void RowStretcher::make(const uint8_t* top, const uint8_t* bottom, int y, uint8_t* out)
{
    const float weight = m_down.weight[size_t(y)];
    const int width = int(m_across.first.size());
    if (m_exact16) {
        mixRows16(top, bottom, int(weight * kSteps), m_mixed16.data(), m_inputBytes);
        mixAcross16(m_mixed16.data(), m_across.first.data(), m_across.second.data(), m_acrossPairs.data(), out, width);
        return;
    }
    mixRows(top, bottom, weight, m_mixed.data(), m_inputBytes);
    mixAcross(m_mixed.data(), m_across.first.data(), m_across.second.data(), m_across.weight.data(), out, width);
}

} // namespace platform::gpu
