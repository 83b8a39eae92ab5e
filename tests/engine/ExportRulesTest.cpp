/*
 * Checks the export rules: clamping a trim range to the video, choosing the export route, building
 * the composition range, the progress text, and when the export watchdog ends. Each function runs
 * over a table of cases. The watchdog is stepped tick by tick through a local helper with a fixed
 * progress value.
 */
#include "engine/ExportRules.h"

#include <cmath>
#include <gtest/gtest.h>

using platform::media::MediaTime;

TEST(ExportRules, ClampsTheTrimRangeToTheVideo)
{
    struct Case {
        double start, length, duration;
        double wantStart, wantLength;
        bool clamped;
    };
    // A start inside the last three seconds, or past the end, moves to duration minus three with
    // length three, so 80 in a 60-second video becomes 57. When duration minus three is below
    // zero, the start stays at 0 and the length is still 3.
    const Case cases[] = {
        {57, 10, 60, 57, 3, true},   // exactly three seconds before the end
        {80, 1, 60, 57, 3, true},    // after the end
        {10, 50, 60, 10, 50, false}, // ends exactly at the end
        {10, 51, 60, 10, 49, false}, // overruns: ends one second before the end
        {0, 0, 60, 0, 0, false},     // no range
        {0, 0, 3, 0, 3, true},       // a three-second video: every start is in the last three
        {0, 0, 2, 0, 3, true},       // shorter: the whole video, never a negative start
        {-5, 65, 60, -5, 65, false}, // negatives are kept
    };
    for (const Case& c : cases) {
        const TrimRange r = clampTrimRange(c.start, c.length, c.duration);
        EXPECT_EQ(r.start, c.wantStart) << c.start << " " << c.length << " " << c.duration;
        EXPECT_EQ(r.length, c.wantLength) << c.start << " " << c.length << " " << c.duration;
        EXPECT_EQ(r.clampedToLastSeconds, c.clamped);
    }
}

TEST(ExportRules, ChoosesTheRouteAndTheGuard)
{
    const double nan = std::nan("");
    EXPECT_TRUE(exportHasNoEdit(false, 0.0));
    EXPECT_FALSE(exportHasNoEdit(true, 0.0));
    // A NaN length is not taken as zero, so it counts as an edit.
    EXPECT_FALSE(exportHasNoEdit(false, nan));
    // Trim alone needs no filter and a nonzero range. With a filter, a zero start and length give
    // Filter, and any other start or length gives TrimAndFilter. A negative or NaN length without
    // a filter also gives TrimAndFilter.
    EXPECT_EQ(chooseExportRoute(false, 5, 10), ExportRoute::Trim);
    EXPECT_EQ(chooseExportRoute(true, 0, 0), ExportRoute::Filter);
    EXPECT_EQ(chooseExportRoute(true, 5, 0), ExportRoute::TrimAndFilter);
    EXPECT_EQ(chooseExportRoute(true, 5, 10), ExportRoute::TrimAndFilter);
    EXPECT_EQ(chooseExportRoute(true, 0, 10), ExportRoute::TrimAndFilter);
    EXPECT_EQ(chooseExportRoute(false, 0, -1), ExportRoute::TrimAndFilter);
    EXPECT_EQ(chooseExportRoute(false, 0, nan), ExportRoute::TrimAndFilter);
}

TEST(ExportRules, TrimCompositionTakesTheRangeOrTheWholeVideo)
{
    const MediaTime duration = MediaTime::make(20'000'000, 1'000'000);
    const auto range = trimCompositionRange(duration, 5, 10);
    EXPECT_DOUBLE_EQ(range.start.seconds(), 5);
    EXPECT_DOUBLE_EQ(range.duration.seconds(), 10);
    // The range keeps the duration's timescale of one million.
    EXPECT_EQ(range.start.timescale, 1'000'000);
    // A zero length means the whole video from 0, whatever start was passed.
    const auto whole = trimCompositionRange(duration, 5, 0);
    EXPECT_DOUBLE_EQ(whole.start.seconds(), 0);
    EXPECT_DOUBLE_EQ(whole.duration.seconds(), 20);
}

TEST(ExportRules, PercentIsTruncated)
{
    EXPECT_EQ(progressPercentText(0.0f), "0%");
    EXPECT_EQ(progressPercentText(0.5f), "50%");
    // 0.996 becomes 99.6 and is cut to 99, not rounded.
    EXPECT_EQ(progressPercentText(0.996f), "99%");
    EXPECT_EQ(progressPercentText(1.0f), "100%");
}

namespace {

// Runs ticks until an ending or the limit; returns the tick number (1-based) of the ending.
int tickUntilEnding(int& ticks, float progress, WatchdogOutcome& outcome, int limit = 400)
{
    for (int tick = 1; tick <= limit; ++tick) {
        outcome = exportWatchdogTick(ticks, [&] { return progress; });
        if (outcome != WatchdogOutcome::None)
            return tick;
    }
    // 0 means no ending came within the limit, which the cases expect for progress that never
    // times out.
    return 0;
}

} // namespace

TEST(ExportRules, WatchdogTimesOutOnThe61stAnd181stTicksAndSucceedsAtOne)
{
    struct Case {
        float progress;
        int endingTick;
        WatchdogOutcome outcome;
    };
    const Case cases[] = {
        {0.0f, 61, WatchdogOutcome::TimedOut},
        {0.59f, 181, WatchdogOutcome::TimedOut},
        {0.6f, 0, WatchdogOutcome::None}, // 0.6f widens to slightly above 0.6
        {0.9f, 0, WatchdogOutcome::None},
        {1.0f, 1, WatchdogOutcome::Succeeded},
    };
    for (const Case& c : cases) {
        int ticks = 0;
        WatchdogOutcome outcome = WatchdogOutcome::None;
        EXPECT_EQ(tickUntilEnding(ticks, c.progress, outcome), c.endingTick) << c.progress;
        EXPECT_EQ(outcome, c.outcome) << c.progress;
        if (c.endingTick) {
            // After any ending, the watchdog is expected to have reset its tick counter to zero.
            EXPECT_EQ(ticks, 0);
        }
    }
}
