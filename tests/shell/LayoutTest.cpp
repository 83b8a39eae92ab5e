// The main window's layout and lifecycle: view load, the split view, full screen, icon and title.
#include "MainWindowFixture.h"

#include "platform/gpu/PreviewView.h"
#include "platform/layout/Constraints.h"
#include "platform/ui/TrackingArea.h"
#include "shell/MoxPlayerIconView.h"
#include "shell/TitleViewController.h"
#include "shell/Translations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTranslator>
#include <algorithm>
#include <cmath>

using platform::layout::constraintsOf;
using platform::layout::Attribute;

TEST_F(MainWindowTest, ViewLoadSetsDelegatesTrimRangeAndCollapsesTheSecondPane)
{
    EXPECT_EQ(vc().leftSplitView()->delegate(), static_cast<LSViewDragFileDelegate*>(&vc()));
    EXPECT_FALSE(vc().showEffectsList());
    EXPECT_EQ(vc().cutVideoLeght(), 0.0);
    EXPECT_EQ(vc().cutVideoStartTime(), 0.0);
    EXPECT_EQ(vc().splitView()->delegate(), static_cast<platform::ui::SplitViewDelegate*>(&vc()));
    // Polled, because the second pane reaches size 0 only once the split view has laid out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vc().splitView()->sizes().value(1) == 0; }, 5000));
    EXPECT_TRUE(vc().splitView()->isCollapsible(0));
    // The delegate allows collapsing for any subview, null included, and hides the divider at any
    // index, even one past the two panes used here.
    EXPECT_TRUE(vc().splitViewCanCollapseSubview(vc().splitView(), nullptr));
    EXPECT_TRUE(vc().splitViewShouldHideDividerAtIndex(vc().splitView(), 7));

    // Moved in between, the divider is back at the full width when the view is shown again.
    vc().splitView()->setSizes({400, 400});
    ASSERT_GT(vc().splitView()->sizes().value(1), 0);
    // Showing the view again collapses the second pane, overriding the sizes set just above.
    vc().viewDidAppear();
    EXPECT_EQ(vc().splitView()->sizes().value(1), 0);
}

TEST_F(MainWindowTest, ControlBarsHaveTheirHeights)
{
    // Fixed heights in pixels; the full-screen tests below restore the control bar to 60.
    EXPECT_EQ(vc().topEditView()->height(), 45);
    EXPECT_EQ(vc().controlBackgroundView()->height(), 60);
}

TEST_F(MainWindowTest, FullScreenHidesTheControlBarAfterFiveSecondsUnlessExited)
{
    QElapsedTimer entered;
    entered.start();
    // The notification argument is not needed, so null is passed.
    vc().willEnterFull(nullptr);
    EXPECT_TRUE(vc().isFullScreen());
    // Gives -1 when the bar lacks exactly one constraint, so that a missing constraint is not
    // mistaken for a collapsed bar at 0.
    const auto barHeight = [&] {
        const auto constraints = constraintsOf(vc().controlBackgroundView());
        return constraints.size() == 1 ? constraints[0].constant : -1.0;
    };
    // A 15 s limit allows a loaded machine to fire the 5 s timer late. The check below ensures it
    // did not fire early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return barHeight() == 0.0; }, 15000));
    EXPECT_GE(entered.elapsed(), 5000) << "a timer never fires early";
    auto constraints = constraintsOf(vc().controlBackgroundView());
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(constraints[0].firstAttribute, Attribute::Height);
    // The widget's height follows the constraint only after layout, so it is polled separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vc().controlBackgroundView()->height() == 0; }, 5000));

    // Exit within 5 s of entering: 60, and still 60 after the 5 s have passed.
    vc().willEnterFull(nullptr);
    QTest::qWait(500);
    // Leaving after 500 ms drops the pending timer, so waiting past the full 5 s must not collapse
    // the bar.
    vc().willExitFull(nullptr);
    QTest::qWait(5000);
    constraints = constraintsOf(vc().controlBackgroundView());
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(constraints[0].constant, 60.0);
    EXPECT_EQ(vc().controlBackgroundView()->height(), 60);
    // Leaving sets the bar back but does not clear the full-screen flag.
    EXPECT_TRUE(vc().isFullScreen());
    EXPECT_EQ(vc().fullScreenHideTimer(), nullptr);
}

TEST_F(MainWindowTest, ExitingFullScreenWithoutEnteringSetsTheBarTo60)
{
    // Without a prior enter, leaving still creates the single 60 height constraint and leaves the
    // flag false.
    vc().willExitFull(nullptr);
    const auto constraints = constraintsOf(vc().controlBackgroundView());
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(constraints[0].constant, 60.0);
    EXPECT_FALSE(vc().isFullScreen());
}

TEST_F(MainWindowTest, IconViewSitsCentredInThePreview)
{
    vc().addIconView();
    ASSERT_NE(vc().iconVC(), nullptr);
    QWidget* icon = vc().iconVC()->view();
    EXPECT_EQ(icon->parentWidget(), vc().gpuView());
    // Polled, because the icon is centred only after the preview has been laid out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return icon->geometry().center() == vc().gpuView()->rect().center(); }, 5000))
        << icon->geometry().center().x() << "," << icon->geometry().center().y();
}

TEST_F(MainWindowTest, TitleStripIsPinnedToTheLeftPaneAndHidden)
{
    // Without an assigned strip this call is a no-op, and the second call below must still add the
    // constraints only once.
    vc().addTitleView(); // no strip assigned: nothing happens
    vc().setTitleView(std::make_unique<TitleViewController>());
    vc().addTitleView();
    QWidget* strip = vc().titleView()->view();
    EXPECT_TRUE(strip->isHidden());
    const auto constraints = constraintsOf(strip);
    // Three constraints in the order right, top, left, each against the left split view. Together
    // they pin the strip's origin and width to that pane.
    ASSERT_EQ(constraints.size(), 3u);
    EXPECT_EQ(constraints[0].firstAttribute, Attribute::Right);
    EXPECT_EQ(constraints[1].firstAttribute, Attribute::Top);
    EXPECT_EQ(constraints[2].firstAttribute, Attribute::Left);
    for (const auto& c : constraints)
        EXPECT_EQ(c.secondItem.data(), vc().leftSplitView());
    // The pane's origin is mapped into the content view's coordinates so it can be compared with
    // the strip's geometry.
    const QPoint leftOrigin = vc().leftSplitView()->mapTo(vc().view(), QPoint(0, 0));
    EXPECT_EQ(strip->geometry().left(), leftOrigin.x());
    EXPECT_EQ(strip->geometry().top(), leftOrigin.y());
    EXPECT_EQ(strip->geometry().width(), vc().leftSplitView()->width());
}

TEST_F(MainWindowTest, EveryAcceptedVideoAddsATrackingArea)
{
    using platform::ui::TrackingArea;
    // One tracking area exists before any video arrives.
    EXPECT_EQ(TrackingArea::trackingAreasOf(vc().view()).size(), 1);
    const QString a = clip(QStringLiteral("a.mp4"));
    vc().lsViewGetFileURL(QUrl::fromLocalFile(a));
    vc().lsViewGetFileURL(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("picture.png"))));
    // a.mp4 twice and the refused picture once give 1 + 2 = 3 areas, so a repeated video adds
    // another area.
    vc().lsViewGetFileURL(QUrl::fromLocalFile(a));
    const auto areas = TrackingArea::trackingAreasOf(vc().view());
    ASSERT_EQ(areas.size(), 3);
    for (TrackingArea* area : areas) {
        EXPECT_EQ(area->options(), 0x283u);
        EXPECT_EQ(area->owner(), &vc());
    }
}

// The percentage label shows its widest figure whole at every window size, in each language, and
// keeps its width as the figure changes.
TEST_F(MainWindowTest, ThePercentageLabelShowsItsWidestFigureWholeAtEverySize)
{
    for (const QLocale& language : {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(language.name().toStdString());
        // The returned object is kept for the whole iteration so that the language stays installed
        // while the window is rebuilt.
        const auto translator = installTranslations(language);
        // The window built anew, so that its interface definition speaks the language.
        m_controller.reset();
        // The controller is released first so that SetUp builds a new window in the current
        // language.
        MainWindowTest::SetUp();
        QLabel* label = vc().progressLabel();
        vc().myvideoName()->setText(QStringLiteral("A holiday by the sea, the second week of August.mp4"));
        const QFontMetricsF metrics(label->font());
        // The larger of advance and bounding right, so a glyph drawn past its advance is still
        // counted. For example, an advance of 30.0 with a right edge of 31.0 requires 31 pixels.
        const double widest = std::max(metrics.horizontalAdvance(QStringLiteral("100%")),
                                       metrics.boundingRect(QStringLiteral("100%")).right());
        // 800 x 600, and as small as the window goes.
        for (const QSize size : {QSize(800, 600), QSize(1, 1)}) {
            window()->resize(size);
            for (const QString& figure : {QStringLiteral("00%"), QStringLiteral("100%")}) {
                label->setText(figure);
                // Gives layout time to respond to the new text before the widths are measured.
                QTest::qWait(50);
                QWidget* bar = vc().controlBackgroundView();
                EXPECT_LE(bar->width(), window()->width());
                EXPECT_GE(label->width(), std::ceil(widest)) << figure.toStdString() << " at " << window()->width();
                // The label's right edge must stay within the bar's contents, so the figure is not
                // clipped at the narrowest window.
                EXPECT_LE(label->geometry().right(), bar->contentsRect().right());
            }
            // Screenshots are saved only when the folder variable is set, named by language and
            // the window's actual size.
            if (const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR"); !folder.isEmpty())
                window()->grab().save(QDir(folder).filePath(
                    QStringLiteral("percentage-%1-%2x%3.png").arg(language.name()).arg(window()->width()).arg(window()->height())));
        }
    }
}
