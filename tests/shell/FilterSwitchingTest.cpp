// The in-window filter list and switching the filter on the preview, checked by its pixels.
#include "MainWindowFixture.h"

#include "platform/gpu/FilterStage.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/media/Player.h"
#include "platform/ui/Images.h"
#include "platform/ui/Popover.h"
#include "shell/FilterListView.h"

#include <QPainter>
#include <QPushButton>

namespace {

// Searches the filter list recursively and returns the first button whose "tag" property equals
// tag. In these tests the list's tags run from 100 to 109, one per catalogue entry. A tag with no
// button gives nullptr, which the callers pass straight to a click or check with ASSERT_NE.
QPushButton* listButton(ViewController& vc, int tag)
{
    for (auto* b : vc.filterListView()->findChildren<QPushButton*>())
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

// The list's tags whose buttons are checked.
QList<int> checkedTags(ViewController& vc)
{
    QList<int> tags;
    for (auto* b : vc.filterListView()->findChildren<QPushButton*>())
        if (b->isChecked())
            tags << b->property("tag").toInt();
    return tags;
}

// Writes nothing unless VELMORA_SCREENSHOT_DIR is set and non-empty. The grab is the window's
// widget rendering, saved as dir/name.
void saveScreenshot(QWidget* window, const QString& name)
{
    if (const QByteArray dir = qgetenv("VELMORA_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

} // namespace

// The list holds ten buttons, one per title and catalogue entry. Button i has tag 100 + i and is
// stacked in a single column of 30-pixel rows across the list's width; for example, i = 3 sits at
// y = 90.
TEST_F(MainWindowTest, FilterListHoldsTenRedButtonsInOneColumn)
{
    const QStringList titles = vc().effectsTitle();
    ASSERT_EQ(titles.size(), 10);
    ASSERT_EQ(vc().filterArray().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        QPushButton* b = listButton(vc(), 100 + i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->text(), titles[i]);
        EXPECT_EQ(b->geometry(), QRect(0, 30 * i, vc().filterListView()->width(), 30));
        // Red, as the list's 70 % opacity shows it.
        const int alpha = FilterListView::contentColor(Qt::red).alpha();
        // 0.7 * 255 is 178.5, so a tolerance of 1 accepts an alpha of either 178 or 179.
        EXPECT_NEAR(alpha, 0.7 * 255, 1);
        EXPECT_TRUE(b->styleSheet().contains(QStringLiteral("rgba(255, 0, 0, %1)").arg(alpha))) << b->styleSheet().toStdString();
    }
}

// The 240-frame clip keeps playing for the whole test. Its flat colour (200, 40, 90) makes the
// centre pixel show exactly what each filter does.
TEST_F(MainWindowTest, ListButtonPutsItsFilterOnThePreviewAndZeroTakesItOff)
{
    fixtures::ClipOptions options;
    options.frameCount = 240;
    options.colour = QColor(200, 40, 90);
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(waitForPreviewColour(QColor(200, 40, 90), 12)) << previewCentre().name().toStdString();

    QTest::mouseClick(listButton(vc(), 102), Qt::LeftButton); // colour invert
    ASSERT_NE(vc().pixellateFilter(), nullptr);
    EXPECT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[2]));
    // Inverting each channel gives 255 - 200 = 55, 255 - 40 = 215 and 255 - 90 = 165. A rate of 1
    // then shows that the switch left the video playing.
    EXPECT_TRUE(waitForPreviewColour(QColor(55, 215, 165), 12)) << previewCentre().name().toStdString();
    EXPECT_EQ(vc().player()->rate(), 1.0f);

    QTest::mouseClick(listButton(vc(), 104), Qt::LeftButton); // grayscale
    // The luma weights give 42.5 + 28.616 + 6.489 = 77.605, and adding 0.5 before truncating makes
    // grey 78.
    const int grey = int(0.2125 * 200 + 0.7154 * 40 + 0.0721 * 90 + 0.5);
    EXPECT_TRUE(waitForPreviewColour(QColor(grey, grey, grey), 12)) << previewCentre().name().toStdString();

    // Tag 100 takes the filter off. The movie source must then feed the GPU view directly, as its
    // only target.
    QTest::mouseClick(listButton(vc(), 100), Qt::LeftButton);
    EXPECT_EQ(vc().pixellateFilter(), nullptr);
    const auto targets = vc().fileMovie()->targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], static_cast<platform::gpu::ImageConsumer*>(vc().gpuView()));
    EXPECT_TRUE(waitForPreviewColour(QColor(200, 40, 90), 12)) << previewCentre().name().toStdString();
}

// The test pauses more than a second in and records the position and the play button's image.
// Switching to tag 101 must resume playback from about the same spot (within 0.1 s), while the
// button's image stays the one it had at the pause.
TEST_F(MainWindowTest, SwitchingKeepsThePositionAndStartsAPausedVideo)
{
    fixtures::ClipOptions options;
    options.frameCount = 240;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(QTest::qWaitFor([&] { return vc().player()->currentTime().seconds() > 1.0; }, 5000));
    vc().playeOrPauseVideoAction(nullptr); // pause
    const double position = vc().player()->currentTime().seconds();
    const QString image = platform::ui::buttonImageName(vc().playButton());

    QTest::mouseClick(listButton(vc(), 101), Qt::LeftButton);
    EXPECT_NEAR(vc().player()->currentTime().seconds(), position, 0.1);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_TRUE(vc().isPlaying());
    EXPECT_EQ(platform::ui::buttonImageName(vc().playButton()), image);

    // The same entry again rebuilds all the same and plays on; the panel's way gives the same chain.
    const auto filter = vc().pixellateFilter();
    QTest::mouseClick(listButton(vc(), 101), Qt::LeftButton);
    // Index 1 is the panel's route to the entry that list tag 101 selects.
    vc().changeFilterWithButtonTag(1);
    EXPECT_EQ(vc().pixellateFilter(), filter);
    // Rebuilding the chain for the same entry reuses the same stage and does not stack extra
    // targets on it. The player's status is also observed only once, not once per rebuild.
    EXPECT_EQ(filter->targets().size(), 1u);
    EXPECT_GE(vc().player()->currentTime().seconds(), position - 0.05);
    EXPECT_EQ(vc().statusObservationCount(), 1);
}

// The clip has only 30 frames, so it can reach its end. A switch made after the end restarts
// playback near 0 s, keeps the play-over flag set, and playback must then advance past 0.3 s.
TEST_F(MainWindowTest, SwitchingAfterTheEndPlaysFromTheStartAndKeepsPlayOver)
{
    fixtures::ClipOptions options;
    options.frameCount = 30;
    openAndWaitForTick(clip(QStringLiteral("a.mp4"), options));
    ASSERT_TRUE(waitForEnd());
    QTest::mouseClick(listButton(vc(), 103), Qt::LeftButton);
    EXPECT_TRUE(vc().isPlayOver());
    EXPECT_LT(vc().player()->currentTime().seconds(), 0.2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return vc().player()->currentTime().seconds() > 0.3; }, 10000));
}

// Tag 109 selects catalogue entry 9, a stage that differs from entry 7's. Index 42 lies beyond the
// ten entries, so it must leave entry 9 in effect.
TEST_F(MainWindowTest, OnlyTheListReachesEntryNine)
{
    QTest::mouseClick(listButton(vc(), 109), Qt::LeftButton);
    EXPECT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[9]));
    EXPECT_NE(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[7]));
    // An index beyond the catalogue is refused without harm.
    vc().changeFilterWithButtonTag(42);
    EXPECT_EQ(vc().pixellateFilter(), FilterCatalogue::stageOf(vc().filterArray()[9]));
}

TEST_F(MainWindowTest, WindowShowsTheFilteredPictureInItsPreview)
{
    fixtures::ClipOptions options;
    options.width = 640;
    options.height = 360;
    options.frameCount = 240;
    // The frame is magenta with a blue left third. A yellow circle of radius 40 starts at x = 80
    // and moves 2 pixels per frame, so it covers the centre (320, 180) only from frame 100 to
    // frame 140.
    options.paint = [](int frame, QImage& image) {
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(200, 40, 90));
        p.fillRect(QRect(0, 0, image.width() / 3, image.height()), QColor(40, 120, 220));
        p.setBrush(QColor(250, 220, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(80 + frame * 2, image.height() / 2), 40, 40);
    };
    openAndWaitForTick(clip(QStringLiteral("painted.mp4"), options));
    QTest::mouseClick(listButton(vc(), 102), Qt::LeftButton); // colour invert
    ASSERT_TRUE(waitForPreviewColour(QColor(55, 215, 165), 12)) << previewCentre().name().toStdString();
    vc().addTipWithRate(1.5);

    // The window as a whole (widgets and the GL preview composed) shows the filtered picture.
    const QPoint centre = vc().gpuView()->mapTo(window(), vc().gpuView()->rect().center());
    QImage shot;
    QColor c;
    (void)QTest::qWaitFor([&] {
        shot = window()->grab().toImage();
        // A grab is in device pixels, so the logical centre is scaled by the ratio; at a ratio of
        // 2, (x, y) becomes (2x, 2y).
        c = shot.pixelColor(centre * shot.devicePixelRatio());
        return std::abs(c.red() - 55) <= 12 && std::abs(c.green() - 215) <= 12 && std::abs(c.blue() - 165) <= 12;
    }, 5000);
    EXPECT_NEAR(c.red(), 55, 12);
    EXPECT_NEAR(c.green(), 215, 12);
    EXPECT_NEAR(c.blue(), 165, 12);
    if (const QByteArray dir = qgetenv("VELMORA_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/velmora-window.png"));
}

// A video opened while a filter is chosen is previewed through it, as its export would be, and the
// list and the panel show the choice; with no filter the list marks the unfiltered entry.
TEST_F(MainWindowTest, ANewVideoIsPreviewedThroughTheKeptFilterAndTheListAndPanelShowIt)
{
    const QColor first(200, 40, 90), second(40, 120, 220);
    // For the second colour (40, 120, 220), the weights give 8.5 + 85.848 + 15.862 = 110.21, which
    // rounds to 110.
    const auto grey = [](QColor c) {
        const int y = int(0.2125 * c.red() + 0.7154 * c.green() + 0.0721 * c.blue() + 0.5);
        return QColor(y, y, y);
    };
    const struct {
        int tag;
        QColor shown;   // the second video's colour as the kept filter makes it
    } cases[] = {
        {102, QColor(255 - second.red(), 255 - second.green(), 255 - second.blue())},   // colour invert
        {104, grey(second)},                                                             // grayscale
        {100, second},                                                                   // none
    };
    fixtures::ClipOptions options;
    options.frameCount = 240;
    options.colour = first;
    const QString a = clip(QStringLiteral("a.mp4"), options);
    options.colour = second;
    const QString b = clip(QStringLiteral("b.mp4"), options);
    // Before any choice is made, the list marks the unfiltered entry, tag 100.
    EXPECT_EQ(checkedTags(vc()), QList<int>{100});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Each case chooses a filter while video a is open and then opens video b. The filter must
        // survive as the very same stage object, and it becomes b's only target. For tag 100 no
        // filter is kept, so the GPU view is the target instead.
        openAndWaitForTick(a);
        QTest::mouseClick(listButton(vc(), c.tag), Qt::LeftButton);
        const auto kept = vc().pixellateFilter();
        openAndWaitForTick(b);
        EXPECT_EQ(vc().pixellateFilter(), kept);
        EXPECT_TRUE(waitForPreviewColour(c.shown, 12)) << previewCentre().name().toStdString();
        const auto targets = vc().fileMovie()->targets();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0], kept ? static_cast<platform::gpu::ImageConsumer*>(kept.get())
                                   : static_cast<platform::gpu::ImageConsumer*>(vc().gpuView()));
        EXPECT_EQ(checkedTags(vc()), QList<int>{c.tag});
        // The panel is built only when its popover is first shown. It is opened here to check its
        // highlight and then toggled shut again.
        if (c.tag == 102) {
            // The panel, built now, shows the choice made in the list.
            vc().showOrHiddenFilterListView(nullptr);
            auto* panel = qobject_cast<FIlterViewController*>(vc().filterPopover()->contentViewController());
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(platform::ui::buttonImageName(panel->filterBtn3()), QStringLiteral("反色_selected"));
            EXPECT_EQ(platform::ui::buttonImageName(panel->filterBtn1()), QStringLiteral("原图"));
            saveScreenshot(window(), QStringLiteral("new-video-kept-filter.png"));
            vc().showOrHiddenFilterListView(nullptr);
        }
    }
}
