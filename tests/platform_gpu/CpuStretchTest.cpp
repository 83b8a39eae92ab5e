// The CPU stretch against the formula it draws, worked out here pixel by pixel in single
// precision: down first, then across, then rounded. Where every weight is in 128ths (the usual
// 1080p to 720p export among them) the integer arithmetic must give those very bytes; elsewhere
// the single-precision path runs, vectorized, within one step of it.

#include "platform/gpu/CpuStretch.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using platform::gpu::RowStretcher;
using platform::gpu::StretchAxis;
using platform::gpu::stretchAxis;

namespace {

// RGBA rows of random bytes, with the extremes 0 and 255 on every third row.
std::vector<uint8_t> noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<uint8_t> bytes(size_t(4 * size.width() * size.height()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto value = uint8_t(random.bounded(256));
        const bool extreme = (i / size_t(4 * size.width())) % 3 == 2;
        bytes[i] = extreme ? (value < 128 ? 0 : 255) : value;
    }
    return bytes;
}

uint8_t byFormula(const std::vector<uint8_t>& in, int width, const StretchAxis& across, const StretchAxis& down, int x,
                  int y, int c)
{
    auto at = [&](int row, int column) { return float(in[size_t(4 * (row * width + column) + c)]); };
    auto mixedDown = [&](int column) {
        const float t = at(down.first[size_t(y)], column), b = at(down.second[size_t(y)], column);
        return t + (b - t) * down.weight[size_t(y)];
    };
    const float a = mixedDown(across.first[size_t(x)]), b = mixedDown(across.second[size_t(x)]);
    return uint8_t(int(a + (b - a) * across.weight[size_t(x)] + 0.5f));
}

} // namespace

TEST(CpuStretch, givesTheFormulasBytes)
{
    struct Case {
        QSize from, to;
        bool exact16;
    };
    const Case cases[] = {
        {{48, 27}, {32, 18}, true},    // two thirds, as 1920 x 1080 to 1280 x 720: quarters
        {{30, 12}, {10, 4}, true},     // a third: no weights at all
        {{9, 6}, {3, 2}, true},        // an odd width: the last pixel alone
        {{40, 40}, {20, 20}, true},    // halves
        {{16, 10}, {32, 20}, true},    // doubled: quarters
        {{1, 1}, {2, 2}, true},        // one pixel everywhere
        {{48, 27}, {35, 18}, false},   // across in 35ths
        {{37, 23}, {64, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to " << c.to.width() << "x"
                                        << c.to.height());
        const std::vector<uint8_t> in = noise(c.from, quint32(c.from.width() * 100 + c.to.width()));
        const StretchAxis across = stretchAxis(c.from.width(), c.to.width());
        const StretchAxis down = stretchAxis(c.from.height(), c.to.height());
        RowStretcher stretcher(c.from.width(), across, down);
        EXPECT_EQ(stretcher.exact16(), c.exact16);
        std::vector<uint8_t> row(size_t(4 * c.to.width()));
        int most = 0;
        for (int y = 0; y < c.to.height(); ++y) {
            stretcher.make(in.data() + 4 * c.from.width() * down.first[size_t(y)],
                           in.data() + 4 * c.from.width() * down.second[size_t(y)], y, row.data());
            for (int x = 0; x < c.to.width(); ++x)
                for (int ch = 0; ch < 4; ++ch)
                    most = std::max(most, std::abs(int(row[size_t(4 * x + ch)])
                                                   - int(byFormula(in, c.from.width(), across, down, x, y, ch))));
        }
        EXPECT_LE(most, c.exact16 ? 0 : 1);
    }
}
