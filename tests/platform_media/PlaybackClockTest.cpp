// The playback clock on a time source the test moves by hand, so every reading is exact however
// slowly the machine runs.
#include "platform/media/PlaybackClock.h"

#include <gtest/gtest.h>

using namespace platform::media;

namespace {

// Nanoseconds per millisecond: the clock's time source returns nanoseconds.
constexpr qint64 ms = 1000000;

// A clock and the time it reads, which only the test moves.
struct DrivenClock {
    qint64 nowNs = 7 * ms; // any origin
    // Declared after nowNs, so the source exists when the clock is built; the lambda captures
    // this, so a DrivenClock must stay where it was made.
    PlaybackClock clock{[this] { return nowNs; }};
    void advanceMs(qint64 milliseconds) { nowNs += milliseconds * ms; }
};

} // namespace

TEST(PlaybackClock, RunsOnlyWhenReadyAndPlayingAndStopsExactlyAtTheEnd)
{
    DrivenClock d;
    PlaybackClock& clock = d.clock;
    clock.setRate(1.0);
    d.advanceMs(30);
    // The clock has a rate but is not ready, so the 30 ms pass without moving it.
    EXPECT_EQ(clock.seconds(), 0.0) << "held until ready";

    clock.setEnd(MediaTime::make(100000, 1000000)); // 0.1 s
    clock.setReady(true);
    EXPECT_EQ(clock.seconds(), 0.0) << "runs from the moment it became ready";
    d.advanceMs(30);
    EXPECT_EQ(clock.time(), MediaTime::make(30000, 1000000));
    EXPECT_FALSE(clock.isAtEnd());
    // After 30 + 69 = 99 ms of a 100 ms end it is not yet at the end; one more millisecond reaches
    // it exactly.
    d.advanceMs(69);
    EXPECT_FALSE(clock.isAtEnd());
    d.advanceMs(1);
    EXPECT_TRUE(clock.isAtEnd());
    d.advanceMs(500);
    // Long past the end, the reading stays clamped to the end.
    EXPECT_EQ(clock.time(), clock.end());
    EXPECT_EQ(clock.time().timescale, 1000000) << "the end itself, not its seconds converted";

    // A negative seek lands at zero.
    clock.seek(MediaTime::make(-5, 1));
    EXPECT_EQ(clock.time(), MediaTime::zero());
    d.advanceMs(20);
    clock.setRate(0.0);
    // Stopping at rate zero after 20 ms freezes the reading at 20000 µs.
    EXPECT_EQ(clock.time(), MediaTime::make(20000, 1000000));
    d.advanceMs(50);
    EXPECT_EQ(clock.time(), MediaTime::make(20000, 1000000)) << "a stopped clock stands still";
    clock.seek(MediaTime::make(1, 30));
    EXPECT_EQ(clock.time(), MediaTime::make(1, 30)) << "a stopped clock reads what it was set to";
    // An invalid time is ignored, and the reading stays at 1/30 s.
    clock.seek(MediaTime::invalid());
    EXPECT_EQ(clock.time(), MediaTime::make(1, 30));

    clock.setRate(2.0);
    d.advanceMs(10);
    // The reading is 1/30 s plus 10 ms at rate 2, which adds 0.02 s.
    EXPECT_NEAR(clock.seconds(), 1.0 / 30 + 0.02, 1e-6) << "runs at its rate, kept in microseconds";
    clock.setReady(false);
    d.advanceMs(10);
    EXPECT_NEAR(clock.seconds(), 1.0 / 30 + 0.02, 1e-6) << "and not while not ready";
}

TEST(PlaybackClock, AZeroLengthMediumStandsAtItsEndAtOnce)
{
    DrivenClock d;
    PlaybackClock& clock = d.clock;
    clock.setEnd(MediaTime::zero());
    EXPECT_FALSE(clock.isAtEnd()) << "not before it is ready";
    clock.setReady(true);
    // Readiness alone puts a zero-length medium at its end, reading zero.
    EXPECT_TRUE(clock.isAtEnd());
    EXPECT_EQ(clock.seconds(), 0.0);
}

TEST(PlaybackClock, AHoldStopsTheClockUntilReleasedOrItsLimitRunsOut)
{
    DrivenClock d;
    PlaybackClock& clock = d.clock;
    clock.setReady(true);
    clock.setRate(1.0);
    clock.setHeld(true);
    d.advanceMs(200);
    EXPECT_EQ(clock.seconds(), 0.0);
    clock.follow(3.0);
    EXPECT_EQ(clock.seconds(), 0.0) << "a held clock follows nothing";
    clock.setHeld(false);
    d.advanceMs(100);
    EXPECT_DOUBLE_EQ(clock.seconds(), 0.1) << "runs from the release";

    clock.setHeld(true);
    // At exactly holdLimitMs the hold still counts; the 50 ms after it move the clock from 0.1 to
    // 0.15 s.
    d.advanceMs(PlaybackClock::holdLimitMs);
    EXPECT_DOUBLE_EQ(clock.seconds(), 0.1) << "still held at the limit";
    d.advanceMs(50);
    EXPECT_DOUBLE_EQ(clock.seconds(), 0.15) << "runs from the moment the limit ran out";
}

TEST(PlaybackClock, FollowsTheSoundBeyondASmallTolerance)
{
    DrivenClock d;
    PlaybackClock& clock = d.clock;
    clock.setReady(true);
    clock.follow(5.0);
    EXPECT_EQ(clock.seconds(), 0.0) << "a stopped clock follows nothing";
    clock.setRate(1.0);
    clock.follow(5.0);
    EXPECT_DOUBLE_EQ(clock.seconds(), 5.0);
    d.advanceMs(100);
    clock.follow(5.11);
    // 5.11 is 10 ms ahead of 5.1 and is ignored, while 5.0 is 100 ms behind and is adopted, so the
    // tolerance lies between the two.
    EXPECT_DOUBLE_EQ(clock.seconds(), 5.1) << "small differences are left alone";
    clock.follow(5.0);
    EXPECT_DOUBLE_EQ(clock.seconds(), 5.0) << "larger ones, either way, are followed";
}
