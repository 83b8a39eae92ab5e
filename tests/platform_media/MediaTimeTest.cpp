/*
 * Checks MediaTime's rational times: exact comparison across different timescales, where invalid
 * and infinite times sort against numeric ones, and conversion from seconds that flags rounding.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <gtest/gtest.h>

using platform::media::MediaTime;
using platform::media::compare;

TEST(MediaTime, ComparesExactlyAcrossTimescales)
{
    EXPECT_EQ(compare(MediaTime::make(1, 2), MediaTime::make(300, 600)), 0);
    // Cross-multiplied, 1 × 1000000 = 1000000 exceeds 333333 × 3 = 999999, so one third is the
    // larger.
    EXPECT_EQ(compare(MediaTime::make(1, 3), MediaTime::make(333333, 1000000)), 1);
    EXPECT_EQ(compare(MediaTime::make(-1, 600), MediaTime::zero()), -1);
    // No overflow for large values and timescales.
    EXPECT_EQ(compare(MediaTime::make(INT64_MAX, 1000000000), MediaTime::make(INT64_MAX - 1, 1000000000)), 1);
}

TEST(MediaTime, OrdersInvalidAndInfiniteTimesAfterNumericOnes)
{
    const MediaTime invalid = MediaTime::invalid();
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(std::isnan(invalid.seconds()));
    EXPECT_EQ(compare(invalid, MediaTime::invalid()), 0);
    EXPECT_EQ(compare(invalid, MediaTime::make(5, 1)), 1);
    EXPECT_EQ(compare(MediaTime::make(5, 1), invalid), -1);
    EXPECT_EQ(compare(MediaTime::positiveInfinity(), MediaTime::make(INT64_MAX, 1)), 1);
    EXPECT_EQ(compare(MediaTime::negativeInfinity(), MediaTime::make(INT64_MIN, 1)), -1);
    // The order is negative infinity, then numeric values, then positive infinity, then invalid.
    EXPECT_EQ(compare(MediaTime::positiveInfinity(), invalid), -1);
}

TEST(MediaTime, MakesFromSecondsWithRounding)
{
    const MediaTime t = MediaTime::makeWithSeconds(1.5, 600);
    EXPECT_EQ(t.value, 900);
    EXPECT_EQ(t.timescale, 600);
    EXPECT_FALSE(t.flags & MediaTime::HasBeenRounded);
    // 600 / 3 gives 200, but 200/600 is exactly a third while the double is not, so the rounding
    // flag is set.
    const MediaTime r = MediaTime::makeWithSeconds(1.0 / 3.0, 600);
    EXPECT_EQ(r.value, 200);
    EXPECT_TRUE(r.flags & MediaTime::HasBeenRounded);
    EXPECT_FALSE(MediaTime::makeWithSeconds(std::nan(""), 600).isValid());
    EXPECT_DOUBLE_EQ(MediaTime::make(900, 600).seconds(), 1.5);
}
