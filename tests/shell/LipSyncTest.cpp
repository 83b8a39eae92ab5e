// Picture and sound in step through the main window: a clip whose picture flashes white while its
// sound clicks, at the same instants, played on the session's sound server (scripts/test-session.sh).
// The moment each flash is handed to the preview is compared with the moment its click reaches
// the sink (recorded from the sink's monitor by parec).
#include "MainWindowFixture.h"

#include "SinkRecorder.h"
#include "platform/gpu/ImageGraph.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/media/Player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

using fixtures::SinkRecorder;
using namespace std::chrono_literals;

namespace {

constexpr int fps = 30;
// From 1.5 s on (the first second is the sound's to join the picture), every half second.
constexpr int flashes[] = {45, 60, 75, 90, 105, 120, 135};
// Each click is looked for this near its flash: less than half the distance between two.
constexpr auto nearFlash = 200ms;
constexpr double clickSeconds = 0.01;

bool isFlash(int frame)
{
    return std::find(std::begin(flashes), std::end(flashes), frame) != std::end(flashes);
}

// Notes when each frame reaches the preview's targets, on the steady clock.
class FrameTimes final : public platform::gpu::ImageConsumer {
public:
    ~FrameTimes() override { detachFromAllOutputs(); }
    void newFrame(const platform::gpu::GpuFramePtr& frame) override
    {
        const auto now = SinkRecorder::Clock::now();
        std::lock_guard lock(m_mutex);
        m_times.emplace_back(frame->presentationTime.seconds(), now);
    }
    bool takesAnyFrameSize() const override { return true; }
    void endProcessing() override {}
    // When the frame at seconds was first handed on; nullopt if it never was.
    std::optional<SinkRecorder::Clock::time_point> handedAt(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [at, when] : m_times)
            if (std::abs(at - seconds) < 0.5 / fps)
                return when;
        return std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<double, SinkRecorder::Clock::time_point>> m_times;
};

} // namespace

TEST_F(MainWindowTest, FlashesAndClicksReachPictureAndSinkWithin45Milliseconds)
{
    SinkRecorder recorder;
    ASSERT_TRUE(recorder.waitUntilRecording()) << "no sound server: run through scripts/test-session.sh";
    fixtures::ClipOptions options;
    options.frameCount = 5 * fps;
    options.audio = true;
    options.paint = [](int frame, QImage& image) { image.fill(isFlash(frame) ? Qt::white : Qt::black); };
    options.sound = [](double t) {
        for (int frame : flashes) {
            const double since = t - double(frame) / fps;
            if (since >= 0 && since < clickSeconds)
                return float(0.8 * std::sin(2.0 * M_PI * 1000.0 * since));
        }
        return 0.0f;
    };
    const QString path = clip(QStringLiteral("flashes.mp4"), options);

    FrameTimes frames;
    fixtures::LogCapture log;
    vc().lsViewGetFileURL(QUrl::fromLocalFile(path));
    ASSERT_NE(vc().fileMovie(), nullptr);
    vc().fileMovie()->addTarget(&frames);
    ASSERT_TRUE(vc().player()->hasAudioDevice());
    ASSERT_TRUE(waitForEnd(30000));
    vc().fileMovie()->removeTarget(&frames);

    const std::vector<float> all = recorder.samples(0, recorder.sampleCount());
    std::vector<double> offsetsMs;
    for (int frame : flashes) {
        // A loaded machine can drop the odd picture that comes too late (as it should), or leave a
        // gap in the sound: such a flash tells nothing, and is left out.
        const auto handed = frames.handedAt(double(frame) / fps);
        if (!handed)
            continue;
        // The click of this flash: the only one this near it.
        const size_t from = recorder.indexAt(*handed - nearFlash);
        const size_t to = recorder.indexAt(*handed + nearFlash);
        const size_t onset = fixtures::firstLoud(all, from, to, 0.1, SinkRecorder::sampleRate);
        if (onset >= to)
            continue;
        offsetsMs.push_back(std::chrono::duration<double, std::milli>(recorder.timeOf(onset) - *handed).count());
    }
    std::string figures;
    for (double ms : offsetsMs)
        figures += std::to_string(int(std::lround(ms))) + " ";
    std::printf("lip-sync: clicks after flashes (ms): %s\n", figures.c_str());
    // Picture and sound out of step shift every flash alike, and the median tells it. A loaded
    // machine can hand the odd picture late (the frame pump waiting for a processor), which moves
    // one offset but not the median.
    ASSERT_GT(offsetsMs.size(), std::size(flashes) / 2)
        << "most flashes reach the preview with a click within " << nearFlash.count() << " ms";
    std::vector<double> sorted = offsetsMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    EXPECT_LT(std::abs(median), 45.0) << "the clicks are typically " << median << " ms after the flashes";
    EXPECT_EQ(log.countStartingWith(QStringLiteral("PlayerAudio:")), 0) << log.lines().join('\n').toStdString();
}
