// The preview view on a real window: frames scaled to fit with their aspect ratio kept, black
// bars around them.

#include "GpuTestSupport.h"

#include "platform/gpu/ImageInput.h"
#include "platform/gpu/PreviewView.h"

#include <gtest/gtest.h>

#include <QTest>

using platform::gpu::ImageInput;
using platform::gpu::PreviewView;

TEST(PreviewView, fittedRectKeepsTheAspectRatioCentred)
{
    EXPECT_EQ(PreviewView::fittedRect(QSize(100, 100), QSize(400, 200)), QRect(100, 0, 200, 200));
    EXPECT_EQ(PreviewView::fittedRect(QSize(1920, 1080), QSize(400, 400)), QRect(0, 87, 400, 225));
    EXPECT_EQ(PreviewView::fittedRect(QSize(1080, 1920), QSize(640, 480)), QRect(185, 0, 270, 480));
    EXPECT_TRUE(PreviewView::fittedRect(QSize(), QSize(10, 10)).isEmpty());
}

// On both backends: a frame in memory is put into the view's own texture.
TEST(PreviewView, drawsTheFrameWithBlackBars)
{
    for (const auto backend : {platform::gpu::FilterBackend::Gpu, platform::gpu::FilterBackend::Cpu}) {
        SCOPED_TRACE(backend == platform::gpu::FilterBackend::Cpu ? "in memory" : "on the GPU");
        PreviewView view;
        view.resize(400, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

        ImageInput input(gputest::queueOn(backend));
        input.addTarget(&view);
        // Top half red, bottom half blue: the picture must not come out upside down.
        QImage picture = gputest::filled(QSize(100, 100), Qt::red);
        for (int y = 50; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                picture.setPixelColor(x, y, Qt::blue);
        ASSERT_TRUE(input.processImage(picture));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() > 0; }, 5000));

        const QImage shown = view.grabFramebuffer();
        const double dpr = view.devicePixelRatio();
        auto at = [&](int x, int y) { return shown.pixelColor(int(x * dpr), int(y * dpr)); };
        EXPECT_EQ(at(50, 100), QColor(Qt::black));    // left bar
        EXPECT_EQ(at(350, 100), QColor(Qt::black));   // right bar
        EXPECT_EQ(at(200, 50), QColor(Qt::red));
        EXPECT_EQ(at(200, 150), QColor(Qt::blue));
        EXPECT_EQ(at(105, 10), QColor(Qt::red));      // the picture reaches its fitted edges
        EXPECT_EQ(at(295, 190), QColor(Qt::blue));
    }
}

// At shut-down the window's view may outlive the pipeline: its last frame must not reach back
// into a queue that is gone.
TEST(PreviewView, outlivesItsProcessingQueue)
{
    PreviewView view;
    view.resize(64, 64);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    {
        platform::gpu::ProcessingQueue queue;
        ImageInput input(queue);
        input.addTarget(&view);
        ASSERT_TRUE(input.processImage(gputest::filled(QSize(8, 8), Qt::green)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() > 0; }, 5000));
    }
    view.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.grabFramebuffer().pixelColor(32, 32) == QColor(Qt::green); }, 5000));
}
