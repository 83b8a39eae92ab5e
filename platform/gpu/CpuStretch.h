#pragma once
// The stretch the shaders draw (stretch.glsl), on the CPU, over RGBA8 rows: bilinear between
// pixel centres, the edge pixels repeated, mixed down first and then across in single precision,
// each channel rounded to 8 bits at the end.
//
// Where every weight of both axes is a multiple of 1/128 (1920 x 1080 to 1280 x 720 weighs by
// quarters, halving by halves, a third of the size by none), every one of those single-precision
// sums is exact, and 16-bit integer arithmetic gives the very same bytes in a little over half the
// time: RowStretcher takes it there by itself.

#include <cstdint>
#include <vector>

namespace platform::gpu {

// Where a stretch over one axis reads: for each output position, the two input positions it
// weighs (clamped to the picture) and the weight of the second.
struct StretchAxis {
    std::vector<int> first, second;
    std::vector<float> weight;
};
StretchAxis stretchAxis(int inputLength, int outputLength);

// Makes the output rows of one stretch from the input rows it weighs. The axes must outlive it.
// Not thread-safe: one per thread (it keeps a row of its own).
class RowStretcher {
public:
    RowStretcher(int inputWidth, const StretchAxis& across, const StretchAxis& down);
    // Output row y (across.first.size() pixels) from input rows down.first[y] (top) and
    // down.second[y] (bottom).
    void make(const uint8_t* top, const uint8_t* bottom, int y, uint8_t* out);
    // True when the integer arithmetic is taken.
    bool exact16() const { return m_exact16; }

private:
    const StretchAxis& m_across;
    const StretchAxis& m_down;
    const int m_inputBytes;
    const bool m_exact16;
    std::vector<float> m_mixed;          // the row mixed down, single precision
    std::vector<int16_t> m_mixed16;      // or in 128ths
    std::vector<int32_t> m_acrossPairs;  // across weights in 128ths: (128 - w) | w << 16
};

} // namespace platform::gpu
