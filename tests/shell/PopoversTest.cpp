// The window's three popovers: built once by the first press of their button, closed by the
// second, shown again by the third with the same panel in the same state; their sizes, panels and
// anchors; who closes them. Pictures of each over the playing window are written to the folder
// named by VELMORA_SCREENSHOT_DIR when it is set.
#include "MainWindowFixture.h"

#include "platform/gpu/PreviewView.h"
#include "platform/ui/Images.h"
#include "platform/ui/Popover.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

using platform::ui::Popover;

namespace {

struct PopoverRow {
    const char* name;
    QPushButton* (ViewController::*anchor)() const;
    Popover* (ViewController::*getter)();
    QSize contentSize;
    // The popover's panel is of the row's class and reports to the controller.
    std::function<bool(QObject* panel, ViewController& vc)> panelReportsTo;
};

template <class Panel, class Delegate>
bool isPanelOf(QObject* panel, ViewController& vc)
{
    auto* typed = qobject_cast<Panel*>(panel);
    return typed && typed->delegate() == static_cast<Delegate*>(&vc);
}

const PopoverRow rows[] = {
    {"skin", &ViewController::toolBtn, &ViewController::colorPanelPopover, QSize(180, 150),
     isPanelOf<ColorPanelViewController, ColorPanelViewControllerDelegate>},
    {"trim", &ViewController::cutBtn, &ViewController::cutVideoPopover, QSize(200, 100),
     isPanelOf<CutVideoController, CutVideoControllerDelegate>},
    {"filter", &ViewController::addFilter, &ViewController::filterPopover, QSize(320, 168),
     isPanelOf<FIlterViewController, FIlterViewControllerDelegate>},
};

// Every popover window of the application, shown or not: how many popovers were ever built.
int popoverWindowCount()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += w->objectName() == QLatin1String("popoverWindow");
    return count;
}

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

} // namespace

TEST_F(MainWindowTest, EachButtonBuildsItsPopoverOnceThenClosesAndShowsTheSameOne)
{
    int built = 0;
    Popover* previous = nullptr;
    for (const PopoverRow& row : rows) {
        SCOPED_TRACE(row.name);
        QPushButton* button = (vc().*row.anchor)();
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(popoverWindowCount(), built);

        // First press: built and shown below its button; the press closed the previous row's.
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(popoverWindowCount(), ++built);
        if (previous) {
            EXPECT_FALSE(previous->isShown());
        }
        Popover* popover = (vc().*row.getter)();
        previous = popover;
        ASSERT_TRUE(popover->isShown());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
        EXPECT_EQ(popover->behavior(), Popover::Behavior::Semitransient);
        EXPECT_EQ(popover->contentSize(), row.contentSize);
        EXPECT_EQ(popover->contentView()->size(), row.contentSize);
        EXPECT_TRUE(row.panelReportsTo(popover->contentViewController(), vc()));
        EXPECT_EQ(popover->positioningView(), button);
        EXPECT_EQ(popover->positioningRect(), button->rect());
        EXPECT_EQ(popover->preferredEdge(), Qt::BottomEdge);
        EXPECT_EQ(popover->shownEdge(), Qt::BottomEdge);
        const QRect anchor = globalRect(button);
        const QRect frame = popover->window()->geometry();
        EXPECT_EQ(frame.top(), anchor.bottom() + 1);
        EXPECT_LE(std::abs(frame.center().x() - anchor.center().x()), 1);
        EXPECT_GT(globalRect(popover->contentView()).top(), anchor.bottom());

        QObject* panel = popover->contentViewController();
        QWidget* view = popover->contentView();
        // Second press: closed, nothing new built.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(popover->isShown());
        // Third press: the same popover, panel and view again, at the same place.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(popover->isShown());
        EXPECT_EQ((vc().*row.getter)(), popover);
        EXPECT_EQ(popover->contentViewController(), panel);
        EXPECT_EQ(popover->contentView(), view);
        EXPECT_EQ(popover->window()->geometry(), frame);
        EXPECT_EQ(popoverWindowCount(), built);
    }
}

TEST_F(MainWindowTest, TheSkinCommandTogglesTheSkinPopoverAtItsButton)
{
    QAction menuItem(QStringLiteral("皮肤"));
    vc().handleToolBox(&menuItem);
    Popover* popover = vc().colorPanelPopover();
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->positioningView(), vc().toolBtn());
    vc().handleToolBox(&menuItem);
    EXPECT_FALSE(popover->isShown());
}

TEST_F(MainWindowTest, APopoverKeepsItsPanelsStateWhileClosed)
{
    vc().cutVideoTool(nullptr);
    auto* trim = qobject_cast<CutVideoController*>(vc().cutVideoPopover()->contentViewController());
    QTest::keyClicks(trim->star_timeText(), QStringLiteral("4"));
    QTest::keyClicks(trim->cut_lenghtText(), QStringLiteral("2.5"));
    vc().cutVideoTool(nullptr);
    vc().showOrHiddenFilterListView(nullptr);
    auto* filters = qobject_cast<FIlterViewController*>(vc().filterPopover()->contentViewController());
    QTest::mouseClick(filters->filterBtn3(), Qt::LeftButton);
    vc().showOrHiddenFilterListView(nullptr);

    vc().cutVideoTool(nullptr);
    EXPECT_EQ(trim->star_timeText()->text(), QStringLiteral("4"));
    EXPECT_EQ(trim->cut_lenghtText()->text(), QStringLiteral("2.5"));
    vc().cutVideoTool(nullptr);
    vc().showOrHiddenFilterListView(nullptr);
    EXPECT_EQ(platform::ui::buttonImageName(filters->filterBtn3()), QStringLiteral("反色_selected"));
    EXPECT_EQ(platform::ui::buttonImageName(filters->filterBtn1()), QStringLiteral("原图"));
}

TEST_F(MainWindowTest, TrimPopoverClosesAfterAConfirmationAndFilterPopoverStays)
{
    // The trim range is stored without building a popover only to close it.
    vc().cutVideoWithStartTimeWithCutLenght(0, 0);
    EXPECT_EQ(popoverWindowCount(), 0);

    QTest::mouseClick(vc().cutBtn(), Qt::LeftButton);
    auto* trim = qobject_cast<CutVideoController*>(vc().cutVideoPopover()->contentViewController());
    QTest::mouseClick(trim->doneBtn(), Qt::LeftButton);
    EXPECT_FALSE(vc().cutVideoPopover()->isShown());

    QTest::mouseClick(vc().addFilter(), Qt::LeftButton);
    auto* filters = qobject_cast<FIlterViewController*>(vc().filterPopover()->contentViewController());
    QTest::mouseClick(filters->filterBtn4(), Qt::LeftButton);
    EXPECT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[3]));
    EXPECT_TRUE(vc().filterPopover()->isShown());

    // A press elsewhere in the window (the preview) closes it; Escape closes the trim popover.
    QTest::mouseClick(vc().gpuView(), Qt::LeftButton);
    EXPECT_FALSE(vc().filterPopover()->isShown());
    QTest::mouseClick(vc().cutBtn(), Qt::LeftButton);
    ASSERT_TRUE(vc().cutVideoPopover()->isShown());
    QTest::keyClick(trim->star_timeText(), Qt::Key_Escape);
    EXPECT_FALSE(vc().cutVideoPopover()->isShown());
}

TEST_F(MainWindowTest, PicturesOfEachPopoverOverThePlayingWindow)
{
    fixtures::ClipOptions options;
    options.width = 640;
    options.height = 360;
    options.frameCount = 300;
    options.paint = [](int frame, QImage& image) {
        image.fill(QColor(30, 60, 110));
        QPainter p(&image);
        p.fillRect(QRect(frame * 2 % 560, 120, 80, 120), QColor(240, 180, 40));
        p.fillRect(QRect(0, 300, 640, 60), QColor(40, 150, 70));
    };
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().isPlaying(); }, 5000));
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");

    for (const PopoverRow& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::mouseClick((vc().*row.anchor)(), Qt::LeftButton);
        Popover* popover = (vc().*row.getter)();
        ASSERT_TRUE(popover->isShown());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
        // The screen as the user sees it: the window with the popover over it, once the popover's
        // own pixels are on top where it stands.
        const QRect area = window()->geometry().united(popover->window()->geometry());
        const QPoint inside = popover->contentView()->geometry().center();
        QImage shot;
        const auto popoverOnTop = [&] {
            shot = window()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
            const QImage own = popover->window()->grab().toImage();
            return !shot.isNull()
                && shot.pixelColor(popover->window()->geometry().topLeft() - area.topLeft() + inside) == own.pixelColor(inside);
        };
        EXPECT_TRUE(QTest::qWaitFor(popoverOnTop, 8000));
        if (!folder.isEmpty()) {
            EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("popover-%1.png").arg(QLatin1String(row.name)))));
        }
        QTest::mouseClick((vc().*row.anchor)(), Qt::LeftButton);
        EXPECT_FALSE(popover->isShown());
    }
}
