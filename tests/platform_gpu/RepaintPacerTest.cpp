// The preview's repaint pacing, over simulated arrivals: frames at the movie's pace are painted as
// they come, frames faster than the movie are held to its frame rate (or the display's refresh),
// and the last frame handed over is always painted.

#include "platform/gpu/RepaintPacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using platform::gpu::RepaintPacer;

namespace {

struct Arrival {
    double atSeconds;
    double presentationSeconds;
};

struct Paint {
    double atSeconds;
    size_t frame;   // index of the arrival painted
};

// The view's loop: a frame waits until the pacer lets it be painted (a timer), and a frame that
// comes meanwhile replaces it.
std::vector<Paint> simulate(const std::vector<Arrival>& arrivals, double refreshInterval, double paintsPerSecondLimit = 0)
{
    RepaintPacer pacer(refreshInterval);
    pacer.setPaintsPerSecondLimit(paintsPerSecondLimit);
    std::vector<Paint> paints;
    std::optional<size_t> waiting;
    std::optional<double> timerAt;
    double lastPresentation = 0;
    const auto paint = [&](double at) {
        paints.push_back({at, *waiting});
        pacer.painted(at);
        waiting.reset();
    };
    for (size_t i = 0; i <= arrivals.size(); ++i) {
        const double next = i < arrivals.size() ? arrivals[i].atSeconds : INFINITY;
        if (timerAt && *timerAt <= next) {
            paint(*timerAt);
            timerAt.reset();
        }
        if (i == arrivals.size())
            break;
        waiting = i;
        pacer.frameArrived(next, arrivals[i].presentationSeconds - lastPresentation);
        lastPresentation = arrivals[i].presentationSeconds;
        const double delay = pacer.delayBeforePaint(next);
        if (delay <= 0) {
            timerAt.reset();
            paint(next);
        } else if (!timerAt) {
            timerAt = next + delay;
        }
    }
    return paints;
}

// count frames of a movie at `fps`, arriving every `arrivalInterval` seconds (plus jitter).
std::vector<Arrival> stream(int count, double fps, double arrivalInterval, double jitter = 0)
{
    std::vector<Arrival> arrivals;
    for (int i = 0; i < count; ++i) {
        const double wobble = jitter * std::sin(i * 2.3);   // deterministic, within +-jitter
        arrivals.push_back({1.0 + i * arrivalInterval + wobble, i / fps});
    }
    return arrivals;
}

} // namespace

TEST(RepaintPacer, framesAtTheMoviesPaceArePaintedAsTheyCome)
{
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
    };
    std::vector<Case> cases = {
        {"30 fps on time", stream(300, 30, 1 / 30.0)},
        {"30 fps with 12 ms of jitter", stream(300, 30, 1 / 30.0, 0.012)},
        {"60 fps on a 60 Hz display", stream(300, 60, 1 / 60.0)},
        {"24 fps", stream(100, 24, 1 / 24.0, 0.005)},
    };
    // A frame that comes 30 ms late does not hold back the on-time ones after it.
    std::vector<Arrival> late = stream(60, 30, 1 / 30.0);
    late[20].atSeconds += 0.030;
    cases.push_back({"one late frame", late});
    // Frames that the player skipped: steps of two periods.
    cases.push_back({"every other frame", stream(100, 15, 1 / 15.0)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Paint> paints = simulate(c.arrivals, 1 / 60.0);
        ASSERT_EQ(paints.size(), c.arrivals.size());
        for (size_t i = 0; i < paints.size(); ++i) {
            EXPECT_EQ(paints[i].frame, i);
            EXPECT_DOUBLE_EQ(paints[i].atSeconds, c.arrivals[i].atSeconds) << "frame " << i;
        }
    }
}

TEST(RepaintPacer, framesFasterThanTheMovieAreHeldToItsRate)
{
    struct Case {
        const char* name;
        double fps;
        double arrivalInterval;
        double refreshInterval;
        double limit;              // paints a second set for the view; 0: none
        double paintedPerSecond;   // what the view paints at most, in the long run
    };
    const Case cases[] = {
        {"30 fps movie exported at 47 fps", 30, 1 / 47.0, 1 / 60.0, 0, 30},
        {"30 fps movie exported at 200 fps", 30, 1 / 200.0, 1 / 60.0, 0, 30},
        {"120 fps movie on a 60 Hz display", 120, 1 / 120.0, 1 / 60.0, 0, 60},
        {"30 fps movie on a 20 Hz display", 30, 1 / 30.0, 1 / 20.0, 0, 20},
        {"export at 47 fps shown at 15 a second", 30, 1 / 47.0, 1 / 60.0, 15, 15},
        {"export slower than its movie shown at 15 a second", 30, 1 / 23.0, 1 / 60.0, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = int(10.0 / c.arrivalInterval);   // ten seconds of arrivals
        const std::vector<Arrival> arrivals = stream(count, c.fps, c.arrivalInterval);
        const std::vector<Paint> paints = simulate(arrivals, c.refreshInterval, c.limit);
        ASSERT_FALSE(paints.empty());
        const double seconds = paints.back().atSeconds - paints.front().atSeconds;
        const double rate = double(paints.size() - 1) / seconds;
        EXPECT_LE(rate, c.paintedPerSecond * 1.02);
        EXPECT_GE(rate, c.paintedPerSecond * 0.9);   // held to the rate, not starved below it
        // At most the burst beyond the rate in any stretch of time: four paints span two intervals
        // (once the second frame has told the period).
        const double interval = 1.0 / c.paintedPerSecond;
        for (size_t i = 4; i < paints.size(); ++i)
            EXPECT_GE(paints[i].atSeconds - paints[i - 3].atSeconds, 2 * interval - 1e-9) << "paint " << i;
        // The last frame is painted, within one interval of its arrival.
        EXPECT_EQ(paints.back().frame, arrivals.size() - 1);
        EXPECT_LE(paints.back().atSeconds - arrivals.back().atSeconds, interval + 1e-9);
    }
}

// A step back or a long jump (a seek, another movie) is painted at once, even in a fast stream.
TEST(RepaintPacer, aJumpIsPaintedAtOnce)
{
    for (const double jump : {-5.0, 0.0, 3.0}) {
        SCOPED_TRACE(jump);
        std::vector<Arrival> arrivals = stream(100, 30, 1 / 100.0);
        const double at = arrivals.back().atSeconds + 0.001;
        arrivals.push_back({at, arrivals.back().presentationSeconds + jump});
        const std::vector<Paint> paints = simulate(arrivals, 1 / 60.0);
        EXPECT_EQ(paints.back().frame, arrivals.size() - 1);
        EXPECT_DOUBLE_EQ(paints.back().atSeconds, at);
    }
}
