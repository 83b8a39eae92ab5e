/*
 * Drives the real document window for each test. SetUp builds it through the storyboard, shows it
 * and waits until it is exposed, and TearDown drops it. The helpers open clips and poll for the
 * tick, the end of play or a colour in the preview. Each wait goes through qWaitFor, which keeps
 * the event loop running while it waits.
 */
#include "MainWindowFixture.h"

#include "platform/gpu/PreviewView.h"
#include "platform/media/Player.h"
#include "platform/ui/ProgressIndicator.h"

#include <QImage>

void MainWindowTest::SetUp()
{
    // Every clip is written into this folder, so a test can't go on without it.
    ASSERT_TRUE(m_dir.isValid());
    m_controller = MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    ASSERT_TRUE(m_controller);
    m_controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
}

void MainWindowTest::TearDown()
{
    m_controller.reset();
}

QString MainWindowTest::clip(const QString& name, const fixtures::ClipOptions& options)
{
    return fixtures::clipIn(m_dir, name, options);
}

void MainWindowTest::openAndWaitForTick(const QString& path)
{
    // Noted before opening, so that a refused open, which leaves the same item current, can be
    // told from a new one.
    const platform::media::PlayerItem* before = vc().player() ? vc().player()->currentItem().get() : nullptr;
    fixtures::LogCapture log;
    vc().lsViewGetFileURL(QUrl::fromLocalFile(path));
    platform::media::PlayerItem* item = vc().player() ? vc().player()->currentItem().get() : nullptr;
    if (!item || item == before) {   // refused: the video before plays on
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 20000));
        return;
    }
    // The tick runs on from the video before until this one reports that it is ready, with its
    // duration: only a tick after that report is this video's. The report reaches the controller
    // first (connected first, on the same queue).
    bool reported = false;
    // Context of the connection below: the connection ends with it as the method returns, so the
    // slot never runs after the locals it refers to are gone.
    QObject afterTheController;
    QObject::connect(item, &platform::media::PlayerItem::statusChanged, &afterTheController,
                     [&](platform::media::PlayerItem::Status) {
                         // Only the first report clears the log; a later status change must not
                         // throw away a Complete line already written for this video.
                         if (!reported)
                             log.clear();
                         reported = true;
                     },
                     Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reported && log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 20000));
}

bool MainWindowTest::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([&] { return vc().isPlayOver(); }, timeoutMs);
}

QColor MainWindowTest::previewCentre() const
{
    platform::gpu::PreviewView* view = vc().gpuView();
    const QImage image = view->grabFramebuffer();
    // A frame that can't be grabbed gives an invalid colour, which waitForPreviewColour never
    // counts as a match.
    if (image.isNull())
        return QColor();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool MainWindowTest::waitForPreviewColour(const QColor& expected, int tolerance, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        const QColor c = previewCentre();
        // Each channel is compared on its own: with tolerance 10, (250, 255, 245) matches white
        // and (240, 255, 255) does not.
        return c.isValid() && std::abs(c.red() - expected.red()) <= tolerance
            && std::abs(c.green() - expected.green()) <= tolerance && std::abs(c.blue() - expected.blue()) <= tolerance;
    }, timeoutMs);
}
