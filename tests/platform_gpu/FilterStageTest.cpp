// Every filter stage, on each backend (through real OpenGL, and on the CPU), pixel by pixel against
// its formula computed here (with the 8-bit storage of each pass), within one 8-bit step.

#include "GpuTestSupport.h"

#include "platform/gpu/BoxBlurFilter.h"
#include "platform/gpu/ColorInvertFilter.h"
#include "platform/gpu/CpuPasses.h"
#include "platform/gpu/FrameCapture.h"
#include "platform/gpu/FrameUpload.h"
#include "platform/gpu/GammaFilter.h"
#include "platform/gpu/GrayscaleFilter.h"
#include "platform/gpu/ImageInput.h"
#include "platform/gpu/MonochromeFilter.h"
#include "platform/gpu/RGBFilter.h"
#include "platform/gpu/RowPool.h"
#include "platform/gpu/SepiaFilter.h"
#include "platform/gpu/SketchFilter.h"
#include "platform/media/RgbaToYuv.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

using namespace platform::gpu;

namespace {

using Rgba = std::array<float, 4>;   // 0..1
using PixelFormula = std::function<Rgba(const Rgba&)>;

constexpr float kWr = 0.2125f, kWg = 0.7154f, kWb = 0.0721f;

Rgba pixel(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + 4 * x;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

int store8(float v)
{
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The picture as stored after a pass: every channel clamped and rounded to 8 bits.
QImage applyPerPixel(const QImage& in, const PixelFormula& formula)
{
    QImage out(in.size(), QImage::Format_RGBA8888);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const Rgba o = formula(pixel(in, x, y));
            uchar* p = out.scanLine(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                p[c] = uchar(store8(o[size_t(c)]));
        }
    return out;
}

QImage noise(QSize size, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            uchar* p = image.scanLine(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                p[c] = uchar(random.bounded(256));
        }
    return image;
}

// Runs one picture through the stage and reads the output back.
QImage runStage(ImageOutput& stage, ImageConsumer& stageInput, const QImage& picture)
{
    ImageInput input(stage.queue());
    FrameCapture capture(stage.queue());
    input.addTarget(&stageInput);
    stage.addTarget(&capture);
    EXPECT_TRUE(input.processImage(picture));
    stage.removeAllTargets();
    return capture.lastImage();
}

template <typename Stage>
QImage runStage(Stage& stage, const QImage& picture)
{
    return runStage(stage, stage, picture);
}

// Largest difference, in 8-bit steps, between two pictures of the same size.
int maxDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return worst;
}

Rgba centre(const QImage& image)
{
    return pixel(image, image.width() / 2, image.height() / 2);
}

void expectColour(const Rgba& actual, const Rgba& expected)
{
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], 1.0 / 255 + 1e-6) << "channel " << c;
}

float luminance(const Rgba& p)
{
    return kWr * p[0] + kWg * p[1] + kWb * p[2];
}

Rgba monochrome(const Rgba& p, const std::array<float, 3>& tint, float intensity)
{
    const float y = luminance(p);
    Rgba out = p;
    for (size_t k = 0; k < 3; ++k) {
        const float o = y < 0.5f ? 2 * y * tint[k] : 1 - 2 * (1 - y) * (1 - tint[k]);
        out[k] = p[k] + (o - p[k]) * intensity;
    }
    return out;
}

// A target that takes its frames stretched to a size, as the movie writer does, and keeps the last.
class StretchedCapture final : public ImageConsumer {
public:
    StretchedCapture(ProcessingQueue& queue, QSize size) : m_queue(queue), m_size(size) {}
    ~StretchedCapture() override { detachFromAllOutputs(); }
    QSize stretchedFrameSize(QSize) const override { return m_size; }
    void newFrame(const GpuFramePtr& frame) override
    {
        const QImage image = readFrame(m_queue, *frame);
        std::lock_guard lock(m_mutex);
        m_last = image;
    }
    void endProcessing() override {}
    QImage last() const
    {
        std::lock_guard lock(m_mutex);
        return m_last;
    }

private:
    ProcessingQueue& m_queue;
    const QSize m_size;
    mutable std::mutex m_mutex;
    QImage m_last;
};

// The picture stretched over size: bilinear between pixel centres, edge pixels repeated.
QImage stretched(const QImage& in, QSize size)
{
    QImage out(size, QImage::Format_RGBA8888);
    const float sx = float(in.width()) / float(size.width()), sy = float(in.height()) / float(size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const float u = (float(x) + 0.5f) * sx - 0.5f, v = (float(y) + 0.5f) * sy - 0.5f;
            const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
            const float fx = u - float(x0), fy = v - float(y0);
            auto at = [&](int px, int py, int c) {
                const uchar* row = in.constScanLine(std::clamp(py, 0, in.height() - 1));
                return float(row[4 * std::clamp(px, 0, in.width() - 1) + c]);
            };
            for (int c = 0; c < 4; ++c) {
                const float top = at(x0, y0, c) + (at(x0 + 1, y0, c) - at(x0, y0, c)) * fx;
                const float bottom = at(x0, y0 + 1, c) + (at(x0 + 1, y0 + 1, c) - at(x0, y0 + 1, c)) * fx;
                out.scanLine(y)[4 * x + c] = uchar(std::lround(top + (bottom - top) * fy));
            }
        }
    return out;
}

// Each test runs on both backends.
class FilterStageOn : public testing::TestWithParam<FilterBackend> {
protected:
    ProcessingQueue& queue() const { return gputest::queueOn(GetParam()); }
    bool onCpu() const { return GetParam() == FilterBackend::Cpu; }
};

std::string backendName(const testing::TestParamInfo<FilterBackend>& info)
{
    return info.param == FilterBackend::Cpu ? "cpu" : "gpu";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, FilterStageOn, testing::Values(FilterBackend::Gpu, FilterBackend::Cpu), backendName);

// A stage whose targets all take their frames stretched draws its last pass at their size where
// it can: the pixels are those of its full-size result stretched (within one 8-bit step), down
// and up, edges included.
TEST_P(FilterStageOn, stretchingTargetsGetTheStretchedFullSizeResult)
{
    auto& q = queue();
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<FilterStage>()>>> stages = {
        {"gamma", [&] { auto s = std::make_unique<GammaFilter>(q); s->setGamma(1.5f); return s; }},
        {"colour invert", [&] { return std::make_unique<ColorInvertFilter>(q); }},
        {"sepia", [&] { return std::make_unique<SepiaFilter>(q); }},
        {"grayscale", [&] { return std::make_unique<GrayscaleFilter>(q); }},
        {"rgb gains", [&] { auto s = std::make_unique<RGBFilter>(q); s->setRed(0.8); s->setGreen(0.3); return s; }},
        {"monochrome",
         [&] { auto s = std::make_unique<MonochromeFilter>(q); s->setColor(0.3f, 0.5f, 0.8f); return s; }},
        {"box blur", [&] { return std::make_unique<BoxBlurFilter>(q); }},
        {"sketch (its last pass reads neighbours: drawn full size on the GPU)", [&] { return std::make_unique<SketchFilter>(q); }},
    };
    const QImage picture = noise(QSize(48, 27), 11);
    for (const auto& [name, make] : stages) {
        for (const QSize size : {QSize(32, 18), QSize(70, 40)}) {
            SCOPED_TRACE(testing::Message() << name << " to " << size.width() << "x" << size.height());
            auto stage = make();
            const QImage full = runStage(*stage, *stage, picture);
            ImageInput input(q);
            StretchedCapture capture(q, size);
            input.addTarget(stage.get());
            stage->addTarget(&capture);
            ASSERT_TRUE(input.processImage(picture));
            stage->removeAllTargets();
            const QImage out = capture.last();
            // On the CPU every pass is drawn stretched.
            const bool fullSize = QByteArray(name).startsWith("sketch") && !onCpu();
            ASSERT_EQ(out.size(), fullSize ? picture.size() : size);
            EXPECT_LE(maxDifference(fullSize ? stretched(out, size) : out, stretched(full, size)), 1);
        }
    }
}

// With a target that takes frames as they are, every target gets the full-size result.
TEST_P(FilterStageOn, aTargetWithoutStretchGetsTheFullSizeResult)
{
    auto& q = queue();
    ColorInvertFilter invert(q);
    ImageInput input(q);
    StretchedCapture stretching(q, QSize(8, 8));
    FrameCapture plain(q);
    input.addTarget(&invert);
    invert.addTarget(&stretching);
    invert.addTarget(&plain);
    ASSERT_TRUE(input.processImage(gputest::filled(QSize(33, 7), Qt::blue)));
    EXPECT_EQ(plain.lastImage().size(), QSize(33, 7));
    EXPECT_EQ(stretching.last().size(), QSize(33, 7));
}

// A view (a target that draws any size) beside a stretching target gets the stretched frames, which
// keep the picture's shape; alone, it gets the full-size result.
TEST_P(FilterStageOn, aViewBesideAStretchingTargetSharesItsStretchedFrames)
{
    struct View final : ImageConsumer {
        ~View() override { detachFromAllOutputs(); }
        void newFrame(const GpuFramePtr& frame) override { size = frame->size; shown = frame->shownSize(); }
        bool takesAnyFrameSize() const override { return true; }
        void endProcessing() override {}
        QSize size, shown;
    };
    auto& q = queue();
    for (const bool withWriter : {true, false}) {
        SCOPED_TRACE(withWriter ? "beside a stretching target" : "alone");
        BoxBlurFilter blur(q);
        ImageInput input(q);
        StretchedCapture writer(q, QSize(32, 18));
        View view;
        input.addTarget(&blur);
        blur.addTarget(&view);
        if (withWriter)
            blur.addTarget(&writer);
        ASSERT_TRUE(input.processImage(noise(QSize(40, 30), 3)));
        blur.removeAllTargets();
        EXPECT_EQ(view.size, withWriter ? QSize(32, 18) : QSize(40, 30));
        EXPECT_EQ(view.shown, QSize(40, 30));
    }
}

// The one-pass stages, on noise, with the settings the catalogue gives them.
TEST_P(FilterStageOn, onePassStagesFollowTheirFormulas)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FilterStage>()> make;
        PixelFormula formula;
    };
    auto& q = queue();
    const std::vector<Case> cases = {
        {"gamma 1.5",
         [&] { auto s = std::make_unique<GammaFilter>(q); s->setGamma(1.5f); return s; },
         [](const Rgba& p) { return Rgba{std::pow(p[0], 1.5f), std::pow(p[1], 1.5f), std::pow(p[2], 1.5f), p[3]}; }},
        {"colour invert", [&] { return std::make_unique<ColorInvertFilter>(q); },
         [](const Rgba& p) { return Rgba{1 - p[0], 1 - p[1], 1 - p[2], p[3]}; }},
        {"sepia", [&] { return std::make_unique<SepiaFilter>(q); },
         [](const Rgba& p) {
             return Rgba{0.3588f * p[0] + 0.7044f * p[1] + 0.1368f * p[2],
                         0.2990f * p[0] + 0.5870f * p[1] + 0.1140f * p[2],
                         0.2392f * p[0] + 0.4696f * p[1] + 0.0912f * p[2], p[3]};
         }},
        {"grayscale", [&] { return std::make_unique<GrayscaleFilter>(q); },
         [](const Rgba& p) { const float y = luminance(p); return Rgba{y, y, y, p[3]}; }},
        {"rgb gains",
         [&] { auto s = std::make_unique<RGBFilter>(q); s->setRed(0.8); s->setGreen(0.3); s->setBlue(0.5); return s; },
         [](const Rgba& p) { return Rgba{p[0] * 0.8f, p[1] * 0.3f, p[2] * 0.5f, p[3]}; }},
        {"monochrome tint",
         [&] { auto s = std::make_unique<MonochromeFilter>(q); s->setColor(0.3f, 0.5f, 0.8f); return s; },
         [](const Rgba& p) { return monochrome(p, {0.3f, 0.5f, 0.8f}, 1.0f); }},
        {"monochrome default tint", [&] { return std::make_unique<MonochromeFilter>(q); },
         [](const Rgba& p) { return monochrome(p, {0.6f, 0.45f, 0.3f}, 1.0f); }},
    };
    const QImage picture = noise(QSize(37, 23), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = c.make();
        const QImage out = runStage(*stage, *stage, picture);
        EXPECT_LE(maxDifference(out, applyPerPixel(picture, c.formula)), 1);
    }
}

// The values the catalogue's users see for its documented cases.
TEST_P(FilterStageOn, documentedValues)
{
    auto& q = queue();
    const QSize size(8, 8);

    GammaFilter gamma(q);
    gamma.setGamma(1.5f);
    // 0.5 cannot be stored in 8 bits; 128/255 must land within a step of 0.353553.
    expectColour(centre(runStage(gamma, gputest::filled(size, QColor(128, 128, 128)))),
                 {0.353553f, 0.353553f, 0.353553f, 1});

    ColorInvertFilter invert(q);
    expectColour(centre(runStage(invert, gputest::filled(size, QColor(51, 102, 153)))), {0.8f, 0.6f, 0.4f, 1});

    RGBFilter rgb(q);
    rgb.setRed(0.8);
    rgb.setGreen(0.3);
    rgb.setBlue(0.5);
    expectColour(centre(runStage(rgb, gputest::filled(size, Qt::white))), {0.8f, 0.3f, 0.5f, 1});

    SepiaFilter sepia(q);   // red 1.2 is clamped to 1
    expectColour(centre(runStage(sepia, gputest::filled(size, Qt::white))), {1.0f, 1.0f, 0.8f, 1});

    GrayscaleFilter gray(q);
    expectColour(centre(runStage(gray, gputest::filled(size, Qt::red))), {0.2125f, 0.2125f, 0.2125f, 1});

    MonochromeFilter tinted(q);
    tinted.setColor(0.3f, 0.5f, 0.8f);
    MonochromeFilter plain(q);
    const QImage midGrey = gputest::filled(size, QColor(128, 128, 128));   // luminance 0.502
    expectColour(centre(runStage(tinted, midGrey)), {0.3f, 0.5f, 0.8f, 1});
    expectColour(centre(runStage(plain, midGrey)), {0.6f, 0.45f, 0.3f, 1});
    for (MonochromeFilter* stage : {&tinted, &plain}) {
        expectColour(centre(runStage(*stage, gputest::filled(size, Qt::black))), {0, 0, 0, 1});
        expectColour(centre(runStage(*stage, gputest::filled(size, Qt::white))), {1, 1, 1, 1});
    }
}

namespace {

// One pass of the box blur on the CPU: the kernel's reads at +-1.5 and +-3.5 are pixel-pair means;
// the edge pixels repeat beyond the border.
QImage blurPass(const QImage& in, int dx, int dy)
{
    QImage out(in.size(), QImage::Format_RGBA8888);
    const int w = in.width(), h = in.height();
    auto at = [&](int x, int y, int k, int c) {
        const int px = std::clamp(x + dx * k, 0, w - 1), py = std::clamp(y + dy * k, 0, h - 1);
        return in.constScanLine(py)[4 * px + c] / 255.0f;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const float near = (at(x, y, 1, c) + at(x, y, 2, c)) * 0.5f + (at(x, y, -1, c) + at(x, y, -2, c)) * 0.5f;
                const float far = (at(x, y, 3, c) + at(x, y, 4, c)) * 0.5f + (at(x, y, -3, c) + at(x, y, -4, c)) * 0.5f;
                out.scanLine(y)[4 * x + c] = uchar(store8(0.111111f * at(x, y, 0, c) + 0.222222f * (near + far)));
            }
    return out;
}

QImage sketchReference(const QImage& in)
{
    const QImage lum = applyPerPixel(in, [](const Rgba& p) { const float y = luminance(p); return Rgba{y, y, y, p[3]}; });
    const int w = in.width(), h = in.height();
    auto at = [&](int x, int y) {
        return lum.constScanLine(std::clamp(y, 0, h - 1))[4 * std::clamp(x, 0, w - 1)] / 255.0f;
    };
    QImage out(in.size(), QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float hEdge = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1))
                - (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const float vEdge = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1))
                - (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const int v = store8(1 - std::sqrt(hEdge * hEdge + vEdge * vEdge));
            uchar* p = out.scanLine(y) + 4 * x;
            p[0] = p[1] = p[2] = uchar(v);
            p[3] = 255;
        }
    return out;
}

} // namespace

TEST_P(FilterStageOn, boxBlurAveragesNineByNineWithEdgesRepeated)
{
    BoxBlurFilter blur(queue());
    // Every pixel of a 21 x 13 picture sits near an edge or a corner for the radius of 4.
    const QImage picture = noise(QSize(21, 13), 11);
    const QImage expected = blurPass(blurPass(picture, 0, 1), 1, 0);
    EXPECT_LE(maxDifference(runStage(blur, picture), expected), 1);

    // A single bright column at the left border spreads as if repeated outward: pixel 0 averages
    // five copies of it (itself and the four repeats) with four dark pixels.
    QImage column = gputest::filled(QSize(16, 16), Qt::black);
    for (int y = 0; y < 16; ++y)
        column.setPixelColor(0, y, Qt::white);
    const QImage spread = runStage(blur, column);
    EXPECT_NEAR(pixel(spread, 0, 8)[0], 5.0f / 9, 1.0 / 255 + 1e-6);
    EXPECT_NEAR(pixel(spread, 4, 8)[0], 1.0f / 9, 1.0 / 255 + 1e-6);
    EXPECT_EQ(pixel(spread, 5, 8)[0], 0.0f);

    const QImage uniform = gputest::filled(QSize(24, 18), QColor(90, 160, 30, 200));
    EXPECT_LE(maxDifference(runStage(blur, uniform), uniform), 1);
}

TEST_P(FilterStageOn, sketchFollowsTheSobelFormula)
{
    SketchFilter sketch(queue());
    const QImage picture = noise(QSize(19, 14), 3);
    EXPECT_LE(maxDifference(runStage(sketch, picture), sketchReference(picture)), 1);

    // A uniform area turns white with alpha 1, whatever its colour and alpha.
    const QImage uniform = runStage(sketch, gputest::filled(QSize(12, 12), QColor(200, 10, 70, 128)));
    EXPECT_LE(maxDifference(uniform, gputest::filled(QSize(12, 12), Qt::white)), 0);
}

TEST_P(FilterStageOn, outputKeepsTheFrameSizeAndTime)
{
    GammaFilter gamma(queue());
    ImageInput input(queue());
    FrameCapture capture(queue());
    input.addTarget(&gamma);
    gamma.addTarget(&capture);
    const auto time = platform::media::MediaTime::make(1001, 30000);
    ASSERT_TRUE(input.processImage(gputest::filled(QSize(33, 7), Qt::blue), time));
    EXPECT_EQ(capture.lastImage().size(), QSize(33, 7));
    EXPECT_EQ(capture.lastTime(), time);
}

namespace {

// A target that keeps the frames it gets, as a writer's queue of frames to encode does.
class KeepingTarget final : public ImageConsumer {
public:
    ~KeepingTarget() override { detachFromAllOutputs(); }
    void newFrame(const GpuFramePtr& frame) override
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(frame);
    }
    void endProcessing() override {}
    void keepOnly(size_t count)
    {
        std::lock_guard lock(m_mutex);
        m_frames.erase(m_frames.begin(), m_frames.end() - std::ptrdiff_t(std::min(count, m_frames.size())));
    }

private:
    std::mutex m_mutex;
    std::vector<GpuFramePtr> m_frames;
};

} // namespace

// A stage outlives its runs (the catalogue keeps it): each run's end gives back the pictures its
// busiest moment held, the second time as the first (whose end alone is passed on), and a frame
// still out keeps only its own buffer.
TEST(FilterStageBuffers, eachEndOfProcessingGivesBackWhatTheRunHeld)
{
    ProcessingQueue& cpu = gputest::queueOn(FilterBackend::Cpu);
    SketchFilter sketch(cpu);   // two passes: an intermediate picture besides the output
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ImageInput input(cpu);
        KeepingTarget kept;
        input.addTarget(&sketch);
        sketch.addTarget(&kept);
        for (quint32 i = 0; i < 6; ++i)
            ASSERT_TRUE(input.processImage(noise(QSize(64, 36), i)));
        EXPECT_GE(sketch.cpuBuffersHeld(), 6);
        kept.keepOnly(1);
        input.endProcessing();
        EXPECT_EQ(sketch.cpuBuffersHeld(), 1);
        kept.keepOnly(0);
        EXPECT_EQ(sketch.cpuBuffersHeld(), 0);
    }
}

namespace {

// The catalogue's stages with its settings, and some further settings.
std::vector<std::pair<const char*, std::function<std::unique_ptr<FilterStage>(ProcessingQueue&)>>> stageTable()
{
    return {
        {"gamma 1.5", [](ProcessingQueue& q) { auto s = std::make_unique<GammaFilter>(q); s->setGamma(1.5f); return s; }},
        {"gamma 0.4", [](ProcessingQueue& q) { auto s = std::make_unique<GammaFilter>(q); s->setGamma(0.4f); return s; }},
        {"colour invert", [](ProcessingQueue& q) { return std::make_unique<ColorInvertFilter>(q); }},
        {"sepia", [](ProcessingQueue& q) { return std::make_unique<SepiaFilter>(q); }},
        {"sepia half", [](ProcessingQueue& q) { auto s = std::make_unique<SepiaFilter>(q); s->setIntensity(0.5f); return s; }},
        {"grayscale", [](ProcessingQueue& q) { return std::make_unique<GrayscaleFilter>(q); }},
        {"sketch", [](ProcessingQueue& q) { return std::make_unique<SketchFilter>(q); }},
        {"sketch strength 3", [](ProcessingQueue& q) { auto s = std::make_unique<SketchFilter>(q); s->setEdgeStrength(3.0f); return s; }},
        {"rgb gains", [](ProcessingQueue& q) {
             auto s = std::make_unique<RGBFilter>(q); s->setRed(0.8); s->setGreen(0.3); s->setBlue(0.5); return s; }},
        {"rgb gains above 1", [](ProcessingQueue& q) {
             auto s = std::make_unique<RGBFilter>(q); s->setRed(1.7); s->setGreen(2.0); s->setBlue(0.0); return s; }},
        {"monochrome tint", [](ProcessingQueue& q) {
             auto s = std::make_unique<MonochromeFilter>(q); s->setColor(0.3f, 0.5f, 0.8f); return s; }},
        {"monochrome default", [](ProcessingQueue& q) { return std::make_unique<MonochromeFilter>(q); }},
        {"monochrome half", [](ProcessingQueue& q) {
             auto s = std::make_unique<MonochromeFilter>(q); s->setIntensity(0.5f); return s; }},
        {"box blur", [](ProcessingQueue& q) { return std::make_unique<BoxBlurFilter>(q); }},
    };
}

// Pictures that find the corners of the formulas: edges, flat areas, the extremes, odd sizes, 1 x 1.
std::vector<std::pair<const char*, QImage>> pictureTable()
{
    QImage edges = gputest::filled(QSize(31, 17), Qt::black);
    for (int y = 0; y < edges.height(); ++y)
        for (int x = 0; x < edges.width(); ++x)
            if (x >= 15 || (y >= 8 && x % 4 < 2))
                edges.setPixelColor(x, y, QColor(255, 255, 255, 255));
    QImage extremes = noise(QSize(24, 19), 5);
    for (int y = 0; y < extremes.height(); ++y)
        for (int x = 0; x < extremes.width() * 4; ++x)
            extremes.scanLine(y)[x] = extremes.scanLine(y)[x] < 128 ? 0 : 255;
    QImage ramp(QSize(256, 3), QImage::Format_RGBA8888);   // every 8-bit value, in every channel
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y)
            ramp.setPixelColor(x, y, QColor(x, (x * 7) & 255, 255 - x, (x * 3) & 255));
    return {
        {"edges", edges},
        {"flat", gputest::filled(QSize(20, 12), QColor(90, 160, 30, 200))},
        {"black", gputest::filled(QSize(9, 9), QColor(0, 0, 0, 0))},
        {"white", gputest::filled(QSize(9, 9), QColor(255, 255, 255, 255))},
        {"extremes 0 and 255", extremes},
        {"every value", ramp},
        {"noise, odd size", noise(QSize(37, 23), 13)},
        {"1 x 1", noise(QSize(1, 1), 17)},
        {"1 x 7", noise(QSize(1, 7), 19)},
        {"6 x 1", noise(QSize(6, 1), 23)},
    };
}

// What a target that stretches over size gets from the stage on that queue.
QImage runStretched(ProcessingQueue& q, FilterStage& stage, const QImage& picture, QSize size)
{
    ImageInput input(q);
    StretchedCapture capture(q, size);
    input.addTarget(&stage);
    stage.addTarget(&capture);
    EXPECT_TRUE(input.processImage(picture));
    stage.removeAllTargets();
    const QImage out = capture.last();
    // A stage that cannot draw its last pass stretched leaves the stretch to the target.
    return out.size() == size ? out : stretched(out, size);
}

} // namespace

// The two backends agree within one 8-bit step: every stage, every picture, at full size and
// stretched down and up as an export draws it.
TEST(FilterStageBackends, cpuAndGpuGiveTheSamePixels)
{
    ProcessingQueue& gpu = gputest::queueOn(FilterBackend::Gpu);
    ProcessingQueue& cpu = gputest::queueOn(FilterBackend::Cpu);
    ASSERT_EQ(gpu.filterBackend(), FilterBackend::Gpu);
    ASSERT_EQ(cpu.filterBackend(), FilterBackend::Cpu);
    for (const auto& [stageName, make] : stageTable()) {
        const auto onGpu = make(gpu);
        const auto onCpu = make(cpu);
        for (const auto& [pictureName, picture] : pictureTable()) {
            SCOPED_TRACE(testing::Message() << stageName << " on " << pictureName);
            EXPECT_LE(maxDifference(runStage(*onCpu, picture), runStage(*onGpu, picture)), 1);
            const QSize down((picture.width() * 2 + 2) / 3, (picture.height() * 2 + 2) / 3);
            const QSize up(picture.width() * 5 / 3 + 1, picture.height() * 3 / 2 + 1);
            for (const QSize size : {down, up})
                EXPECT_LE(maxDifference(runStretched(cpu, *onCpu, picture, size), runStretched(gpu, *onGpu, picture, size)), 1)
                    << "stretched to " << size.width() << "x" << size.height();
        }
    }
}

namespace {

using platform::media::FramePtr;
using platform::media::YuvMatrix;

// A target that takes its frames stretched to a size as an encoder's planes, as a writer alone
// does, and keeps the last (its planes, or its image where it got one).
class PlanesCapture final : public ImageConsumer {
public:
    PlanesCapture(QSize size, YuvMatrix matrix) : m_size(size), m_matrix(matrix) {}
    ~PlanesCapture() override { detachFromAllOutputs(); }
    QSize stretchedFrameSize(QSize) const override { return m_size; }
    bool takesYuv420(QSize size, YuvMatrix* matrix) const override
    {
        *matrix = m_matrix;
        return size == m_size;
    }
    void newFrame(const GpuFramePtr& frame) override
    {
        std::lock_guard lock(m_mutex);
        m_planes.reset(frame->yuv ? av_frame_clone(frame->yuv.get()) : nullptr);
        m_image = frame->image;
    }
    void endProcessing() override {}
    FramePtr planes() const
    {
        std::lock_guard lock(m_mutex);
        return FramePtr(m_planes ? av_frame_clone(m_planes.get()) : nullptr);
    }
    QImage image() const
    {
        std::lock_guard lock(m_mutex);
        return m_image;
    }

private:
    const QSize m_size;
    const YuvMatrix m_matrix;
    mutable std::mutex m_mutex;
    FramePtr m_planes;
    QImage m_image;
};

// A target that shows frames of any size, as a preview does.
class AnySizeCapture final : public ImageConsumer {
public:
    ~AnySizeCapture() override { detachFromAllOutputs(); }
    bool takesAnyFrameSize() const override { return true; }
    bool wantsFrameAt(const platform::media::MediaTime&) override
    {
        ++offered;
        return wants;
    }
    void newFrame(const GpuFramePtr& frame) override { got = frame->image.isNull() ? "no image" : "image"; }
    void endProcessing() override {}
    std::atomic<const char*> got{"nothing"};
    std::atomic<bool> wants{true};
    std::atomic<int> offered{0};
};

// The picture converted as an encoder's input is.
FramePtr converted(const QImage& rgba, YuvMatrix matrix)
{
    FramePtr frame = platform::media::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = rgba.width();
    frame->height = rgba.height();
    if (av_frame_get_buffer(frame.get(), 0) < 0
        || !platform::media::convertRgbaToYuv420(rgba.constBits(), int(rgba.bytesPerLine()), rgba.width(),
                                                 rgba.height(), matrix, frame.get()))
        return nullptr;
    return frame;
}

// The largest difference between two pictures' planes (255 where their sizes differ).
int maxPlaneDifference(const AVFrame* a, const AVFrame* b)
{
    if (!a || !b || a->width != b->width || a->height != b->height)
        return 255;
    int most = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? a->width / 2 : a->width, h = plane ? a->height / 2 : a->height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                most = std::max(most, std::abs(int(a->data[plane][y * a->linesize[plane] + x])
                                               - int(b->data[plane][y * b->linesize[plane] + x])));
    }
    return most;
}

// Even sizes an encoder could take, below and above the picture's (2 x 2 at least).
std::vector<QSize> evenSizesAround(QSize picture)
{
    auto even = [](int v) { return std::max(2, v & ~1); };
    return {QSize(even(picture.width() * 2 / 3), even(picture.height() * 2 / 3)),
            QSize(even(picture.width() * 5 / 3 + 2), even(picture.height() * 3 / 2 + 2))};
}

} // namespace

// Where its only targets take the encoder's planes, a stage on the CPU writes its stretched
// result straight as those planes: the same samples, exactly, as its stretched RGBA frames
// converted; every stage and picture, down and up, both matrices. A writer's own stretch of an
// unfiltered frame does the same.
TEST(FilterStageBackends, encoderPlanesAreTheStretchedFramesConverted)
{
    ProcessingQueue& cpu = gputest::queueOn(FilterBackend::Cpu);
    for (const YuvMatrix matrix : {YuvMatrix::Bt709, YuvMatrix::Bt601}) {
        for (const auto& [stageName, make] : stageTable()) {
            const auto stage = make(cpu);
            for (const auto& [pictureName, picture] : pictureTable()) {
                for (const QSize size : evenSizesAround(picture.size())) {
                    SCOPED_TRACE(testing::Message() << stageName << " on " << pictureName << " to " << size.width()
                                                    << "x" << size.height());
                    const FramePtr expected = converted(runStretched(cpu, *stage, picture, size), matrix);
                    ImageInput input(cpu);
                    PlanesCapture capture(size, matrix);
                    input.addTarget(stage.get());
                    stage->addTarget(&capture);
                    EXPECT_TRUE(input.processImage(picture));
                    stage->removeAllTargets();
                    const FramePtr planes = capture.planes();
                    ASSERT_TRUE(planes);
                    EXPECT_TRUE(capture.image().isNull());
                    EXPECT_EQ(maxPlaneDifference(planes.get(), expected.get()), 0);
                }
            }
        }
        RowPool pool(3);
        platform::media::ImageBuffers images;
        platform::media::Yuv420Buffers planeBuffers;
        for (const auto& [pictureName, picture] : pictureTable()) {
            for (const QSize size : evenSizesAround(picture.size())) {
                SCOPED_TRACE(testing::Message() << "no stage on " << pictureName);
                const FramePtr expected = converted(renderCpuPassStretched(nullptr, picture, size, pool, images), matrix);
                const FramePtr planes = planeBuffers.take(size.width(), size.height());
                ASSERT_TRUE(planes);
                ASSERT_TRUE(renderCpuPassStretchedToYuv420(nullptr, picture, planes.get(), matrix, pool));
                EXPECT_EQ(maxPlaneDifference(planes.get(), expected.get()), 0);
            }
        }
    }
}

// Beside a target that shows the frames, the stage hands both its RGBA frames. A frame the view
// says it would leave unused is made for the encoder alone: the planes it gets with no view at all.
// A view that is the only target gets every frame, wanted or not.
TEST(FilterStageBackends, aViewBesideAnEncoderGetsImagesOfTheFramesItWants)
{
    ProcessingQueue& cpu = gputest::queueOn(FilterBackend::Cpu);
    const QImage picture = noise(QSize(30, 20), 3);
    FramePtr alone;
    {
        SepiaFilter sepia(cpu);
        ImageInput input(cpu);
        PlanesCapture encoder(QSize(12, 8), YuvMatrix::Bt709);
        input.addTarget(&sepia);
        sepia.addTarget(&encoder);
        ASSERT_TRUE(input.processImage(picture));
        sepia.removeAllTargets();
        alone = encoder.planes();
        ASSERT_TRUE(alone);
    }
    struct Case {
        const char* name;
        bool withEncoder;
        bool viewWants;
        const char* viewGets;
    };
    for (const Case& c : {Case{"wanted", true, true, "image"}, Case{"left out", true, false, "nothing"},
                          Case{"the only target", false, false, "image"}}) {
        SCOPED_TRACE(c.name);
        SepiaFilter sepia(cpu);
        ImageInput input(cpu);
        PlanesCapture encoder(QSize(12, 8), YuvMatrix::Bt709);
        AnySizeCapture view;
        view.wants = c.viewWants;
        input.addTarget(&sepia);
        if (c.withEncoder)
            sepia.addTarget(&encoder);
        sepia.addTarget(&view);
        ASSERT_TRUE(input.processImage(picture));
        sepia.removeAllTargets();
        EXPECT_STREQ(view.got.load(), c.viewGets);
        if (!c.withEncoder)
            continue;
        EXPECT_EQ(view.offered.load(), 1);
        if (c.viewWants) {
            EXPECT_FALSE(encoder.planes());
            EXPECT_EQ(encoder.image().size(), QSize(12, 8));
        } else {
            const FramePtr planes = encoder.planes();
            ASSERT_TRUE(planes);
            EXPECT_TRUE(encoder.image().isNull());
            EXPECT_EQ(maxPlaneDifference(planes.get(), alone.get()), 0);
        }
    }
}

namespace {

// Hands frames made by the test to its targets, on the processing queue.
class FrameFeeder final : public ImageOutput {
public:
    using ImageOutput::ImageOutput;
    ~FrameFeeder() override { detachAllTargets(); }
    void feed(GpuFramePtr frame)
    {
        queue().runSync([&] { deliverFrame(frame); });
    }
};

// A decoder's 4:2:0 picture of random samples, the extremes 0 and 255 on every third row.
FramePtr decodedNoise(QSize size, AVColorSpace space, unsigned seed)
{
    FramePtr frame = platform::media::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.width();
    frame->height = size.height();
    frame->colorspace = space;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    QRandomGenerator random(seed);
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? size.height() / 2 : size.height()); ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x) {
                const auto sample = uint8_t(random.bounded(256));
                frame->data[plane][y * frame->linesize[plane] + x] = y % 3 == 2 ? (sample < 128 ? 0 : 255) : sample;
            }
    return frame;
}

GpuFramePtr frameHolding(FramePtr decoded)
{
    auto frame = std::make_shared<GpuFrame>();
    frame->size = QSize(decoded->width, decoded->height);
    frame->decoded = std::move(decoded);
    return frame;
}

} // namespace

// A stage of one per-pixel pass before an encoder takes the decoder's pictures and converts each
// row as it uses it: the planes are exactly those it makes of the converter's RGBA picture. Any
// other stage, or one beside a view, does not take them, and given one converts it whole first,
// to the same planes.
TEST(FilterStageBackends, decodedPicturesGiveThePlanesOfTheirConvertedImages)
{
    ProcessingQueue& cpu = gputest::queueOn(FilterBackend::Cpu);
    const std::pair<QSize, AVColorSpace> pictures[] = {
        {{64, 36}, AVCOL_SPC_BT709}, {{38, 24}, AVCOL_SPC_SMPTE170M}, {{7, 10}, AVCOL_SPC_UNSPECIFIED},
        {{1, 2}, AVCOL_SPC_BT709}, {{1920, 1080}, AVCOL_SPC_BT709}};
    const char* const perPixel[] = {"gamma 1.5", "colour invert", "sepia half", "grayscale", "rgb gains above 1",
                                    "monochrome tint"};
    unsigned seed = 7;
    for (const auto& [stageName, make] : stageTable()) {
        const bool takes = std::any_of(std::begin(perPixel), std::end(perPixel),
                                       [&](const char* name) { return std::strcmp(name, stageName) == 0; });
        if (!takes && std::strcmp(stageName, "box blur") != 0 && std::strcmp(stageName, "sketch") != 0)
            continue;
        const auto stage = make(cpu);
        for (const auto& [pictureSize, space] : pictures) {
            const FramePtr decoded = decodedNoise(pictureSize, space, seed++);
            ASSERT_TRUE(decoded);
            platform::media::FrameConverter converter;
            const QImage image = converter.toRgba(decoded.get());
            for (const QSize size : evenSizesAround(pictureSize)) {
                SCOPED_TRACE(testing::Message() << stageName << " on " << pictureSize.width() << "x" << pictureSize.height()
                                                << " to " << size.width() << "x" << size.height());
                ImageInput input(cpu);
                FrameFeeder feeder(cpu);
                PlanesCapture fromImage(size, YuvMatrix::Bt709), fromDecoded(size, YuvMatrix::Bt709);
                input.addTarget(stage.get());
                stage->addTarget(&fromImage);
                EXPECT_TRUE(input.processImage(image));
                stage->removeAllTargets();
                input.removeAllTargets();
                feeder.addTarget(stage.get());
                stage->addTarget(&fromDecoded);
                bool taken = false;
                cpu.runSync([&] { taken = stage->takesDecodedFrames(pictureSize); });
                EXPECT_EQ(taken, takes);
                feeder.feed(frameHolding(FramePtr(av_frame_clone(decoded.get()))));
                AnySizeCapture view;
                stage->addTarget(&view);
                cpu.runSync([&] { taken = stage->takesDecodedFrames(pictureSize); });
                EXPECT_FALSE(taken) << "beside a view";
                stage->removeAllTargets();
                const FramePtr expected = fromImage.planes(), planes = fromDecoded.planes();
                ASSERT_TRUE(expected);
                ASSERT_TRUE(planes);
                EXPECT_EQ(maxPlaneDifference(planes.get(), expected.get()), 0);
            }
        }
    }
}

// The CPU is taken under a software renderer, the GPU under a hardware one; the environment
// variable and then the setting force either way; without a context only the CPU can work.
TEST(FilterBackendChoice, followsTheRendererUnlessForced)
{
    using B = FilterBackend;
    EXPECT_EQ(chooseFilterBackend(B::Automatic, B::Automatic, "llvmpipe (LLVM 15.0.6, 256 bits)", true), B::Cpu);
    EXPECT_EQ(chooseFilterBackend(B::Automatic, B::Automatic, "softpipe", true), B::Cpu);
    EXPECT_EQ(chooseFilterBackend(B::Automatic, B::Automatic, "Software Rasterizer (swrast)", true), B::Cpu);
    EXPECT_EQ(chooseFilterBackend(B::Automatic, B::Automatic, "AMD Radeon RX 6600 (radeonsi)", true), B::Gpu);
    EXPECT_EQ(chooseFilterBackend(B::Automatic, B::Gpu, "llvmpipe", true), B::Gpu);
    EXPECT_EQ(chooseFilterBackend(B::Automatic, B::Cpu, "Mesa Intel(R) UHD Graphics 620", true), B::Cpu);
    EXPECT_EQ(chooseFilterBackend(B::Cpu, B::Gpu, "Mesa Intel(R) UHD Graphics 620", true), B::Cpu);
    EXPECT_EQ(chooseFilterBackend(B::Gpu, B::Cpu, "llvmpipe", true), B::Gpu);
    EXPECT_EQ(chooseFilterBackend(B::Gpu, B::Gpu, "", false), B::Cpu);
    EXPECT_EQ(filterBackendNamed(" CPU\n"), B::Cpu);
    EXPECT_EQ(filterBackendNamed("gpu"), B::Gpu);
    EXPECT_EQ(filterBackendNamed("fast"), B::Automatic);
}
