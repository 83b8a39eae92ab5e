// The preview view on a real window: frames scaled to fit with their aspect ratio kept, black
// bars around them.

#include "GpuTestSupport.h"

#include "platform/gpu/ImageInput.h"
#include "platform/gpu/PreviewView.h"

#include <gtest/gtest.h>

#include <QOpenGLWidget>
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

// Frames in textures are drawn by the view's OpenGL child; frames in memory by the widget itself,
// so that the window needs no OpenGL composition, or by the child where one was made.
TEST(PreviewView, drawsTheFrameWithBlackBars)
{
    using platform::gpu::FilterBackend;
    struct Case {
        const char* name;
        FilterBackend backend;
        bool openGLFirst;   // the child made before the first frame
    };
    for (const Case& c : {Case{"in textures", FilterBackend::Gpu, false}, Case{"in memory", FilterBackend::Cpu, false},
                          Case{"in memory, drawn with OpenGL", FilterBackend::Cpu, true}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* view = new PreviewView(&window);
        view->resize(400, 200);
        // A widget laid over the picture stays over it, whoever draws the picture.
        auto* badge = new QWidget(view);
        badge->setGeometry(0, 0, 20, 20);
        badge->setStyleSheet(QStringLiteral("background: yellow"));
        if (c.openGLFirst)
            view->drawWithOpenGL();
        window.resize(400, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        ImageInput input(gputest::queueOn(c.backend));
        input.addTarget(view);
        // Top half red, bottom half blue: the picture must not come out upside down.
        QImage picture = gputest::filled(QSize(100, 100), Qt::red);
        for (int y = 50; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                picture.setPixelColor(x, y, Qt::blue);
        ASSERT_TRUE(input.processImage(picture));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->drawnFrameCount() > 0; }, 5000));
        EXPECT_EQ(view->drawsWithOpenGL(), c.backend == FilterBackend::Gpu || c.openGLFirst);
        EXPECT_EQ(window.findChildren<QOpenGLWidget*>().isEmpty(), !view->drawsWithOpenGL());

        for (const QImage& shown : {view->grabFramebuffer(), window.grab().toImage()}) {
            const double dpr = shown.devicePixelRatio();
            auto at = [&](int x, int y) { return shown.pixelColor(int(x * dpr), int(y * dpr)); };
            EXPECT_EQ(at(50, 100), QColor(Qt::black));    // left bar
            EXPECT_EQ(at(350, 100), QColor(Qt::black));   // right bar
            EXPECT_EQ(at(200, 50), QColor(Qt::red));
            EXPECT_EQ(at(200, 150), QColor(Qt::blue));
            EXPECT_EQ(at(105, 10), QColor(Qt::red));      // the picture reaches its fitted edges
            EXPECT_EQ(at(295, 190), QColor(Qt::blue));
        }
        EXPECT_EQ(view->grabFramebuffer().pixelColor(5, 5), QColor(Qt::black));   // the view's own drawing
        const QImage onScreen = window.grab().toImage();
        EXPECT_EQ(onScreen.pixelColor(int(5 * onScreen.devicePixelRatio()), int(5 * onScreen.devicePixelRatio())),
                  QColor(Qt::yellow));
        input.removeTarget(view);
    }
}

// The picture's alpha is not drawn: a frame drawn from a texture ignores it, and so does the view's
// own drawing of a frame in memory.
TEST(PreviewView, aPictureIsDrawnOpaque)
{
    PreviewView view;
    view.resize(64, 64);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ImageInput input(gputest::queueOn(platform::gpu::FilterBackend::Cpu));
    input.addTarget(&view);
    QImage picture = gputest::filled(QSize(8, 8), QColor(200, 100, 50));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixelColor(x, y, QColor(200, 100, 50, 0));
    ASSERT_TRUE(input.processImage(picture));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() > 0; }, 5000));
    EXPECT_EQ(view.grabFramebuffer().pixelColor(32, 32), QColor(200, 100, 50));
    input.removeTarget(&view);
}

// While its paints are limited (an export's progress), a frame offered between two paints would be
// replaced before the next: the view says so. Without a limit it wants every frame.
TEST(PreviewView, leavesOutTheFramesBetweenLimitedPaints)
{
    using platform::media::MediaTime;
    PreviewView view;
    view.resize(64, 64);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ImageInput input(gputest::queueOn(platform::gpu::FilterBackend::Cpu));
    input.addTarget(&view);
    view.setPaintsPerSecondLimit(0.1);   // a paint every ten seconds
    EXPECT_TRUE(view.wantsFrameAt(MediaTime::make(0, 30)));   // nothing painted yet
    // Two frames of a 30 fps movie: both painted at once (a short burst is allowed).
    for (const auto& [frame, colour] : {std::pair{0, QColor(Qt::red)}, std::pair{1, QColor(Qt::blue)}}) {
        ASSERT_TRUE(input.processImage(gputest::filled(QSize(8, 8), colour), MediaTime::make(frame, 30)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.grabFramebuffer().pixelColor(32, 32) == colour; }, 5000));
    }
    EXPECT_FALSE(view.wantsFrameAt(MediaTime::make(2, 30)));
    view.setPaintsPerSecondLimit(0);
    EXPECT_TRUE(view.wantsFrameAt(MediaTime::make(3, 30)));
    input.removeTarget(&view);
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
