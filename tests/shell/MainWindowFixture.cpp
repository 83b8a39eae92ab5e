#include "MainWindowFixture.h"

#include "platform/gpu/PreviewView.h"
#include "platform/ui/ProgressIndicator.h"

#include <QImage>

void MainWindowTest::SetUp()
{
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
    fixtures::LogCapture log;
    vc().lsViewGetFileURL(QUrl::fromLocalFile(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.countStartingWith(QStringLiteral("Complete:")) > 0; }, 20000));
}

bool MainWindowTest::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([&] { return vc().isPlayOver(); }, timeoutMs);
}

QColor MainWindowTest::previewCentre() const
{
    platform::gpu::PreviewView* view = vc().gpuView();
    const QImage image = view->grabFramebuffer();
    if (image.isNull())
        return QColor();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool MainWindowTest::waitForPreviewColour(const QColor& expected, int tolerance, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        const QColor c = previewCentre();
        return c.isValid() && std::abs(c.red() - expected.red()) <= tolerance
            && std::abs(c.green() - expected.green()) <= tolerance && std::abs(c.blue() - expected.blue()) <= tolerance;
    }, timeoutMs);
}
