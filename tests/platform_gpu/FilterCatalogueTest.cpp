// The catalogue: its ten titles and entries, and what each entry does to a picture.

#include "GpuTestSupport.h"

#include "engine/FilterCatalogue.h"
#include "platform/gpu/BoxBlurFilter.h"
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/ImageInput.h"
#include "platform/gpu/MonochromeFilter.h"
#include "platform/gpu/SketchFilter.h"

#include <gtest/gtest.h>

using namespace platform::gpu;

namespace {

// Sends one picture through the stage and returns the centre pixel of the captured result. For a
// uniform picture, that pixel is the stage's output for that colour.
QColor throughEntry(FilterStage& stage, const QImage& picture)
{
    ImageInput input(gputest::queue());
    FrameCapture capture(gputest::queue());
    input.addTarget(&stage);
    stage.addTarget(&capture);
    input.processImage(picture);
    // The stage's targets are removed before input and capture are destroyed, so the stage is left
    // holding none of them.
    stage.removeAllTargets();
    const QImage out = capture.lastImage();
    return out.pixelColor(out.width() / 2, out.height() / 2);
}

// Allows one 8-bit step per channel for the rounding of a stored pass.
void expectNear(QColor actual, int r, int g, int b)
{
    EXPECT_NEAR(actual.red(), r, 1);
    EXPECT_NEAR(actual.green(), g, 1);
    EXPECT_NEAR(actual.blue(), b, 1);
}

} // namespace

TEST(FilterCatalogue, tenTitlesInIndexOrder)
{
    // Titles repeat: index 7 and index 9 are both 单色.
    EXPECT_EQ(FilterCatalogue::effectsTitle(),
              QStringList({"原图", "伽马线", "反色", "褐色怀旧", "灰度", "色彩直方图", "RGB", "单色", "漫画反色", "单色"}));
}

TEST(FilterCatalogue, entriesAreThePlaceholderAndNineSeparateStages)
{
    const auto entries = FilterCatalogue::getGPUFilterArray(gputest::queue());
    ASSERT_EQ(entries.size(), 10u);
    const auto* placeholder = std::get_if<QVariantMap>(&entries[0]);
    ASSERT_NE(placeholder, nullptr);
    // Entry 0 is only a map with an empty filter and the 原图 name, so stageOf gives null for it.
    EXPECT_EQ(*placeholder, (QVariantMap{{"filter", QString("")}, {"name", QString("原图")}}));
    EXPECT_EQ(FilterCatalogue::stageOf(entries[0]), nullptr);
    for (size_t i = 1; i < 10; ++i)
        ASSERT_NE(FilterCatalogue::stageOf(entries[i]), nullptr) << i;
    EXPECT_NE(dynamic_cast<SketchFilter*>(FilterCatalogue::stageOf(entries[5]).get()), nullptr);
    EXPECT_NE(dynamic_cast<BoxBlurFilter*>(FilterCatalogue::stageOf(entries[8]).get()), nullptr);
    // The two entries titled 单色 are distinct stage objects.
    EXPECT_NE(FilterCatalogue::stageOf(entries[7]), FilterCatalogue::stageOf(entries[9]));

    // Every call makes new stage objects.
    const auto again = FilterCatalogue::getGPUFilterArray(gputest::queue());
    // Two calls share no stage, so settings changed on one list's stages cannot reach another's.
    EXPECT_NE(FilterCatalogue::stageOf(again[1]), FilterCatalogue::stageOf(entries[1]));
}

TEST(FilterCatalogue, eachEntryCarriesItsSettings)
{
    const auto entries = FilterCatalogue::getGPUFilterArray(gputest::queue());
    auto stage = [&](int i) { return FilterCatalogue::stageOf(entries[size_t(i)]); };
    const QSize size(16, 16);
    const QImage white = gputest::filled(size, Qt::white);
    const QImage midGrey = gputest::filled(size, QColor(128, 128, 128));

    // (128/255)^1.5 ≈ 0.3536, and 0.3536 × 255 ≈ 90.
    expectNear(throughEntry(*stage(1), midGrey), 90, 90, 90);                            // 0.353553
    // Each channel becomes 255 minus itself: 51, 102, 153 give 204, 153, 102.
    expectNear(throughEntry(*stage(2), gputest::filled(size, QColor(51, 102, 153))), 204, 153, 102);
    expectNear(throughEntry(*stage(3), white), 255, 255, 204);
    // Red alone counts only through its weight: 0.2125 × 255 ≈ 54.
    expectNear(throughEntry(*stage(4), gputest::filled(size, Qt::red)), 54, 54, 54);       // 0.2125
    // A uniform picture has no edges, so the sketch turns it white whatever its colour.
    expectNear(throughEntry(*stage(5), gputest::filled(size, Qt::darkCyan)), 255, 255, 255);
    expectNear(throughEntry(*stage(6), white), 204, 77, 128);
    // Luminance 0.502 lies just above 0.5, so the output is about the tint itself. For green: 1 −
    // 2 × 0.498 × 0.5 ≈ 0.502, which stores as 128.
    expectNear(throughEntry(*stage(7), midGrey), 77, 128, 204);                          // (0.3, 0.5, 0.8)
    // darkCyan is 0, 128, 128, and a blur of a uniform picture returns the same colour.
    expectNear(throughEntry(*stage(8), gputest::filled(size, Qt::darkCyan)), 0, 128, 128); // no inversion
    // The default tint 0.6, 0.45, 0.3 gives 153, 115, 77.
    expectNear(throughEntry(*stage(9), midGrey), 153, 115, 77);                          // (0.6, 0.45, 0.3)
}
