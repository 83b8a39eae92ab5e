#include "platform/media/PlaybackClock.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace platform::media;

TEST(PlaybackClock, RunsOnlyWhenReadyAndPlayingAndStopsExactlyAtTheEnd)
{
    PlaybackClock clock;
    clock.setRate(1.0);
    QTest::qWait(30);
    EXPECT_EQ(clock.seconds(), 0.0) << "held until ready";

    clock.setEnd(MediaTime::make(100000, 1000000)); // 0.1 s
    clock.setReady(true);
    QTest::qWait(30);
    EXPECT_GT(clock.seconds(), 0.0);
    EXPECT_FALSE(clock.isAtEnd());
    QTest::qWait(120);
    EXPECT_TRUE(clock.isAtEnd());
    EXPECT_EQ(clock.time(), clock.end());
    EXPECT_EQ(clock.time().timescale, 1000000) << "the end itself, not its seconds converted";

    clock.seek(MediaTime::make(-5, 1));
    EXPECT_EQ(clock.time(), MediaTime::zero());
    clock.setRate(0.0);
    clock.seek(MediaTime::make(1, 30));
    EXPECT_EQ(clock.time(), MediaTime::make(1, 30)) << "a stopped clock reads what it was set to";
    clock.seek(MediaTime::invalid());
    EXPECT_EQ(clock.time(), MediaTime::make(1, 30));
}

TEST(PlaybackClock, AZeroLengthMediumStandsAtItsEndAtOnce)
{
    PlaybackClock clock;
    clock.setEnd(MediaTime::zero());
    EXPECT_FALSE(clock.isAtEnd()) << "not before it is ready";
    clock.setReady(true);
    EXPECT_TRUE(clock.isAtEnd());
    EXPECT_EQ(clock.seconds(), 0.0);
}

TEST(PlaybackClock, FollowsTheSoundBeyondASmallTolerance)
{
    PlaybackClock clock;
    clock.setReady(true);
    clock.follow(5.0);
    EXPECT_EQ(clock.seconds(), 0.0) << "a stopped clock follows nothing";
    clock.setRate(1.0);
    clock.follow(5.0);
    EXPECT_NEAR(clock.seconds(), 5.0, 0.02);
    const double before = clock.seconds();
    clock.follow(before + 0.01);
    EXPECT_LT(std::abs(clock.seconds() - before), 0.02) << "small differences are left alone";
}
