// The window controller's styling, geometry and delegate, and the document template.
#include "MainWindowFixture.h"

#include "platform/ui/WindowAppearance.h"
#include "shell/VelmoraDocument.h"

#include <QScreen>

using namespace platform::ui;

TEST_F(MainWindowTest, WindowIsStyledSizedAndCentredWhenLoaded)
{
    QWidget* w = window();
    // The delegate is checked by pointer identity, so it must be the fixture's own controller
    // object rather than a copy or wrapper.
    EXPECT_EQ(styleMask(w), 0x800Fu);
    EXPECT_TRUE(titlebarAppearsTransparent(w));
    EXPECT_EQ(titleVisibility(w), TitleVisibility::Hidden);
    EXPECT_TRUE(w->windowTitle().isEmpty());
    EXPECT_TRUE(isMovableByWindowBackground(w));
    EXPECT_EQ(WindowController::windowDelegate(w), m_controller.get());

    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    // The title bar is made transparent and hidden, yet the window keeps its native frame; with
    // the frameless hint set, the close, minimise and maximise hints above would have nothing to
    // act on.
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);

    EXPECT_EQ(w->size(), QSize(800, 600));
    const QRect area = w->screen()->availableGeometry();
    // A one-pixel tolerance absorbs integer rounding when the spare space is odd, e.g. 1441
    // available minus 800 leaves 641, split as 320 and 321.
    EXPECT_LE(std::abs(w->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(w->geometry().center().y() - area.center().y()), 1);
    // Resizable: no fixed size.
    EXPECT_LT(w->minimumWidth(), 800);
    // Minimum below 800 and maximum above 800 together show the window can both shrink and grow.
    EXPECT_GT(w->maximumWidth(), 800);

    // On a screen smaller than the window (a scale factor of 2 on a laptop), centring keeps the
    // title bar and the menus on the screen: the window is made to fit.
    w->resize(area.size() + QSize(400, 300));
    // The oversize resize goes 400 by 300 past the available area, so centring alone would push
    // the top-left corner off the screen.
    centerWindow(w);
    EXPECT_TRUE(area.contains(w->pos())) << w->pos().x() << "," << w->pos().y();
    EXPECT_LE(w->width(), area.width());
    EXPECT_LE(w->height(), area.height());
}

TEST_F(MainWindowTest, StandardWindowButtonsHideAndShowTogether)
{
    // Qt hides a widget whenever its window flags change, so the visibility check below confirms
    // the controller shows it again after dropping the three button hints.
    vc().setSystemCloseMiniaturiazeAndZoomButtonsHide(true);
    Qt::WindowFlags flags = window()->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(window()->isVisible());

    // Clearing the hide setting must restore all three button hints together, not just one of
    // them.
    vc().setSystemCloseMiniaturiazeAndZoomButtonsHide(false);
    flags = window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(MainWindowTest, EnteringFullScreenChangesNothingInTheController)
{
    const QSize before = window()->size();
    // A null notification argument is passed; the test only checks that window size and the
    // full-screen state stay as they were.
    m_controller->windowDidEnterFullScreen(nullptr);
    EXPECT_EQ(window()->size(), before);
    EXPECT_FALSE(vc().isFullScreen());
}

TEST(DocumentTest, RefusesReadingAndWritingWithUnimplementedMethod)
{
    VelmoraDocument document;
    EXPECT_TRUE(VelmoraDocument::autosavesInPlace());
    QString error = QStringLiteral("untouched");
    try {
        document.dataOfTypeError(QStringLiteral("public.movie"), &error);
        FAIL() << "no error";
    } catch (const DocumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("UnimplementedMethod"));
        EXPECT_EQ(e.reason(), QStringLiteral("dataOfType:error: is unimplemented"));
    }
    try {
        document.readFromDataOfTypeError(QByteArray("x"), QStringLiteral("public.movie"), &error);
        FAIL() << "no error";
    } catch (const DocumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("UnimplementedMethod"));
        EXPECT_EQ(e.reason(), QStringLiteral("readFromData:ofType:error: is unimplemented"));
    }
    // Both calls report failure only by throwing DocumentError, so the out-parameter keeps its
    // sentinel text.
    EXPECT_EQ(error, QStringLiteral("untouched"));
}

TEST(DocumentTest, MakesOneWindowControllerFromMain)
{
    VelmoraDocument document;
    document.makeWindowControllers();
    ASSERT_EQ(document.windowControllers().size(), 1u);
    EXPECT_NE(document.windowControllers()[0]->contentViewController(), nullptr);
    // An identifier the storyboard does not know yields a null controller rather than an
    // exception.
    EXPECT_EQ(MainStoryboard::instantiateControllerWithIdentifier(QStringLiteral("Other")), nullptr);
}
