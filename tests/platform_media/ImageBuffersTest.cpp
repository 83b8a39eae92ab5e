#include "platform/media/ImageBuffers.h"

#include <gtest/gtest.h>

#include <vector>

using platform::media::ImageBuffers;

// A pool keeps what its busiest moment took until it is released; released, it frees its idle
// buffers at once and each one still in an image as soon as that image goes, and a new pool starts.
TEST(ImageBuffers, ReleaseFreesTheIdleBuffersNowAndTheOthersAsTheirImagesGo)
{
    ImageBuffers buffers;
    std::vector<QImage> busiest;
    for (int i = 0; i < 4; ++i)
        busiest.push_back(buffers.take(33, 7));
    busiest.clear();
    EXPECT_EQ(buffers.buffersHeld(), 4);

    QImage out = buffers.take(33, 7);
    QImage shown = buffers.take(33, 7);
    EXPECT_EQ(buffers.buffersHeld(), 4);   // reused, not a fifth
    out.fill(Qt::red);
    buffers.release();
    EXPECT_EQ(buffers.buffersHeld(), 2);
    EXPECT_EQ(out.pixelColor(32, 6), QColor(Qt::red));
    shown = QImage();   // freed at once, not kept until the last image of its pool goes
    EXPECT_EQ(buffers.buffersHeld(), 1);

    QImage next = buffers.take(33, 7);
    ASSERT_FALSE(next.isNull());
    EXPECT_NE(next.constBits(), out.constBits());
    EXPECT_EQ(buffers.buffersHeld(), 2);
    out = QImage();
    EXPECT_EQ(buffers.buffersHeld(), 1);
    next = QImage();
    EXPECT_EQ(buffers.buffersHeld(), 1);   // idle in the new pool
    buffers.release();
    EXPECT_EQ(buffers.buffersHeld(), 0);
}
